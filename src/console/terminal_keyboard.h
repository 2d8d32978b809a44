// Keys from a terminal, read raw: one key at a time, without echo.
//
// The terminal's bytes are read one by one and turned into keys:
//   32..126                  -> character keys
//   CR (13), LF (10)         -> Enter
//   DEL (127), BS (8)        -> Backspace
//   ESC [ D, ESC O D         -> Left arrow
//   any other ESC [ ... final byte, ESC O + a byte (the other arrows,
//   Home, Delete, F1..F12, modified arrows like ESC [ 1 ; 5 D)
//                            -> one key the line editor ignores
//   ESC followed by anything else, or by nothing within a tenth of a
//   second               -> Esc; the byte that followed starts the next
//                            key (ESC a b c typed fast is Esc, a, b, c)
//   anything else (other control bytes, bytes of UTF-8 characters)
//                            -> keys the line editor ignores
// A lone Esc acts without a second key: it is told apart from the start of
// a sequence by a timed read (after an ESC the terminal is read for at
// most a tenth of a second: platform/console_device.h). On Windows the
// console's keys reach this reader as the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "console/keyboard.h"
#include "platform/file_handle.h"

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
  std::optional<unsigned char> pending_;  // the byte that followed an Esc: the next key
};

// The keyboard of the terminal on `handle` (standard input): raw mode from
// construction until release().
class TerminalKeyboard : public Keyboard {
 public:
  explicit TerminalKeyboard(platform::Handle handle);
  ~TerminalKeyboard() override;
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

  // Waits for the next key, also on a terminal left non-blocking; nothing
  // at the end of the input or once a signal asked the program to stop.
  std::optional<Key> nextKey() override;
  void release() override;
  bool interrupted() const override { return interrupted_; }

  // Called when a wait for a key was interrupted by the program being
  // continued after a stop or by a resize of the terminal, so that the
  // screen can be drawn again.
  void setResumeHook(std::function<void()> hook) { resumeHook_ = std::move(hook); }

 private:
  class FdBytes : public TerminalBytes {
   public:
    explicit FdBytes(TerminalKeyboard& owner) : owner_(owner) {}
    std::optional<unsigned char> next(bool timed) override;

   private:
    TerminalKeyboard& owner_;
    std::uint32_t resumesSeen_ = 0;
    std::uint32_t resizesSeen_ = 0;
  };

  platform::Handle handle_;
  bool ended_ = false;
  bool interrupted_ = false;
  FdBytes bytes_{*this};
  TerminalKeyReader reader_;
  std::function<void()> resumeHook_;
};

}  // namespace tle
