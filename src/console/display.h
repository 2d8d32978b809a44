// Where the screen model is shown: an ANSI terminal (terminal_display.h),
// a plain transcript (plain_transcript.h), or nothing.
//
// The console calls changed() after every operation that may have changed
// what is shown, and finish() once at the program's end. The model calls
// the ScreenObserver hooks just before it throws rows away.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "platform/file_handle.h"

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
  // Whether a change to the model's row from now on still reaches what the
  // display shows: false for a row it has already sent for good (the line
  // display's finished rows).
  virtual bool showsLaterChanges(const Screen&, int /*row*/) const { return true; }
};

// Shows nothing: for tests, which read the model itself.
class NullDisplay : public Display {};

// Where a display's bytes go.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void write(std::string_view bytes) = 0;
};

// Writes to an open file or the console, all of it (platform::writeAll):
// again after interruptions and short writes, waiting while a non-blocking
// one is full; a failed write is dropped (writing to the screen does not
// fail).
class FdSink : public OutputSink {
 public:
  explicit FdSink(platform::Handle handle) : handle_(handle) {}
  void write(std::string_view bytes) override;

 private:
  platform::Handle handle_;
};

// Holds the bytes until release() hands them to `out`, in order; from then
// on it writes straight through. For a transcript that must not reach a
// terminal while the live screen is drawn there (| tee), and for standard
// error while a screen is drawn on the same terminal.
//
// The hold is bounded however many rows the run shows: the first
// memoryHold bytes wait in memory, set aside when the hold is made; the
// rest go to a temporary file (platform::openTemporaryFile), which release
// reads back. Where no temporary file can be made, or it fails (a full
// folder), what is held goes out at once and the bytes after it straight
// through: the output stays whole, only no longer held back.
class HeldSink : public OutputSink {
 public:
  static constexpr std::size_t memoryHold = 64 * 1024;

  explicit HeldSink(OutputSink& out);
  ~HeldSink() override;
  HeldSink(const HeldSink&) = delete;
  HeldSink& operator=(const HeldSink&) = delete;

  void write(std::string_view bytes) override;
  // Idempotent.
  void release();
  // The bytes held in the temporary file so far: for tests.
  std::uint64_t bytesInFile() const { return fileLength_; }

 private:
  // The bytes held in memory go to the temporary file: false when it
  // cannot take them.
  bool spill();

  OutputSink& out_;
  std::string held_;  // at most memoryHold bytes, in room set aside at the start
  platform::Handle file_ = platform::noHandle;
  std::uint64_t fileLength_ = 0;
  bool released_ = false;
};

// Collects the bytes: for tests.
class StringSink : public OutputSink {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

}  // namespace tle
