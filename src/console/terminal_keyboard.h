// Keys from a terminal, read raw: one key at a time, without echo.
//
// The terminal's bytes are read one by one and turned into keys:
//   32..126                  -> character keys
//   CR (13), LF (10)         -> Enter
//   DEL (127), BS (8)        -> Backspace
//   ESC, then nothing within a tenth of a second -> Esc
//   ESC [ D, ESC O D         -> Left arrow
//   ESC ESC                  -> Esc, and the second ESC starts anew
//   any other ESC sequence (the other arrows, Home, Delete, F1..F12,
//   modified arrows like ESC [ 1 ; 5 D) and ESC + a byte (Alt + key)
//                            -> one key the line editor ignores
//   anything else (other control bytes, bytes of UTF-8 characters)
//                            -> keys the line editor ignores
// A lone Esc is told apart from the start of a sequence by a timed read:
// after an ESC the terminal is read with VMIN = 0, VTIME = 1.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "console/keyboard.h"

namespace tle {

// The bytes of a terminal.
class TerminalBytes {
 public:
  virtual ~TerminalBytes() = default;
  // The next byte. Untimed: waits for it, nothing at the end of the input.
  // Timed: nothing when no byte came within a tenth of a second.
  virtual std::optional<unsigned char> next(bool timed) = 0;
};

// Turns the bytes into keys by the table above.
class TerminalKeyReader {
 public:
  // The next key; nothing at the end of the input.
  std::optional<Key> read(TerminalBytes& bytes);

 private:
  bool pendingEsc_ = false;  // an ESC that followed an ESC starts the next key
};

// The keyboard of the terminal on fd (standard input): raw mode from
// construction until release().
class TerminalKeyboard : public Keyboard {
 public:
  explicit TerminalKeyboard(int fd);
  ~TerminalKeyboard() override;
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

  // Waits for the next key, also on a terminal left non-blocking; nothing
  // at the end of the input or once a signal asked the program to stop.
  std::optional<Key> nextKey() override;
  void release() override;
  bool interrupted() const override { return interrupted_; }

  // Called when a wait for a key was interrupted by the program being
  // continued after a stop, so that the screen can be drawn again.
  void setResumeHook(std::function<void()> hook) { resumeHook_ = std::move(hook); }

 private:
  class FdBytes : public TerminalBytes {
   public:
    explicit FdBytes(TerminalKeyboard& owner) : owner_(owner) {}
    std::optional<unsigned char> next(bool timed) override;

   private:
    TerminalKeyboard& owner_;
    bool timed_ = false;
    std::uint32_t resumesSeen_ = 0;
  };

  int fd_;
  bool ended_ = false;
  bool interrupted_ = false;
  FdBytes bytes_{*this};
  TerminalKeyReader reader_;
  std::function<void()> resumeHook_;
};

}  // namespace tle
