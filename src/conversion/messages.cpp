#include "conversion/messages.h"

#include <string>

#include "console/colours.h"
#include "console/console.h"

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
