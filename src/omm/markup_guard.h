// The XML reader's own watch over the markup it hands to expat.
//
// Expat holds a whole markup token (a tag, a comment, a processing
// instruction, a reference, a declaration) until it is complete, and how
// it buffers that token, and when it parses it again, differs between its
// releases. So the bounds the reader promises are counted here, in the
// document's own bytes, before expat sees them:
//   - a tag, an end tag, a reference or a declaration (the document type
//     with its internal subset is one) longer than maxMarkup bytes ends the
//     file ("a markup token longer than 64 KiB");
//   - the text of a comment or a processing instruction, which carries
//     nothing, is handed over up to about maxMarkup bytes; the rest is left
//     out up to its end, which then reads as one blank. What is left out is
//     still checked for what expat would refuse there ("--" inside a
//     comment, a control character): "not well-formed".
// Character data and CDATA sections expat hands over in pieces: they are
// not bounded here.
//
//   "<a>" + 70,000 x "c" comment + "</a>"   -> "<a><!--" + 65,532 c + " --></a>"
//   "<" + 70,000 x "n" + "/>"               -> the bytes before the "<", then
//                                              damage "a markup token longer than 64 KiB"
//
// The guard follows the document's lexical states only as far as it must
// to find where each token ends (quotes in tags and declarations, the
// brackets of an internal subset, comments and instructions inside it);
// everything else is expat's to judge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tle::omm {

// The bytes a scan of the guard stops at (up to three; repeat one to
// stop at fewer).
struct Stops {
  char a, b, c;
};
// The first byte of `bytes` from `from` on that is one of `stops`, or the
// size of `bytes`: byte by byte, and sixteen bytes at a time (the scans of
// text and tags; textnum/wide_bytes.h), which always give the same.
std::size_t findStopOneByOne(std::string_view bytes, std::size_t from, const Stops& stops);
std::size_t findStopBy16(std::string_view bytes, std::size_t from, const Stops& stops);

// The longest markup token expat is given whole.
inline constexpr std::size_t maxMarkup = 65536;

class MarkupGuard {
 public:
  struct Passed {
    std::string_view bytes;   // for expat, in order; valid until the next pass
    std::string_view damage;  // empty, or why the file ends after `bytes`
  };

  // The bytes of the next chunk of the document that expat is to see. Once
  // a damage has been given, no more bytes pass.
  Passed pass(std::string_view chunk);

 private:
  enum class State : std::uint8_t {
    text,
    reference,  // after "&"
    open,       // after "<"
    bang,       // after "<!", deciding between comment, CDATA and declaration
    startTag,
    endTag,
    declaration,  // "<!DOCTYPE ...>" and any other "<!" that is not a comment or CDATA
    comment,      // the text of "<!-- ... -->"
    instruction,  // the text of "<? ... ?>"
    cdata,        // the text of "<![CDATA[ ... ]]>"
  };
  // Inside a declaration's internal subset.
  enum class Subset : std::uint8_t { plain, lt, ltBang, ltBangDash, comment, instruction };

  // Scans one byte in a state that counts its token; false once damaged.
  bool countByte();
  void startToken(State state);

  State state_ = State::text;
  std::size_t tokenLength_ = 0;  // bytes of the current token so far
  char quote_ = 0;               // the open quote of a tag or declaration, if any
  int brackets_ = 0;             // open "[" of a declaration
  Subset subset_ = Subset::plain;
  int marks_ = 0;          // "-" (comment) or "?" (instruction) or "]" (CDATA) in a row
  std::string bang_;       // what follows "<!" until it decides
  bool dropping_ = false;  // the rest of a comment's or instruction's text is left out
  bool damaged_ = false;
  std::string out_;
};

}  // namespace tle::omm
