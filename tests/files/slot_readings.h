// Reading one file two ways on two slots: readFieldFrom / readFieldInto,
// which take a field from the bytes read ahead where they can, and
// readFieldByteByByte, the rules as they stand; every third step reads up
// to three fields at once with readInputFields. For the reader's tests and
// its fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/field_reader.h"
#include "files/file_slot.h"
#include "platform/file_handle.h"
#include "textnum/text.h"
#include "trap/error_trap.h"

namespace tle::testing {

// A slot of `path` opened for input as the file table opens one, asking
// the operating system for `aheadSize` bytes at a time.
struct OpenSlot {
  FileSlot slot;
  OpenSlot(const std::string& path, std::size_t aheadSize) {
    slot.handle = platform::openFile(path, platform::Access::read);
    platform::FileStatus st;
    platform::status(slot.handle, st);
    slot.bufferSize = inputBlock;
    slot.aheadSize = aheadSize;
    beginReading(slot, st);
  }
  ~OpenSlot() { platform::closeHandle(slot.handle); }
  OpenSlot(const OpenSlot&) = delete;
  OpenSlot& operator=(const OpenSlot&) = delete;
};

inline bool atEnd(const FileSlot& s) { return endOfData(s); }

// Where a slot stands, to the byte: its place, the blocks counted, the
// bytes left in the read-ahead and in the block.
inline std::string standing(const FileSlot& s) {
  std::string out = "position " + std::to_string(s.position) + ", transferred " + std::to_string(s.transferred) +
                    ", block " + std::to_string(s.blockStart) + "+" + std::to_string(s.blockLength) + ", ahead " +
                    std::to_string(s.aheadNext) + ".." + std::to_string(s.aheadEnd) + ", scan to " +
                    std::to_string(s.scanEnd) + ", end " + std::to_string(atEnd(s)) + ", unread ";
  const unsigned char* ahead = s.readAhead.get();
  out.append(reinterpret_cast<const char*>(ahead + s.aheadNext), s.aheadEnd - s.aheadNext);
  if (s.position < inputBlock) {
    const int shown = s.blockLength < inputBlock ? s.blockLength + 1 : inputBlock;  // with the end mark
    out += ", block bytes ";
    out.append(reinterpret_cast<const char*>(s.block + s.position), static_cast<std::size_t>(shown - s.position));
  }
  return out;
}

// A field as text, or the code its reading raised.
template <typename Read>
std::string outcome(const Read& read) {
  try {
    return "field " + read().str();
  } catch (const RaisedError& e) {
    return "code " + std::to_string(e.code);
  }
}

struct Readings {
  std::string difference;  // empty when the two readings agree throughout
  int fields = 0;          // the fields compared
};

// Reads the file at `path` (of `size` bytes) both ways until the end, or
// until both have raised twice, and compares the outcome and the slots
// after every field. Every other field of the fast reading goes through
// readFieldInto into a text that holds the field before it, and every
// third step reads one, two or three fields with readInputFields.
inline Readings compareSlotReadings(const std::string& path, std::size_t size, std::size_t aheadSize) {
  Readings r;
  OpenSlot fast(path, aheadSize);
  OpenSlot plain(path, aheadSize);
  if (standing(fast.slot) != standing(plain.slot)) r.difference = "after opening";
  Text into = "an earlier line";
  int raised = 0;
  for (std::size_t field = 0; r.difference.empty() && field <= size + 1 && !atEnd(plain.slot) && raised < 2;
       ++field, ++r.fields) {
    std::string byBytes, inPlace;
    if (field % 3 == 2) {
      // Up to three fields, each after the end test, as the scanner reads a
      // window (readInputFields), against the same reads byte by byte.
      const int want = 1 + static_cast<int>(field / 3 % 3);
      Text lines[3] = {"an earlier line", "", "x"};
      Text* const places[3] = {&lines[0], &lines[1], &lines[2]};
      int read = 0;
      inPlace = outcome([&] {
        if (field % 2) {
          readInputFieldsBy16(fast.slot, nullptr, places, want, read);
        } else {
          readInputFields(fast.slot, nullptr, places, want, read);
        }
        return Text("read");
      });
      inPlace += " after " + std::to_string(read) + ":";
      for (int i = 0; i < read; ++i) inPlace += " " + lines[i].str();
      int plainRead = 0;
      Text plainLines[3];
      byBytes = outcome([&] {
        for (; plainRead < want && !atEnd(plain.slot); ++plainRead)
          plainLines[plainRead] = readFieldByteByByte(plain.slot, nullptr);
        return Text("read");
      });
      byBytes += " after " + std::to_string(plainRead) + ":";
      for (int i = 0; i < plainRead; ++i) byBytes += " " + plainLines[i].str();
    } else {
      byBytes = outcome([&] { return readFieldByteByByte(plain.slot, nullptr); });
      inPlace = field % 2 ? outcome([&] { return readFieldFrom(fast.slot, nullptr); }) : outcome([&] {
        readFieldInto(fast.slot, nullptr, into);
        return into;
      });
    }
    if (byBytes.starts_with("code")) ++raised;
    if (inPlace.starts_with("code") != byBytes.starts_with("code"))
      r.difference = "field " + std::to_string(field) + ": " + inPlace + " instead of " + byBytes;
    if (inPlace != byBytes) {
      r.difference = "field " + std::to_string(field) + ": " + inPlace + " instead of " + byBytes;
    } else if (standing(fast.slot) != standing(plain.slot)) {
      r.difference =
          "after field " + std::to_string(field) + ": " + standing(fast.slot) + "\n instead of " + standing(plain.slot);
    }
  }
  return r;
}

// Reads the file at `path` in windows, as the scanner does: readInputFields
// of three fields at a time (of two or one now and then), against the
// same fields read byte by byte each after the end test, comparing the
// fields, the count read, the code raised and the slots after every window.
inline Readings compareWindowReadings(const std::string& path, std::size_t size, std::size_t aheadSize) {
  Readings r;
  OpenSlot fast(path, aheadSize);
  OpenSlot plain(path, aheadSize);
  Text lines[3] = {"an earlier line", "", "x"};
  Text* const places[3] = {&lines[0], &lines[1], &lines[2]};
  for (std::size_t window = 0; r.difference.empty() && window <= size + 1 && !atEnd(plain.slot); ++window) {
    const int want = window % 7 == 3 ? 2 : window % 11 == 5 ? 1 : 3;
    int read = 0;
    // The width the processor picks, and every other window the sixteen-byte
    // form, which a processor with AVX2 would not take otherwise.
    std::string inPlace = outcome([&] {
      if (window % 2) {
        readInputFieldsBy16(fast.slot, nullptr, places, want, read);
      } else {
        readInputFields(fast.slot, nullptr, places, want, read);
      }
      return Text("read");
    });
    inPlace += " " + std::to_string(read) + ":";
    for (int i = 0; i < read; ++i) inPlace += " [" + lines[i].str() + "]";
    int plainRead = 0;
    Text plainLines[3];
    std::string byBytes = outcome([&] {
      for (; plainRead < want && !atEnd(plain.slot); ++plainRead)
        plainLines[plainRead] = readFieldByteByByte(plain.slot, nullptr);
      return Text("read");
    });
    byBytes += " " + std::to_string(plainRead) + ":";
    for (int i = 0; i < plainRead; ++i) byBytes += " [" + plainLines[i].str() + "]";
    r.fields += plainRead;
    if (inPlace != byBytes) {
      r.difference = "window " + std::to_string(window) + ": " + inPlace + " instead of " + byBytes;
    } else if (standing(fast.slot) != standing(plain.slot)) {
      r.difference = "after window " + std::to_string(window) + ": " + standing(fast.slot) + "\n instead of " +
                     standing(plain.slot);
    } else if (byBytes.starts_with("code")) {
      break;
    }
  }
  return r;
}

}  // namespace tle::testing
