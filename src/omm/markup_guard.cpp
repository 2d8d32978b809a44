#include "omm/markup_guard.h"

#include <cstring>

#include "omm/readers.h"
#include "textnum/fast_paths.h"
#include "textnum/wide_bytes.h"

namespace tle::omm {

namespace {

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool isRefusedControl(char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n'; }
bool isQuote(char c) { return c == '"' || c == '\''; }

constexpr std::string_view commentOpen = "--";
constexpr std::string_view cdataOpen = "[CDATA[";

// The stops of each scan: the bytes that may end the text or the tag.
constexpr Stops textStops{'<', '&', '&'};
constexpr Stops tagStops{'>', '"', '\''};
constexpr Stops endTagStops{'>', '>', '>'};

std::size_t scanTo(std::string_view chunk, std::size_t from, const Stops& stops) {
  return wideBytePaths && !fast_paths::references ? findStopBy16(chunk, from, stops)
                                                  : findStopOneByOne(chunk, from, stops);
}

}  // namespace

std::size_t findStopOneByOne(std::string_view bytes, std::size_t from, const Stops& stops) {
  for (; from < bytes.size(); ++from) {
    const char c = bytes[from];
    if (c == stops.a || c == stops.b || c == stops.c) break;
  }
  return from;
}

std::size_t findStopBy16(std::string_view bytes, std::size_t from, const Stops& stops) {
#if defined(TLE_WIDE_BYTES)
  const __m128i a = _mm_set1_epi8(stops.a), b = _mm_set1_epi8(stops.b), c = _mm_set1_epi8(stops.c);
  for (; from + 16 <= bytes.size(); from += 16) {
    const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + from));
    const __m128i found =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(piece, a), _mm_cmpeq_epi8(piece, b)), _mm_cmpeq_epi8(piece, c));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(found));
    if (mask != 0) return from + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  return findStopOneByOne(bytes, from, stops);
}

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
        for (;;) {
          i = scanTo(chunk, i, textStops);
          // Most markup is a tag without quotes that the chunk holds whole:
          // passed over at once.
          if (i + 1 >= n || chunk[i] != '<' || chunk[i + 1] == '!' || chunk[i + 1] == '?') break;
          const std::size_t end = scanTo(chunk, i + 1, tagStops);
          if (end == n || chunk[end] != '>' || end - i >= maxMarkup) break;
          i = end + 1;
        }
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
      case State::endTag:
        while (i < n) {
          // Up to the next quote or ">" at once (in quotes: the closing
          // quote), then that byte.
          const std::size_t from = i;
          if (quote_ != 0) {
            const void* at = std::memchr(chunk.data() + i, quote_, n - i);
            i = at ? static_cast<std::size_t>(static_cast<const char*>(at) - chunk.data()) : n;
          } else {
            i = scanTo(chunk, i, state_ == State::startTag ? tagStops : endTagStops);
          }
          const std::size_t before = tokenLength_;
          tokenLength_ += i - from + (i < n ? 1 : 0);
          if (tokenLength_ > maxMarkup) return tooLong(from + (maxMarkup - before));
          if (i == n) break;
          const char c = chunk[i++];
          if (quote_ != 0) {
            quote_ = 0;
          } else if (c == '>') {
            state_ = State::text;
            break;
          } else {
            quote_ = c;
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
