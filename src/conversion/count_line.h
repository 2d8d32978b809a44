// The satellite count on the running line, redrawn cheaply.
//
// The count is drawn at the place the running line recorded, even when the
// screen has scrolled since, and the cursor goes back to where it was. A
// long conversion does not draw it after every set: note() only keeps the
// count, and the screen model receives it
//   - before anything else happens on the screen: show() before a message
//     of the scanner or a handler, before the end of a file's scan (and so
//     before the final screen, a scroll or a prompt);
//   - every drawEvery sets, which is what a terminal's frames show while
//     the conversion runs (a frame goes out only when the model changes).
// So whenever the model is shown or changed by anything else, it holds
// the last noted count, exactly as drawing after every set leaves it. The
// first drawOneByOne sets of a file are drawn one by one all the same: a
// short file shows every count as it grows, and costs next to nothing.
//
// Anything that writes to the screen in the middle of a scan (a redraw of
// the whole terminal, a message) calls show() first. After a failed write
// of gathered blocks, draw(count) puts the count of the set whose block
// failed on the screen at once.
#pragma once

#include "console/console.h"

namespace tle {

class CountLine {
 public:
  static constexpr int drawEvery = 1024;
  static constexpr int drawOneByOne = 1024;

  explicit CountLine(Console& console) : console_(console) {}

  // The count's printed form (" 0 " at the start) ends at the cursor: the
  // place is the three columns before it.
  void placeAtCursor();

  // The count after a set's block.
  void note(float count) {
    noted_ = count;
    pending_ = true;
    if (count <= static_cast<float>(drawOneByOne) || ++sinceDrawn_ >= drawEvery) show();
  }

  // Puts the last noted count into the screen model, unless it is there.
  void show() {
    if (pending_) draw(noted_);
  }

  // Draws count at its place now.
  void draw(float count);

 private:
  Console& console_;
  double countRow_ = 0;  // the place, whole numbers
  double countColumn_ = 0;
  float noted_ = 0;
  bool pending_ = false;
  int sinceDrawn_ = 0;
};

}  // namespace tle
