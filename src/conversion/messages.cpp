#include "conversion/messages.h"

#include <cctype>
#include <string>

#include "console/colours.h"
#include "console/console.h"
#include "platform/failure_reason.h"

namespace tle {

void showMessage(Console& console, int background, std::string_view text) {
  console.setBackground(background);
  console.printText(text);
  console.setBackground(colour::black);
  console.printText(" ");
  console.printLineEnd();
}

// Each part is written on its own, so each takes the fit rule by itself.
void showSetProblem(Console& console, std::string_view before, const Text& nameLine, std::string_view after,
                    std::string_view reason) {
  console.setBackground(colour::red);
  console.printText(before);
  console.printText(nameLine);
  console.printText(after);
  if (!reason.empty()) {
    std::string shown(" ");
    shown.append(reason);
    console.printText(shown);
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
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string stoppedRow(std::uint64_t blocks, std::string_view output) {
  return std::string(message::stoppedBefore) + groupedDigits(blocks) + std::string(message::stoppedAfter) +
         std::string(output) + " ";
}

}  // namespace tle
