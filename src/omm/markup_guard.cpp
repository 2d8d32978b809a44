#include "omm/markup_guard.h"

#include "omm/readers.h"

namespace tle::omm {

namespace {

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool isRefusedControl(char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n'; }
bool isQuote(char c) { return c == '"' || c == '\''; }

constexpr std::string_view commentOpen = "--";
constexpr std::string_view cdataOpen = "[CDATA[";

}  // namespace

void MarkupGuard::startToken(State state) {
  state_ = state;
  tokenLength_ = 1;
  quote_ = 0;
  marks_ = 0;
}

MarkupGuard::Passed MarkupGuard::pass(std::string_view chunk) {
  if (damaged_) return {};
  // The bytes pass as they are unless a comment's or instruction's text is
  // left out somewhere in them: then out_ collects the runs that pass.
  bool collected = dropping_;
  out_.clear();
  std::size_t keptFrom = 0;
  const std::size_t n = chunk.size();
  auto passed = [&](std::size_t end, std::string_view damage = {}) {
    if (!damage.empty()) damaged_ = true;
    if (!collected) return Passed{chunk.substr(0, end), damage};
    if (!dropping_ && end > keptFrom) out_.append(chunk.substr(keptFrom, end - keptFrom));
    return Passed{out_, damage};
  };
  auto tooLong = [&](std::size_t at) { return passed(at, damage::tokenTooLong); };

  std::size_t i = 0;
  while (i < n) {
    switch (state_) {
      case State::text:
        while (i < n && chunk[i] != '<' && chunk[i] != '&') ++i;
        if (i < n) startToken(chunk[i++] == '<' ? State::open : State::reference);
        break;

      case State::reference:
        for (; i < n; ++i) {
          const char c = chunk[i];
          if (c == '<') {  // not a reference after all: expat says so
            state_ = State::text;
            break;
          }
          if (++tokenLength_ > maxMarkup) return tooLong(i);
          if (c == ';') {
            state_ = State::text;
            ++i;
            break;
          }
        }
        break;

      case State::open: {
        const char c = chunk[i];
        if (c == '!') {
          state_ = State::bang;
          bang_.clear();
        } else if (c == '?') {
          state_ = State::instruction;
        } else if (c == '/') {
          state_ = State::endTag;
        } else {
          state_ = State::startTag;
          break;  // the byte is the tag's own
        }
        ++tokenLength_;
        ++i;
        break;
      }

      case State::bang: {
        bang_.push_back(chunk[i]);
        if (bang_ == commentOpen) {
          state_ = State::comment;
        } else if (bang_ == cdataOpen) {
          state_ = State::cdata;
        } else if (!commentOpen.starts_with(bang_) && !cdataOpen.starts_with(bang_)) {
          state_ = State::declaration;  // "<!DOCTYPE" and the like; the byte is its own
          brackets_ = 0;
          subset_ = Subset::plain;
          break;
        }
        ++tokenLength_;
        ++i;
        break;
      }

      case State::startTag:
        for (; i < n; ++i) {
          const char c = chunk[i];
          if (++tokenLength_ > maxMarkup) return tooLong(i);
          if (quote_ != 0) {
            if (c == quote_) quote_ = 0;
          } else if (isQuote(c)) {
            quote_ = c;
          } else if (c == '>') {
            state_ = State::text;
            ++i;
            break;
          }
        }
        break;

      case State::endTag:
        for (; i < n; ++i) {
          if (++tokenLength_ > maxMarkup) return tooLong(i);
          if (chunk[i] == '>') {
            state_ = State::text;
            ++i;
            break;
          }
        }
        break;

      case State::declaration:
        for (; i < n && state_ == State::declaration; ++i) {
          const char c = chunk[i];
          if (++tokenLength_ > maxMarkup) return tooLong(i);
          if (quote_ != 0) {
            if (c == quote_) quote_ = 0;
            continue;
          }
          if (brackets_ == 0) {
            if (isQuote(c)) quote_ = c;
            if (c == '[') ++brackets_;
            if (c == '>') state_ = State::text;
            continue;
          }
          // The internal subset: its declarations, and comments and
          // instructions in which quotes and brackets are plain text.
          switch (subset_) {
            case Subset::comment:
              if (c == '>' && marks_ >= 2) subset_ = Subset::plain;
              marks_ = c == '-' ? marks_ + 1 : 0;
              break;
            case Subset::instruction:
              if (c == '>' && marks_ > 0) subset_ = Subset::plain;
              marks_ = c == '?' ? 1 : 0;
              break;
            case Subset::ltBangDash:
              subset_ = c == '-' ? Subset::comment : Subset::plain;
              marks_ = 0;
              break;
            case Subset::ltBang:
              subset_ = c == '-' ? Subset::ltBangDash : Subset::plain;
              break;
            case Subset::lt:
              subset_ = c == '!' ? Subset::ltBang : c == '?' ? Subset::instruction : Subset::plain;
              marks_ = 0;
              break;
            case Subset::plain:
              if (isQuote(c)) quote_ = c;
              if (c == '<') subset_ = Subset::lt;
              if (c == ']') --brackets_;
              break;
          }
        }
        break;

      case State::comment:
      case State::instruction: {
        const bool comment = state_ == State::comment;
        const char mark = comment ? '-' : '?';
        const int closing = comment ? 2 : 1;
        for (; i < n; ++i) {
          const char c = chunk[i];
          if (c == '>' && marks_ >= closing) {
            if (dropping_) {
              // What was left out reads as one blank.
              out_.append(comment ? " -->" : " ?>");
              keptFrom = i + 1;
              dropping_ = false;
            }
            state_ = State::text;
            ++i;
            break;
          }
          if (!dropping_ && tokenLength_ >= maxMarkup && !isContinuation(c)) {
            // From a character's first byte on, the text is left out.
            out_.append(chunk.substr(keptFrom, i - keptFrom));
            collected = true;
            dropping_ = true;
          }
          if (dropping_) {
            // What expat would refuse in the part it does not see.
            if ((comment && marks_ >= 2) || isRefusedControl(c)) return passed(i, damage::syntax);
          } else {
            ++tokenLength_;
          }
          marks_ = c == mark ? marks_ + 1 : 0;
        }
        break;
      }

      case State::cdata:
        for (; i < n; ++i) {
          const char c = chunk[i];
          if (c == '>' && marks_ >= 2) {
            state_ = State::text;
            ++i;
            break;
          }
          marks_ = c == ']' ? marks_ + 1 : 0;
        }
        break;
    }
  }
  return passed(n);
}

}  // namespace tle::omm
