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

#include "files/file_slot.h"
#include "textnum/text.h"

namespace tle {

class Console;

// The next field of an input slot. `console` gives the bytes of a "KYBD:"
// slot; a disk slot does not use it.
Text readFieldFrom(FileSlot& slot, Console* console);

// The next block of at most inputBlock bytes of a disk slot into its buffer,
// with the end mark after a short one. Raises the errno code of a failed read.
void readNextBlock(FileSlot& slot);

// How many of the first `count` bytes come before the first that can end a
// plain field: a comma, CR, LF or the end mark. `count` when there is none.
// Reads no byte at or past bytes[count]. Sixteen bytes at a time where the
// processor allows it; findFieldEndByteByByte is its plain twin, and the two
// agree on every input.
int findFieldEnd(const unsigned char* bytes, int count);
int findFieldEndByteByByte(const unsigned char* bytes, int count);

}  // namespace tle
