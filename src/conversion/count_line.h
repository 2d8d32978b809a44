// The satellite count on the running line, redrawn cheaply, and never over
// a message.
//
// The count is drawn at the place the running line recorded, and the
// cursor goes back to where it was. The place follows its row as the
// window scrolls, so the count never lands on the text of another row. A
// long conversion does not draw it after every set: note() only keeps the
// count, and the screen model receives it
//   - before anything else happens on the screen: show() before a message
//     of the scanner or a handler, before the end of a file's scan (and so
//     before the final screen, a scroll or a prompt);
//   - every drawEvery sets, which is what a terminal's frames show while
//     the conversion runs (a frame goes out only when the model changes).
// So whenever the model is shown or changed by anything else, it holds
// the last noted count, exactly as drawing after every set leaves it. The
// first drawOneByOne sets of a file are drawn one by one all the same, so
// that the first counts show as they grow; a source that keeps the program
// waiting has its count drawn before each wait (FileTable::setBeforeWaiting).
//
// A message never continues the running line: beforeMessage() ends it
// first, so the message starts on a row of its own and a wider count has
// only blanks to its right. A narrower count than one drawn before (after a
// failure, the count goes back to the blocks in the file) is drawn with
// blanks over the rest of the wider one: the row is the new count whole.
//
// When the running line can no longer be shown as it changes (it has
// scrolled out of the window, or the display has sent its row for good, as
// the line display does with a finished row), the next count to draw starts
// a new running line at the cursor, " Running...  Number of satellites: "
// and the count, and is kept there from then on. So every display shows
// the count of the blocks written: the screen, the line display and the
// transcript alike.
//
//   running line on row 4, a message, 30 more sets:  row 4 shows 31 ... as
//     long as row 4 stays in the window
//   the same on the line display: " Running...  Number of satellites:  1"
//     goes out with the message; a new running line then holds 2 ... 31
//
// Anything that writes to the screen in the middle of a scan (a redraw of
// the whole terminal, a message) calls show() first. After a failed write
// of gathered blocks, draw(count) puts the count of the set whose block
// failed on the screen at once.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace tle {

class CountLine {
 public:
  static constexpr int drawEvery = 1024;
  static constexpr int drawOneByOne = 16;

  explicit CountLine(Console& console) : console_(console) {}

  // The count's printed form (" 0 " at the start) ends at the cursor: the
  // place is the three columns before it. The running line is open: the
  // cursor stands on it.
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

  // Draws count at its place now (or on a new running line, see above).
  void draw(float count);

  // Writes the running line at the cursor (after a line end unless the
  // cursor stands in column 1) with `count`, and places the count there.
  void openRunningLine(float count);

  // Before a message: the count shown (on a new running line when the last
  // one can no longer be shown, so that every message has the count of the
  // blocks before it in sight), then a line end when the cursor still
  // stands on the running line.
  // `rows`: the rows the message takes, its line ends included. True when
  // it ended the running line with a line end.
  bool beforeMessage(int rows = 2);
  // The running line was ended by a line end of the driver's own: the
  // file's scan is over, and later messages have nothing to do with it.
  void closed() {
    open_ = false;
    scanning_ = false;
  }

 private:
  // The row the running line stands on now; 0 once it has scrolled off.
  int currentRow() const;
  // The running line is in the window and its changes still reach the display.
  bool shown() const;

  // The count's printed form at the cursor, blanks after it over what is
  // left of a wider one drawn there before.
  void printCount(float count);

  Console& console_;
  int drawnWidth_ = 0;   // the widest printed form drawn at the place
  double countRow_ = 0;  // the place, whole numbers, when it was recorded
  double countColumn_ = 0;
  std::uint64_t scrollsAtPlace_ = 0;
  float noted_ = 0;
  bool pending_ = false;
  bool open_ = false;
  bool scanning_ = false;
  int sinceDrawn_ = 0;
};

}  // namespace tle
