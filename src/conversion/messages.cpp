#include "conversion/messages.h"

#include <cctype>
#include <string>

#include "console/colours.h"
#include "console/console.h"
#include "conversion/scanner.h"
#include "platform/failure_reason.h"

namespace tle {

// A message's text is the program's own words around names that came
// from outside (a file's name, a name line): it is shown as data, so that
// no byte of a name acts on the screen. The program's own words hold no
// byte below 32.
void showMessage(Console& console, int background, std::string_view text) {
  console.setBackground(background);
  console.printData(text);
  console.setBackground(colour::black);
  console.printText(" ");
  console.printLineEnd();
}

// Each part is written on its own, so each takes the fit rule by itself.
void showSetProblem(Console& console, std::string_view before, const Text& nameLine, std::string_view after,
                    std::string_view reason) {
  console.setBackground(colour::red);
  console.printData(before);
  console.printData(nameLine.view());
  console.printData(after);
  if (!reason.empty()) {
    std::string shown(" ");
    shown.append(reason);
    console.printData(shown);
  }
  console.printLineEnd();
  console.setBackground(colour::black);
  console.printLineEnd();
}

}  // namespace tle

namespace tle {

namespace {

// The words of a code raised without a system error or a text.
std::string_view codeWords(int code) {
  switch (code) {
    case code::invalidArgument:
      return "not well-formed";
    case code::overflow:
      return "a number too large for its field";
    case code::outOfMemory:
      return "not enough memory";
    case code::noStringRoom:
    case code::stringTooLong:
      return "a text too long";
    case code::fileNotFound:
      return "no such file";
    case code::pathNotFound:
      return "no such folder";
    case code::badFileName:
      return "no file name";
    case code::accessDenied:
      return "access denied";
    case code::writeProtected:
      return "write-protected";
    case code::diskFull:
      return "no space left on the device";
    case code::readPastEnd:
      return "cut short";
    case code::deviceFailure:
      return "device failure";
    case code::tooManyFiles:
      return "too many open files";
    default:
      return {};
  }
}

}  // namespace

std::string reasonWords(int code, const Reason& reason) {
  std::string words;
  if (reason.line != 0) words += "line " + std::to_string(reason.line) + ": ";
  std::string_view said = reason.text;
  if (said.empty() && reason.systemError != 0) said = platform::failureReason(reason.systemError).words;
  if (said.empty() && reason.systemError != 0) {
    std::string system = platform::systemWords(reason.systemError);
    if (!system.empty()) system[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(system[0])));
    return words + system;
  }
  if (said.empty()) said = codeWords(code);
  if (said.empty()) return words + "error " + std::to_string(code);
  words += said;
  return words;
}

std::string reasonRow(std::string_view fileName, int code, const Reason& reason) {
  std::string row = "  ";
  if (!fileName.empty()) {
    row += fileName;
    row += ": ";
  }
  return row + reasonWords(code, reason);
}

std::string groupedDigits(std::uint64_t value) {
  std::string digits = std::to_string(value);
  // Working from the right keeps the positions still to come valid: 1234567 becomes "1234,567" (at
  // 7), then "1,234,567" (at 4). Subtracting only while at exceeds 3 keeps the unsigned index from
  // wrapping and "123" free of a leading comma.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string stoppedRow(std::uint64_t blocks, std::string_view output) {
  return std::string(message::stoppedBefore) + groupedDigits(blocks) + std::string(message::stoppedAfter) +
         std::string(output) + " ";
}

std::string stoppedKeptRow(std::string_view output) {
  return std::string(message::stoppedBefore) + std::string(output) + std::string(message::stoppedKept);
}

std::string waitingRow(std::string_view sourceName) {
  return "  " + std::string(sourceName) + ": " + std::string(message::waitingForWriter);
}

std::string resultRow(std::string_view output, bool standardOutput) {
  if (standardOutput) return std::string(message::resultOnStandardOutput);
  if (output == outputName) return std::string(message::result);
  return std::string(message::resultBefore) + std::string(output) + " ";
}

std::string sourceIsOutputRow(std::string_view output, bool standardOutput) {
  if (standardOutput) return std::string(message::sourceIsStandardOutput);
  if (output == outputName) return std::string(message::sourceIsOutput);
  return std::string(message::sourceIsOutputBefore) + std::string(output) + " ";
}

std::string summaryWords(std::uint64_t blocks, const SetTally& tally) {
  std::string words = groupedDigits(blocks) + (blocks == 1 ? " block" : " blocks");
  std::string_view separator = "; ";
  auto add = [&](std::uint64_t count, std::string_view one, std::string_view many) {
    if (count == 0) return;
    words.append(separator).append(groupedDigits(count)).append(count == 1 ? one : many);
    separator = ", ";
  };
  add(tally.skipped, " set skipped (checksum)", " sets skipped (checksum)");
  add(tally.objectsSkipped, " object skipped (incomplete)", " objects skipped (incomplete)");
  add(tally.flagged, " flagged", " flagged");
  add(tally.cutOff, " incomplete at the end", " incomplete at the end");
  return words;
}

namespace {

// The length of the UTF-8 character that starts at `at`, or 0 when the
// bytes there are none (a stray continuation byte, an overlong form, a
// surrogate, beyond U+10FFFF, cut short) or a C1 control (U+0080 to
// U+009F), which a terminal may take as the start of a sequence.
std::size_t characterLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    if (lead == 0xC2) low = 0xA0;  // not a C1 control
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return length;
}

bool isControl(unsigned char byte) { return byte < 32 || byte == 127; }

// A byte as an escape of $'...': the named ones by their letters, every
// other as three octal digits.
void appendEscape(std::string& out, unsigned char byte) {
  static constexpr char letters[] = "abtnvfr";  // 7 to 13
  out += '\\';
  if (byte >= 7 && byte <= 13) {
    out += letters[byte - 7];
    return;
  }
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

std::string quotedName(std::string_view name) {
  bool plain = true;
  for (std::size_t at = 0; at < name.size() && plain;) {
    const std::size_t length = characterLength(name, at);
    plain = length != 0 && !isControl(static_cast<unsigned char>(name[at]));
    at += length;
  }
  if (plain) return std::string(name);
  std::string out = "'";
  bool escaping = false;  // within $'...'
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = characterLength(name, at);
    if (length == 0 || isControl(static_cast<unsigned char>(name[at]))) {
      if (!escaping) out += "'$'";
      escaping = true;
      appendEscape(out, static_cast<unsigned char>(name[at]));
      ++at;
      continue;
    }
    if (escaping) out += "''";  // the end of $'...', the start of '...'
    escaping = false;
    if (name[at] == '\'') {
      out += "'\\''";
    } else {
      out.append(name.substr(at, length));
    }
    at += length;
  }
  out += '\'';
  return out;
}

std::string escapedWords(std::string_view words) {
  std::string out;
  out.reserve(words.size());
  for (const char c : words) {
    const auto byte = static_cast<unsigned char>(c);
    if (!isControl(byte)) {
      out += c;
      continue;
    }
    out += '\\';
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
  }
  return out;
}

}  // namespace tle
