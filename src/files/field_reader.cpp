#include "files/field_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "console/console.h"
#include "files/failure_codes.h"
#include "files/field_end_scan.h"
#include "files/stop_heard.h"
#include "platform/failure_reason.h"
#include "platform/file_handle.h"
#include "platform/input_wait.h"
#include "platform/stop_requests.h"
#include "trap/error_trap.h"

namespace tle {

namespace {

constexpr int cr = 13;
constexpr int lf = 10;
constexpr int tab = 9;

// A source's data starts after a UTF-8 byte-order mark (readNextBlock).
constexpr unsigned char byteOrderMark[] = {0xEF, 0xBB, 0xBF};

// Line ends as the reading takes them: CR LF, LF CR, a lone CR or LF, one each.
struct LineEnds {
  std::uint32_t count = 0;
  int previous = 0;

  void add(const unsigned char* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
      const int b = bytes[i];
      const bool pair = (b == lf && previous == cr) || (b == cr && previous == lf);
      if ((b == cr || b == lf) && !pair) ++count;
      previous = pair ? 0 : b;
    }
  }
};

// The line of a gzip source whose compressed bytes are a regular file, at
// `end` bytes of its data: the file inflated again from its start, in a
// source of its own, since the bytes read before are gone. 0 when that
// fails.
std::uint32_t inflatedLineOfCut(const FileSlot& slot, std::uint64_t end) {
  std::uint64_t offset = 0;
  bool failed = false;
  try {
    GzipSource again([&](unsigned char* into, std::size_t count) -> std::size_t {
      const std::int64_t got = platform::readAt(slot.handle, into, count, offset);
      if (got < 0) failed = true;
      if (got <= 0) return 0;
      offset += static_cast<std::uint64_t>(got);
      return static_cast<std::size_t>(got);
    });
    unsigned char bytes[4096];
    std::size_t head = 0;  // the first bytes, to see whether they are a byte-order mark
    while (head < sizeof byteOrderMark) {
      const std::size_t got = again.read(bytes + head, sizeof byteOrderMark - head);
      if (got == 0) break;
      head += got;
    }
    const bool marked =
        slot.source && head == sizeof byteOrderMark && std::memcmp(bytes, byteOrderMark, sizeof byteOrderMark) == 0;
    const std::uint64_t total = end + (marked ? sizeof byteOrderMark : 0);
    LineEnds ends;
    std::uint64_t at = std::min<std::uint64_t>(head, total);
    ends.add(bytes, static_cast<std::size_t>(at));
    while (at < total) {
      const std::size_t got =
          again.read(bytes, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof bytes, total - at)));
      if (got == 0) break;  // past the inflated bytes: the line end read after them
      ends.add(bytes, got);
      at += got;
    }
    return failed ? 0 : ends.count + 1;
  } catch (...) {  // no memory for a second inflater: the line is not known
    return 0;
  }
}

// The line of the source where the data ended inside a field: one more
// than the line ends before it. Counted only now, from the file's start,
// so reading never counts; 0 where the bytes cannot be read again (a
// pipe, a device).
std::uint32_t lineOfCut(const FileSlot& slot) {
  if (slot.device != Device::disk) return 0;
  std::uint64_t end =
      slot.transferred - static_cast<std::uint64_t>(slot.blockLength) + static_cast<std::uint64_t>(slot.position);
  if (slot.gzip) return slot.compressedRegular ? inflatedLineOfCut(slot, end) : 0;
  if (!slot.regularFile) return 0;
  unsigned char bytes[4096];
  if (slot.source &&
      platform::readAt(slot.handle, bytes, sizeof byteOrderMark, 0) ==
          static_cast<std::int64_t>(sizeof byteOrderMark) &&
      std::memcmp(bytes, byteOrderMark, sizeof byteOrderMark) == 0)
    end += sizeof byteOrderMark;  // the data starts after its byte-order mark
  LineEnds ends;
  for (std::uint64_t at = 0; at < end;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof bytes, end - at));
    const std::int64_t got = platform::readAt(slot.handle, bytes, want, at);
    if (got < 0) return 0;
    if (got == 0) break;  // past the file's own bytes: the line end read after them
    ends.add(bytes, static_cast<std::size_t>(got));
    at += static_cast<std::uint64_t>(got);
  }
  return ends.count + 1;
}

// The data ended inside a field: code 62, saying where and how.
[[noreturn]] void raiseCutShort(const FileSlot& slot) {
  raiseIfCompressedDataEndsHere(slot);
  // Ended where a stop request found the reading: the run stops there.
  if (slot.endedByStop) throw StopHeard{};
  const bool endMarkInData = slot.device == Device::disk && slot.position < slot.blockLength;
  raiseError(code::readPastEnd, Reason{.text = endMarkInData ? cutShortByEndMark : std::string_view(),
                                       .line = lineOfCut(slot),
                                       .file = slot.fileNumber});
}

// The bytes of one input slot, looked at one at a time.
struct SlotBytes {
  FileSlot& slot;
  Console* console;

  bool isDevice() const { return slot.device != Device::disk; }

  // The next byte, or -1 at the end of the data.
  int peek() {
    if (slot.device == Device::keyboard) {
      if (slot.pendingKey < 0) {
        std::optional<unsigned char> key = console->readKeyboardByte();
        slot.pendingKey = key ? *key : endMark;
      }
      return slot.pendingKey == endMark ? -1 : slot.pendingKey;
    }
    if (slot.position >= inputBlock) readNextBlock(slot);
    unsigned char b = slot.block[slot.position];
    return b == endMark ? -1 : b;
  }

  // Passes the byte that peek showed.
  void skip() {
    if (slot.device == Device::keyboard) {
      slot.pendingKey = -1;
    } else {
      ++slot.position;
    }
  }

  // A byte of the field; the end of the data inside a field raises 62.
  int take() {
    int b = peek();
    if (b < 0) raiseCutShort(slot);
    skip();
    return b;
  }
};

// The bytes of the field read so far.
struct FieldBytes {
  char bytes[maxField];
  int length = 0;

  bool full() const { return length == maxField; }
  void add(int b) { bytes[length++] = static_cast<char>(b); }
  std::string_view view() const { return {bytes, static_cast<std::size_t>(length)}; }
};

// What ended a field: its closing quote, a comma, CR or LF, or no byte at
// all because it filled up.
constexpr int filledUp = -1;

int firstByteAfterBlanks(SlotBytes& in) {
  int b = in.take();
  while (b == ' ') b = in.take();
  return b;
}

int readQuotedField(SlotBytes& in, FieldBytes& field) {
  for (;;) {
    if (field.full()) return filledUp;
    int b = in.take();
    if (b == '"') return '"';
    field.add(b);
  }
}

// The rest of a plain field within the current block of a disk slot,
// without a call per byte; a terminator or the end mark is left for take().
void takeRunInBlock(FileSlot& slot, FieldBytes& field) {
  const int run = std::min(inputBlock - slot.position, maxField - field.length);
  const unsigned char* from = slot.block + slot.position;
  const int taken = findFieldEnd(from, run);
  std::memcpy(field.bytes + field.length, from, static_cast<std::size_t>(taken));
  field.length += taken;
  slot.position += taken;
}

int readPlainField(SlotBytes& in, FieldBytes& field, int first) {
  int b = first;
  for (;;) {
    if (b == ',' || b == cr || b == lf) return b;
    field.add(b);
    if (!in.isDevice()) takeRunInBlock(in.slot, field);
    if (field.full()) return filledUp;
    b = in.take();
  }
}

// The rest of the line end that `first` (CR or LF) began. The end of the
// data here is no failure: it stays in front of the next read.
void passLineEnd(SlotBytes& in, int first) {
  if (in.isDevice()) return;
  if (first == cr) {
    while (in.peek() == lf) in.skip();
    return;
  }
  int after = in.peek();
  if (after == cr || after == lf) {
    in.skip();
    while (in.peek() == lf) in.skip();
  }
}

// After a closing quote: blanks and TABs, then one comma or one line end.
void passAfterClosingQuote(SlotBytes& in) {
  int after = in.peek();
  while (after == ' ' || after == tab) {
    in.skip();
    after = in.peek();
  }
  if (after == ',') {
    in.skip();
  } else if (after == cr || after == lf) {
    in.skip();
    passLineEnd(in, after);
  }
}

void readByteByByte(FileSlot& slot, Console* console, FieldBytes& field) {
  SlotBytes in{slot, console};
  const int first = firstByteAfterBlanks(in);
  const int ended = first == '"' ? readQuotedField(in, field) : readPlainField(in, field, first);
  if (ended == '"') {
    passAfterClosingQuote(in);
  } else if (ended == cr || ended == lf) {
    passLineEnd(in, ended);
  }
}

// Where a reading in place stands in readAhead: the next byte, the start of
// the block it is in, and the bytes of the blocks it has entered since it
// began (what the slot's `transferred` has yet to count).
struct InPlace {
  std::size_t at;
  std::size_t blockStart;
  std::uint64_t entered = 0;
};

// The end test of a disk slot (endOfData) at where a reading in place stands.
inline bool endOfDataAt(const FileSlot& slot, const unsigned char* ahead, const InPlace& s) {
  if (s.at - s.blockStart < static_cast<std::size_t>(inputBlock)) return ahead[s.at] == endMark;
  return slot.transferred + s.entered >= slot.fileSize;
}

// The slot standing where a reading in place has come to.
inline void standAt(FileSlot& slot, const unsigned char* ahead, const InPlace& s) {
  if (s.entered != 0) {
    slot.blockStart = s.blockStart;
    slot.aheadNext = s.blockStart + inputBlock;
    slot.block = ahead + s.blockStart;
    slot.transferred += s.entered;
  }
  slot.position = static_cast<int>(s.at - s.blockStart);
}

// A plain field of an input file taken from the bytes in readAhead, when it
// and its line end lie wholly in the bytes that the byte-by-byte reading
// would look at without asking the operating system (slot.scanEnd, given
// as `end`: those of the whole blocks read ahead, or up to the end mark of
// a short block). `s` then stands where that reading leaves the slot:
// every block it would have entered to look at a byte is entered and
// counted. False, with `s` untouched, for anything else: a quoted field,
// the end of the data inside the field, a field or line end that reaches
// past those bytes.
//
// `Scan` finds a plain field's end as findFieldEnd does; the reading of a
// window gives it the scan of one width, built into its code.
struct DispatchedScan {
  int find(const unsigned char* bytes, int count) const { return findFieldEnd(bytes, count); }
};

template <typename Scan>
[[gnu::always_inline]] inline bool takeInPlace(const unsigned char* ahead, std::size_t end, InPlace& s,
                                               std::string_view& field, const Scan& scan) {
  std::size_t at = s.at;
  while (at < end && ahead[at] == ' ') ++at;
  if (at >= end || ahead[at] == '"' || ahead[at] == endMark) return false;

  const std::size_t first = at;
  const std::size_t stop =
      at + static_cast<std::size_t>(scan.find(ahead + at, static_cast<int>(std::min<std::size_t>(end - at, maxField))));
  std::size_t next;  // the first byte not taken
  std::size_t last;  // the last byte looked at
  if (stop - first == static_cast<std::size_t>(maxField)) {
    next = stop;  // filled up: nothing after it is looked at
    last = stop - 1;
  } else {
    if (stop >= end) return false;
    const unsigned char ended = ahead[stop];
    next = stop + 1;
    if (ended == ',') {
      last = stop;
    } else {
      if (ended == endMark || next >= end) return false;
      // CR and the LFs after it; LF, and a CR or LF after it with the LFs after that.
      if (ended == cr || ahead[next] == cr || ahead[next] == lf) {
        if (ended == lf) ++next;
        while (next < end && ahead[next] == lf) ++next;
        if (next >= end) return false;
      }
      last = next;
    }
  }

  // A short block ends before its end mark, which is inside it: only whole
  // blocks are entered here.
  if (last >= s.blockStart + inputBlock) {
    const std::size_t entered = (last - s.blockStart) / inputBlock * inputBlock;
    s.blockStart += entered;
    s.entered += entered;
  }
  s.at = next;
  field = {reinterpret_cast<const char*>(ahead + first), stop - first};
  return true;
}

// takeInPlace for the fields a source of sets is made of, in fewer steps:
// a field that starts with neither a blank nor a double quote, with at
// least a whole field and its line end between it and `end` (so that no
// step needs to ask whether a byte lies before it), ended by a comma, a
// CR LF or a bare LF before a byte that is neither. Any other field, and a
// field cut short by the end mark or filled up, goes to takeInPlace, which
// gives the same for these.
[[gnu::always_inline]] inline bool mayBeUsual(const unsigned char* ahead, std::size_t end, std::size_t at) {
  constexpr std::size_t room = static_cast<std::size_t>(maxField) + 3;  // a whole field, CR LF and the byte after
  return end - at >= room && ahead[at] != ' ' && ahead[at] != '"';
}

// The rest of a field that mayBeUsual, given what the scan for its end
// over maxField bytes from s.at found: true, and `s` after it, when it is
// a usual one.
[[gnu::always_inline]] inline bool takeUsual(const unsigned char* ahead, InPlace& s, std::size_t length,
                                             std::string_view& field) {
  const std::size_t at = s.at;
  const std::size_t stop = at + length;
  const unsigned char ended = ahead[stop];
  std::size_t next = stop + 1;
  bool usual = length < static_cast<std::size_t>(maxField);
  std::size_t last = stop;  // a comma: the last byte looked at
  if (ended == cr) {
    usual = usual && ahead[next] == lf && ahead[next + 1] != lf;
    last = ++next;
  } else if (ended == lf) {
    usual = usual && ahead[next] != cr && ahead[next] != lf;
    last = next;
  } else {
    usual = usual && ended == ',';
  }
  if (!usual) return false;
  if (last >= s.blockStart + inputBlock) {
    const std::size_t entered = (last - s.blockStart) / inputBlock * inputBlock;
    s.blockStart += entered;
    s.entered += entered;
  }
  s.at = next;
  field = {reinterpret_cast<const char*>(ahead + at), length};
  return true;
}

template <typename Scan>
[[gnu::always_inline]] inline bool takeUsualInPlace(const unsigned char* ahead, std::size_t end, InPlace& s,
                                                    std::string_view& field, const Scan& scan) {
  if (mayBeUsual(ahead, end, s.at) &&
      takeUsual(ahead, s, static_cast<std::size_t>(scan.find(ahead + s.at, maxField)), field))
    return true;
  return takeInPlace(ahead, end, s, field, scan);
}

// takeInPlace from where the slot stands, which then stands after the field.
inline bool takeFieldInPlace(FileSlot& slot, std::string_view& field) {
  const unsigned char* ahead = slot.readAhead.get();
  InPlace s{slot.blockStart + static_cast<std::size_t>(slot.position), slot.blockStart};
  if (!takeInPlace(ahead, slot.scanEnd, s, field, DispatchedScan{})) return false;
  standAt(slot, ahead, s);
  return true;
}

// Not when the references are taken (textnum/fast_paths.h): every field byte by byte.
bool mayTakeInPlace(const FileSlot& slot) {
  return slot.mode == FileMode::input && slot.device == Device::disk && !fast_paths::references;
}

[[gnu::noinline]] void readIntoByteByByte(FileSlot& slot, Console* console, Text& into) {
  FieldBytes field;
  readByteByByte(slot, console, field);
  into.replaceWith(field.view());
}

}  // namespace

Text readFieldFrom(FileSlot& slot, Console* console) {
  std::string_view field;
  if (mayTakeInPlace(slot) && takeFieldInPlace(slot, field)) return Text(field);
  return readFieldByteByByte(slot, console);
}

void readFieldInto(FileSlot& slot, Console* console, Text& into) {
  std::string_view field;
  if (mayTakeInPlace(slot) && takeFieldInPlace(slot, field)) {
    into.replaceWith(field);
  } else {
    readIntoByteByByte(slot, console, into);
  }
}

namespace {

// The end of the data, met by the end test of a field: raises there when
// that end is not the data's own (raiseIfCompressedDataEndsHere).
[[gnu::cold, gnu::noinline]] void endOfDataMet(const FileSlot& slot) {
  if (slot.gzip) raiseIfCompressedDataEndsHere(slot);
}

// The fields one after the other, each after the end test: in place where
// they can be, otherwise byte by byte. `Scan` finds the ends of the fields
// taken in place.
template <typename Scan>
[[gnu::always_inline]] inline void readFieldsOneByOne(FileSlot& slot, Console* console, Text* const* into, int count,
                                                      int& read, const Scan& scan) {
  for (; read < count; ++read) {
    if (endOfData(slot)) [[unlikely]] {
      endOfDataMet(slot);
      return;
    }
    std::string_view field;
    const unsigned char* ahead = slot.readAhead.get();
    InPlace s{slot.blockStart + static_cast<std::size_t>(slot.position), slot.blockStart};
    if (takeUsualInPlace(ahead, slot.scanEnd, s, field, scan)) {
      standAt(slot, ahead, s);
      into[read]->replaceWith(field);
    } else {
      readIntoByteByByte(slot, console, *into[read]);
    }
  }
}

// Three fields (a window's lines) at once, when they lie in the bytes read
// ahead and the data does not end before them: each is found in place
// after the end test, with where the reading stands kept apart from the
// slot, which takes it once at the end. Their texts take them only when
// each is held inline and the string store has room for all three
// together, so that no replacement can raise a code: the slot and the
// texts end as the fields one by one leave them. Nothing changes when any
// of that does not hold.
struct WindowInPlace {
  const unsigned char* ahead;
  std::size_t end;
  InPlace s;
  std::string_view fields[3];
};

// Where a window's reading starts; false when it cannot be taken at once.
[[gnu::always_inline]] inline bool beginWindow(const FileSlot& slot, Text* const* into, WindowInPlace& w) {
  w.ahead = slot.readAhead.get();
  w.end = slot.scanEnd;
  w.s = {slot.blockStart + static_cast<std::size_t>(slot.position), slot.blockStart};
  return w.ahead != nullptr && !into[0]->heldOnHeap() && !into[1]->heldOnHeap() && !into[2]->heldOnHeap();
}

// The three fields found: into their texts and the slot after them, unless
// the store has no room for them together (false, nothing changed).
[[gnu::always_inline]] inline bool endWindow(FileSlot& slot, Text* const* into, const WindowInPlace& w) {
  if (text_store::used + StringStore::costOf(w.fields[0].size()) + StringStore::costOf(w.fields[1].size()) +
          StringStore::costOf(w.fields[2].size()) >
      StringStore::capacity)
    return false;
  standAt(slot, w.ahead, w.s);
  into[0]->replaceHavingRoom(w.fields[0]);
  into[1]->replaceHavingRoom(w.fields[1]);
  into[2]->replaceHavingRoom(w.fields[2]);
  return true;
}

// The three one after the other, written out so that the compiler keeps
// each field's place in registers.
template <typename Scan>
[[gnu::always_inline]] inline bool takeThreeInPlace(FileSlot& slot, Text* const* into, const Scan& scan) {
  WindowInPlace w;
  return beginWindow(slot, into, w) && !endOfDataAt(slot, w.ahead, w.s) &&
         takeUsualInPlace(w.ahead, w.end, w.s, w.fields[0], scan) && !endOfDataAt(slot, w.ahead, w.s) &&
         takeUsualInPlace(w.ahead, w.end, w.s, w.fields[1], scan) && !endOfDataAt(slot, w.ahead, w.s) &&
         takeUsualInPlace(w.ahead, w.end, w.s, w.fields[2], scan) && endWindow(slot, into, w);
}

}  // namespace

void readInputFieldsByteByByte(FileSlot& slot, Console* console, Text* const* into, int count, int& read) {
  for (; read < count; ++read) {
    if (endOfData(slot)) [[unlikely]] {
      endOfDataMet(slot);
      return;
    }
    readIntoByteByByte(slot, console, *into[read]);
  }
}

void readInputFieldsBy16(FileSlot& slot, Console* console, Text* const* into, int count, int& read) {
  const field_end::By16 scan;
  if (count - read == 3 && takeThreeInPlace(slot, into + read, scan)) {
    read = count;
    return;
  }
  readFieldsOneByOne(slot, console, into, count, read, scan);
}

#if defined(TLE_AVX2_SCAN)

namespace {

// takeUsualInPlace with the thirty-two-byte scan compiled into it; the
// fields that are not usual ones go to the scan findFieldEnd picks. It and
// the window's reading below are written out for AVX2 as they stand, since
// a function compiled for AVX2 can only be built into one that is too.
[[gnu::target("avx2"), gnu::always_inline]] inline bool takeUsualBy32(const field_end::By32& scan, WindowInPlace& w,
                                                                      std::string_view& field) {
  if (mayBeUsual(w.ahead, w.end, w.s.at) &&
      takeUsual(w.ahead, w.s, static_cast<std::size_t>(scan.find(w.ahead + w.s.at, maxField)), field))
    return true;
  return takeInPlace(w.ahead, w.end, w.s, field, DispatchedScan{});
}

}  // namespace

// readInputFieldsBy16 with the thirty-two-byte scan: compiled for AVX2,
// and taken only where field_end_scan::wide says the processor has it.
[[gnu::target("avx2")]] void readInputFieldsBy32(FileSlot& slot, Console* console, Text* const* into, int count,
                                                 int& read) {
  if (count - read == 3) {
    const field_end::By32 scan;
    WindowInPlace w;
    Text* const* const window = into + read;
    if (beginWindow(slot, window, w) && !endOfDataAt(slot, w.ahead, w.s) && takeUsualBy32(scan, w, w.fields[0]) &&
        !endOfDataAt(slot, w.ahead, w.s) && takeUsualBy32(scan, w, w.fields[1]) && !endOfDataAt(slot, w.ahead, w.s) &&
        takeUsualBy32(scan, w, w.fields[2]) && endWindow(slot, window, w)) {
      read = count;
      return;
    }
  }
  readFieldsOneByOne(slot, console, into, count, read, DispatchedScan{});
}

#else

void readInputFieldsBy32(FileSlot& slot, Console* console, Text* const* into, int count, int& read) {
  readInputFieldsBy16(slot, console, into, count, read);
}

#endif

Text readFieldByteByByte(FileSlot& slot, Console* console) {
  FieldBytes field;
  readByteByByte(slot, console, field);
  return Text(field.view());
}

namespace {

constexpr unsigned char lineEnd[] = {'\r', '\n'};

// The operating system has no more bytes: the line end that every source is
// read with comes after the last of them. A regular file that came to an
// end before the length it had when it was opened (cut short meanwhile)
// ends where it was cut, without one.
void endTheData(FileSlot& slot, unsigned char* ahead, bool cutShort = false) {
  slot.endSeen = true;
  if (slot.source && !cutShort && (!slot.regularFile || slot.received >= slot.sizeAtOpen)) {
    std::memcpy(ahead + slot.aheadEnd, lineEnd, sizeof lineEnd);
    slot.aheadEnd += sizeof lineEnd;
  }
  slot.fileSize = slot.transferred + (slot.aheadEnd - slot.aheadNext);
}

// Before a read of a source that is no regular file (a pipe, a terminal,
// a device): when nothing is there to read yet, the screen is brought up
// to date, then the wait, which a request to stop ends, also one that came
// just before it (false then). A signal of another kind brings the screen
// up to date again (a resize).
bool awaitBytes(platform::Handle handle, const std::function<void()>* beforeWaiting) {
  if (platform::readableNow(handle)) return true;
  for (;;) {
    if (beforeWaiting != nullptr && *beforeWaiting) (*beforeWaiting)();
    switch (platform::waitForInput(handle, -1)) {
      case platform::InputWait::stopped:
        return false;
      case platform::InputWait::interrupted:
      case platform::InputWait::timedOut:
        continue;
      case platform::InputWait::ready:
        return true;
    }
  }
}

// The raw reads of a gzip source: the operating system's bytes, with the
// same waits, retries and failures as the reads of any other source.
struct CompressedReads {
  platform::Handle handle;
  int fileNumber;
  bool regular;
  const std::function<void()>* beforeWaiting;

  std::size_t operator()(unsigned char* into, std::size_t count) const {
    for (;;) {
      if (!regular && !awaitBytes(handle, beforeWaiting)) return GzipSource::rawStopped;
      const std::int64_t n = platform::readSome(handle, into, count);
      if (n == platform::readInterrupted) continue;
      if (n == platform::readStopped) return GzipSource::rawStopped;
      if (n < 0) raiseFailure(platform::lastError(), fileNumber);
      return static_cast<std::size_t>(n);
    }
  }
};

// A source that starts with the gzip magic: from here on its data is what
// the bytes read so far (all of readAhead) and those after them inflate
// to. Its length is not known in advance: it is read as a pipe is.
[[gnu::noinline]] void startInflating(FileSlot& slot, const unsigned char* ahead) {
  slot.gzip =
      std::make_unique<GzipSource>(CompressedReads{slot.handle, slot.fileNumber, slot.regularFile, slot.beforeWaiting},
                                   std::span<const unsigned char>(ahead, slot.aheadEnd));
  slot.compressedRegular = slot.regularFile;
  slot.regularFile = false;
  slot.sizeAtOpen = 0;
  slot.fileSize = UINT64_MAX;
  slot.aheadNext = slot.aheadEnd = 0;
}

// Inflated bytes behind those in readAhead, as many as a read of the
// operating system would bring. At the end of the stream, the end of the
// data: a whole stream's as any source's; after a stop, as a stop ends a
// pipe's; after a cut or damage, without the line end, so that the read
// past the bytes before it raises (raiseIfCompressedDataEndsHere).
[[gnu::noinline]] void inflateMore(FileSlot& slot, unsigned char* ahead) {
  const std::size_t n = slot.gzip->read(ahead + slot.aheadEnd, slot.aheadSize);
  if (n == 0) {
    if (slot.gzip->end() == GzipEnd::notYet) slot.endedByStop = true;
    endTheData(slot, ahead, slot.gzip->end() != GzipEnd::whole);
    return;
  }
  slot.aheadEnd += n;
}

}  // namespace

void raiseIfCompressedDataEndsHere(const FileSlot& slot) {
  if (slot.gzip && slot.gzip->failureCode() != 0 &&
      slot.blockStart + static_cast<std::size_t>(slot.position) == slot.aheadEnd)
    slot.gzip->raiseFailure(slot.fileNumber, lineOfCut(slot));
}

void beginReading(FileSlot& slot, const platform::FileStatus& st) {
  slot.regularFile = st.kind == platform::FileKind::regular;
  slot.sizeAtOpen = slot.regularFile ? st.size : 0;
  slot.fileSize = !slot.regularFile ? UINT64_MAX : slot.sizeAtOpen + (slot.source ? sizeof lineEnd : 0);
  readNextBlock(slot);
}

// When fewer than a block are left in readAhead, they move to its front and
// the operating system is asked for aheadSize bytes behind them (or a gzip
// source for as many inflated bytes), until a block is whole or the data
// has ended. A file that is not a regular one (a pipe, a device, a gzip
// source) is read until a byte beyond the block has come too, or its end:
// its length is not known beforehand, and the end test at a block's end
// must know whether another byte follows.
void readNextBlock(FileSlot& slot) {
  if (!slot.readAhead)
    slot.readAhead = std::make_unique_for_overwrite<unsigned char[]>(slot.aheadSize + inputBlock + 1 + sizeof lineEnd);
  unsigned char* ahead = slot.readAhead.get();
  constexpr std::size_t whole = inputBlock;
  std::size_t wanted = slot.regularFile ? whole : whole + 1;
  // A short rest always moves to the front, so that a block, short or
  // not, has its inputBlock bytes inside readAhead.
  if (slot.aheadEnd - slot.aheadNext < wanted) {
    const std::size_t left = slot.aheadEnd - slot.aheadNext;
    slot.scanEnd = 0;  // until the block is whole again
    std::memmove(ahead, ahead + slot.aheadNext, left);
    slot.aheadNext = 0;
    slot.aheadEnd = left;
    const bool first = slot.received == 0;
    while (!slot.endSeen && slot.aheadEnd - slot.aheadNext < wanted) {
      // A request to stop ends the reading wherever the source stands, also
      // one that gives bytes without end and never a set (stop_heard.h).
      if (platform::stopRequested() != 0) [[unlikely]]
        throw StopHeard{};
      if (slot.gzip) {
        inflateMore(slot, ahead);
        if (slot.endSeen) break;
      } else {
        const std::int64_t n = slot.regularFile || awaitBytes(slot.handle, slot.beforeWaiting)
                                   ? platform::readSome(slot.handle, ahead + slot.aheadEnd, slot.aheadSize)
                                   : platform::readStopped;
        if (n == platform::readInterrupted) continue;
        if (n == platform::readStopped) {
          // A stop asked for while a pipe keeps the program waiting: the data
          // ends here, as if the source had been cut short.
          slot.endedByStop = true;
          endTheData(slot, ahead, true);
          break;
        }
        if (n < 0) raiseFailure(platform::lastError(), slot.fileNumber);
        if (n == 0) {
          endTheData(slot, ahead);
          break;
        }
        slot.aheadEnd += static_cast<std::size_t>(n);
        slot.received += static_cast<std::uint64_t>(n);
        // The gzip magic is looked for before the byte-order mark, which is
        // then one of the inflated bytes.
        if (first && slot.source && slot.aheadNext == 0 &&
            startsGzip(std::span<const unsigned char>(ahead, slot.aheadEnd))) {
          startInflating(slot, ahead);
          wanted = whole + 1;
          continue;
        }
      }
      if (first && slot.source && slot.aheadEnd >= sizeof byteOrderMark && slot.aheadNext == 0 &&
          std::memcmp(ahead, byteOrderMark, sizeof byteOrderMark) == 0) {
        slot.aheadNext = sizeof byteOrderMark;  // the mark of a text's encoding, not a byte of its data
        if (slot.regularFile) slot.fileSize -= sizeof byteOrderMark;
      }
      if (slot.regularFile && slot.received >= slot.sizeAtOpen) {
        endTheData(slot, ahead);  // the whole length known at the open is in: no read to learn it
        break;
      }
    }
  }
  const std::size_t got = std::min(slot.aheadEnd - slot.aheadNext, whole);
  slot.blockStart = slot.aheadNext;
  slot.block = ahead + slot.blockStart;
  slot.blockLength = static_cast<int>(got);
  slot.aheadNext += got;
  slot.transferred += got;
  slot.position = 0;
  if (got < whole) {
    ahead[slot.aheadNext] = endMark;
    slot.scanEnd = slot.aheadNext + 1;
  } else {
    slot.scanEnd = slot.aheadNext + (slot.aheadEnd - slot.aheadNext) / whole * whole;
  }
}

}  // namespace tle
