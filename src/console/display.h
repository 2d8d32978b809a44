// Where the screen model is shown: an ANSI terminal (terminal_display.h),
// a plain transcript (plain_transcript.h), or nothing.
//
// The console calls changed() after every operation that may have changed
// what is shown, and finish() once at the program's end. The model calls
// the ScreenObserver hooks just before it throws rows away.
#pragma once

#include <string>
#include <string_view>

#include "console/screen.h"

namespace tle {

class Display : public ScreenObserver {
 public:
  // The model changed; show it.
  virtual void changed(const Screen&) {}
  // Show everything again, whatever the display believes it shows (after
  // the terminal was handed to another program and back).
  virtual void redrawAll(const Screen& screen) { changed(screen); }
  // The program is about to wait (for a slow source): show at once what
  // a display holds back to pace its frames.
  virtual void catchUp(const Screen&) {}
  // The program ends: show the final screen and put the cursor there.
  // Idempotent; nothing is shown after it.
  virtual void finish(const Screen&) {}
};

// Shows nothing: for tests, which read the model itself.
class NullDisplay : public Display {};

// Where a display's bytes go.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void write(std::string_view bytes) = 0;
};

// Writes to a file descriptor, all of it, retrying after interruptions and
// short writes, and waiting while a non-blocking descriptor is full; a
// failed write is dropped (writing to the screen does not fail).
class FdSink : public OutputSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void write(std::string_view bytes) override;

 private:
  int fd_;
};

// Collects the bytes: for tests.
class StringSink : public OutputSink {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

}  // namespace tle
