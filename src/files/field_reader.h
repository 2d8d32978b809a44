// Reading an input slot field by field: the rules FileTable::readField
// follows (see files/file_table.h), over the slot's 128-byte blocks.
//
// A field drops its leading blanks and keeps its trailing ones; it ends at
// CR, LF or a comma outside double quotes, or when it holds 255 bytes. The
// line end after it is passed over with it: CR LF, LF CR, CR and the LFs
// after it, or one LF. A quoted field passes the blanks, TABs and the one
// comma or line end after its closing quote. Reading a field that the end
// of the data cuts short raises 62; the end itself stays in front of every
// later read.
#pragma once

#include <string_view>

#include "files/file_slot.h"
#include "platform/file_handle.h"
#include "textnum/fast_paths.h"
#include "textnum/text.h"

namespace tle {

class Console;

// Why a field was cut short by a ^Z inside the file's bytes; any other end
// of the data (the keyboard's keys at their end) gives no text.
inline constexpr std::string_view cutShortByEndMark = "cut short by ^Z";

// The next field of an input slot. `console` gives the bytes of a "KYBD:"
// slot; a disk slot does not use it.
//
// A field of a disk file that lies, with the line end after it, wholly in
// bytes already read is taken from them at once, with the slot left as the
// byte-by-byte reading leaves it: the same position, the same blocks read
// and counted in `transferred`. Anything else goes byte by byte.
Text readFieldFrom(FileSlot& slot, Console* console);
// The same field into `into`, which keeps what it held when a code is
// raised.
void readFieldInto(FileSlot& slot, Console* console, Text& into);
// For a disk file opened for input: fields into *into[read] up to
// *into[count - 1], each while the data has not ended, counted in `read`.
inline void readInputFields(FileSlot& slot, Console* console, Text* const* into, int count, int& read);
// The two forms readInputFields picks from: the scan for a field's end
// sixteen bytes at a time, and thirty-two, which may only be called when
// wideFieldEndScan() is true. The same fields and slots from both.
void readInputFieldsBy16(FileSlot& slot, Console* console, Text* const* into, int count, int& read);
void readInputFieldsBy32(FileSlot& slot, Console* console, Text* const* into, int count, int& read);
// Their reference, each field byte by byte (readFieldByteByByte), taken
// with the references (textnum/fast_paths.h).
void readInputFieldsByteByByte(FileSlot& slot, Console* console, Text* const* into, int count, int& read);
// The byte-by-byte reading alone, the rules as they stand: readFieldFrom
// gives the same field and leaves the slot the same on every input.
Text readFieldByteByByte(FileSlot& slot, Console* console);

// Starts reading a disk slot opened for input on a file with the status
// `st`: its length when that is known in advance (a regular file), then
// its first block.
void beginReading(FileSlot& slot, const platform::FileStatus& st);

// The next block of at most inputBlock bytes of a disk slot, with the end
// mark after a short one. Raises the code of a failed read; the bytes read
// before it are kept for the next try.
//
// A source whose first two bytes are the gzip magic (files/gzip_source.h)
// is read as the bytes it inflates to, from its first block on: the
// byte-order mark, the line end after the last byte and the end mark
// apply to those. Its blocks come as a pipe's do.
void readNextBlock(FileSlot& slot);

// Where the data of a gzip source ends because its stream was cut or
// damaged (the end after the last byte inflated, not a ^Z inside them),
// raises the stream's failure: 62 for a cut stream, 5 for damaged bytes,
// with the reason damagedCompressedData and the line there (0 when the
// compressed bytes cannot be read again). Anywhere else, nothing. Every
// read that meets that end calls it (a field, the end test, the bytes of
// a document), so that such a stream never ends as a whole one does.
void raiseIfCompressedDataEndsHere(const FileSlot& slot);

// How many of the first `count` bytes come before the first that can end a
// plain field: a comma, CR, LF or the end mark. `count` when there is none.
// Reads no byte at or past bytes[count]. Thirty-two bytes at a time where
// the processor has AVX2, sixteen where it has SSE2; findFieldEndByteByByte
// is its plain twin, and they all agree on every input.
inline int findFieldEnd(const unsigned char* bytes, int count);
int findFieldEndByteByByte(const unsigned char* bytes, int count);
// The two wide scans findFieldEnd picks from, for the tests.
// findFieldEndBy32 may only be called when wideFieldEndScan() is true.
int findFieldEndBy16(const unsigned char* bytes, int count);
int findFieldEndBy32(const unsigned char* bytes, int count);
bool wideFieldEndScan();

namespace field_end_scan {
extern const bool wide;  // wideFieldEndScan(), found once at the start
}

inline int findFieldEnd(const unsigned char* bytes, int count) {
  if (fast_paths::references) [[unlikely]]
    return findFieldEndByteByByte(bytes, count);
  return field_end_scan::wide ? findFieldEndBy32(bytes, count) : findFieldEndBy16(bytes, count);
}

void readInputFields(FileSlot& slot, Console* console, Text* const* into, int count, int& read) {
  if (fast_paths::references) [[unlikely]] {
    readInputFieldsByteByByte(slot, console, into, count, read);
  } else if (field_end_scan::wide) {
    readInputFieldsBy32(slot, console, into, count, read);
  } else {
    readInputFieldsBy16(slot, console, into, count, read);
  }
}

}  // namespace tle
