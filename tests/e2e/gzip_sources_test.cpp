// gzip'd sources through the built program: every form (two-line sets,
// CSV, XML, JSON, KVN) gives the blocks of its plain file byte for byte,
// from a file, from standard input ("-") and through a named pipe; a cut
// or damaged stream ends the file with " Error " and "damaged compressed
// data" after the whole blocks before it; a stop while a pipe of
// compressed bytes keeps the program waiting is a stop, not damage.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/fifo_writer.h"
#include "support/messages.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace tle {
namespace {

using namespace tle::testing;

constexpr std::size_t blockLines = 14;

std::string fixture(const std::string& name) { return readAll(std::string(TLE_FIXTURES) + "/" + name); }

bool contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// `plain` as gzip members, as `gzip -9` writes one; several members when
// `parts` says so (`gzip -c a >> f; gzip -c b >> f`).
std::string gzipOf(const std::string& plain, int parts = 1) {
  std::string all;
  for (int i = 0; i < parts; ++i) {
    const std::size_t from = plain.size() * static_cast<std::size_t>(i) / static_cast<std::size_t>(parts);
    const std::size_t to = plain.size() * static_cast<std::size_t>(i + 1) / static_cast<std::size_t>(parts);
    z_stream s{};
    EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&s, static_cast<uLong>(to - from)) + 32, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data() + from));
    s.avail_in = static_cast<uInt>(to - from);
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    all += out;
  }
  return all;
}

// What zlib inflates out of a stream before its end or its damage.
std::string inflatedBefore(const std::string& stream) {
  z_stream s{};
  EXPECT_EQ(inflateInit2(&s, 16 + MAX_WBITS), Z_OK);
  std::string out;
  char buffer[65536];
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  s.avail_in = static_cast<uInt>(stream.size());
  for (int result = Z_OK; result == Z_OK;) {
    s.next_out = reinterpret_cast<Bytef*>(buffer);
    s.avail_out = sizeof buffer;
    result = inflate(&s, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - s.avail_out);
    if (result == Z_BUF_ERROR && s.avail_out != 0) break;  // no more input
  }
  inflateEnd(&s);
  return out;
}

struct Conversion {
  ProgramResult run;
  std::string orbel;
};

// The ways a source reaches the program.
enum class Way { file, standardInput, namedPipe };
const char* nameOf(Way way) {
  switch (way) {
    case Way::file:
      return "a file";
    case Way::standardInput:
      return "standard input";
    case Way::namedPipe:
      return "a named pipe";
  }
  return "";
}

Conversion convert(const std::string& name, const std::string& bytes, Way way = Way::file) {
  TempDir dir;
  RunSettings run;
  run.seconds = 60;
  switch (way) {
    case Way::file:
      dir.write(name, bytes);
      run.arguments = {name};
      break;
    case Way::standardInput:
      run.arguments = {"-"};
      run.typed = bytes;
      break;
    case Way::namedPipe:
      if (::mkfifo(dir.file(name).c_str(), 0600) != 0) ADD_FAILURE() << "no named pipe here";
      run.arguments = {name};
      run.watch = slowFifoWriter(dir.file(name), bytes, 997);
      break;
  }
  Conversion c;
  c.run = runProgram(dir.path().string(), run);
  c.orbel = readAll(dir.file("ORBEL.KEL"));
  return c;
}

struct Form {
  const char* name;
  const char* fixture;  // under tests/fixtures
};
void PrintTo(const Form& f, std::ostream* out) { *out << f.name; }

const Form forms[] = {
    {"tle", "catalogue-sample.tle"},       {"csv", "omm/catalogue-sample.csv"}, {"xml", "omm/catalogue-sample.xml"},
    {"json", "omm/catalogue-sample.json"}, {"kvn", "omm/catalogue-sample.kvn"},
};

// The blocks every form of the sample gives: those of the golden file for
// the two-line sets, those of the checked two-line file for the messages.
std::string expectedBlocks(const Form& form) {
  if (std::string(form.name) == "tle") return fixture("golden/catalogue-sample.kel");
  static const std::string checked = [] {
    const Conversion c = convert("checked.tle", fixture("omm/catalogue-sample-checked.tle"));
    EXPECT_EQ(c.run.status, 0);
    return c.orbel;
  }();
  return checked;
}

class GzipFormTest : public ::testing::TestWithParam<Form> {};

TEST_P(GzipFormTest, GzippedGivesThePlainFilesBlocksByteForByte) {
  const Form& form = GetParam();
  const std::string plain = fixture(form.fixture);
  const std::string expected = expectedBlocks(form);
  ASSERT_EQ(crlfLines(expected).size(), 490 * blockLines);
  const Conversion reference = convert(std::string("sample.") + form.name, plain);
  ASSERT_EQ(reference.run.status, 0);
  ASSERT_TRUE(reference.orbel == expected) << "the plain file's blocks";

  const std::string name = std::string("sample.") + form.name + ".gz";
  for (Way way : {Way::file, Way::standardInput, Way::namedPipe}) {
    for (int members : {1, 3}) {
      SCOPED_TRACE(std::string(nameOf(way)) + ", " + std::to_string(members) + " members");
      const Conversion c = convert(name, gzipOf(plain, members), way);
      EXPECT_EQ(c.run.status, 0) << c.run.output << c.run.errors;
      EXPECT_TRUE(contains(c.run.output, message::running + " 490")) << c.run.output;
      EXPECT_TRUE(contains(c.run.output, shown(message::result))) << c.run.output;
      EXPECT_FALSE(contains(c.run.output, "Incomplete")) << c.run.output;
      EXPECT_TRUE(c.orbel == expected) << "ORBEL.KEL differs from the plain file's";
      EXPECT_TRUE(onlyFailureReports(c.run.errors, true)) << c.run.errors;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, GzipFormTest, ::testing::ValuesIn(forms),
                         [](const ::testing::TestParamInfo<Form>& f) { return std::string(f.param.name); });

// A stream cut short or damaged: the run ends the file with " Error " and
// the reason, after the whole blocks before the damage, whichever form it
// holds and however it comes. Also where the bytes before the damage end
// exactly after a line end (a wrong CRC, garbage after the last member),
// which a plain file would end quietly at.
TEST(GzipSourcesTest, ACutOrDamagedStreamEndsWithErrorAfterTheWholeBlocksBeforeIt) {
  struct Case {
    const char* what;
    const Form& form;
    std::function<std::string(const std::string&)> damaged;  // the stream, from the plain text
    bool everyObject;                                        // all 490 objects come before the damage
  };
  auto cutAt = [](std::size_t size) { return [size](std::string gz) { return gz.substr(0, size); }; };
  auto flipFromEnd = [](std::size_t from) {
    return [from](std::string gz) {
      gz[gz.size() - from] ^= 0x55;
      return gz;
    };
  };
  // Deflate data that zlib knows for damaged where it stands: the text's
  // first `size` bytes in a member, the rest in a second one whose first
  // block is of the reserved type. (Damage inside deflate data may inflate
  // to other bytes for a while before zlib can tell, as with zcat; then
  // the CRC after the member fails.)
  auto damagedAfter = [](std::size_t size) {
    return [size](const std::string& plain) {
      std::string second = gzipOf(plain.substr(size));
      second[10] = static_cast<char>(second[10] | 0x06);
      return gzipOf(plain.substr(0, size)) + second;
    };
  };
  auto whole = [](auto damage) { return [damage](const std::string& plain) { return damage(gzipOf(plain)); }; };
  const Case cases[] = {
      {"two-line sets cut at 20,000 bytes", forms[0], whole(cutAt(20000)), false},
      {"two-line sets with a wrong CRC", forms[0], whole(flipFromEnd(8)), true},
      {"two-line sets with garbage after the member", forms[0], whole([](std::string gz) { return gz + "garbage"; }),
       true},
      {"two-line sets with damaged deflate data", forms[0], damagedAfter(40000), false},
      {"CSV cut at 10,000 bytes", forms[1], whole(cutAt(10000)), false},
      {"XML cut at 20,000 bytes", forms[2], whole(cutAt(20000)), false},
      {"XML with a wrong length", forms[2], whole(flipFromEnd(1)), true},
      {"JSON with damaged deflate data", forms[3], damagedAfter(90000), false},
      {"KVN cut at 15,000 bytes", forms[4], whole(cutAt(15000)), false},
  };
  for (const Case& c : cases) {
    const std::string full = expectedBlocks(c.form);
    const std::vector<std::string> fullLines = crlfLines(full);
    const std::string stream = c.damaged(fixture(c.form.fixture));
    const std::string before = inflatedBefore(stream);
    // The two-line sets before the damage: those whose lines are whole in
    // the bytes inflated before it, as a file of those lines gives them.
    std::string wholeSets;
    if (std::string(c.form.name) == "tle") {
      const Conversion r = convert("before.tle", before.substr(0, before.find_last_of("\r\n") + 1));
      wholeSets = r.orbel;
    }
    for (Way way : {Way::file, Way::standardInput}) {
      SCOPED_TRACE(std::string(c.what) + ", from " + nameOf(way));
      const std::string name = std::string("damaged.") + c.form.name + ".gz";
      const Conversion r = convert(name, stream, way);
      EXPECT_EQ(r.run.status, 1);
      EXPECT_TRUE(contains(r.run.output, shown(message::error))) << r.run.output;
      EXPECT_TRUE(contains(r.run.output, "damaged compressed data")) << r.run.output;
      EXPECT_FALSE(contains(r.run.output, shown(message::result))) << r.run.output;
      const std::string shownName = way == Way::file ? name : "-";
      EXPECT_TRUE(contains(r.run.errors, "tle2orbel: " + shownName + ": ")) << r.run.errors;
      EXPECT_TRUE(contains(r.run.errors, "damaged compressed data\n")) << r.run.errors;
      // Whole blocks only, the first of the file's.
      const std::vector<std::string> got = crlfLines(r.orbel);
      EXPECT_EQ(got.size() % blockLines, 0u);
      EXPECT_TRUE(r.orbel.size() <= full.size() && full.compare(0, r.orbel.size(), r.orbel) == 0)
          << "not the first blocks of the file";
      if (c.everyObject) {
        EXPECT_EQ(got.size(), fullLines.size());
      } else {
        EXPECT_GT(got.size(), 0u);
        EXPECT_LT(got.size(), fullLines.size());
      }
      if (!wholeSets.empty()) {
        EXPECT_TRUE(r.orbel == wholeSets) << got.size() / blockLines << " blocks";
      }
    }
  }
}

// The line of the damage is that of the inflated bytes where they end: a
// file is inflated again to count it; standard input cannot be read again,
// and says no line.
TEST(GzipSourcesTest, TheReasonNamesTheLineOfTheInflatedBytesWhereItCanBeCounted) {
  const std::string sample = fixture("catalogue-sample.tle");
  std::string stream = gzipOf(sample);
  stream[stream.size() - 8] ^= 1;  // a wrong CRC: every line comes first
  const Conversion fromFile = convert("crc.tle.gz", stream);
  EXPECT_TRUE(contains(fromFile.run.errors, "tle2orbel: crc.tle.gz: line 1471: damaged compressed data\n"))
      << fromFile.run.errors;
  const Conversion fromInput = convert("crc.tle.gz", stream, Way::standardInput);
  EXPECT_TRUE(contains(fromInput.run.errors, "tle2orbel: -: damaged compressed data\n")) << fromInput.run.errors;
}

// The main thread of `pid` waits in a read or a poll (or its kernel does
// not say where it waits).
bool waitsForInput(pid_t pid) {
  if (processState(pid) != 'S') return false;
  std::ifstream in("/proc/" + std::to_string(pid) + "/wchan");
  const std::string where((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return where.empty() || where == "0" || contains(where, "read") || contains(where, "poll") ||
         contains(where, "select");
}

// A stop (Ctrl+C, SIGINT) while a named pipe of compressed bytes keeps the
// program waiting ends the run as a stop ends it for plain bytes: the
// same blocks, the same rows and the same status 130. Here the bytes stop
// inside a set, whose reading then meets the end of the data: the plain
// reading's reason, never a word of damage, though the stream is cut.
TEST(GzipSourcesTest, AStopWhileCompressedBytesAreAwaitedIsAStop) {
  const std::string sample = fixture("catalogue-sample.tle");
  std::size_t at = 0;
  for (int line = 0; line < 100 * 3; ++line) at = sample.find("\r\n", at) + 2;
  const std::string first = sample.substr(0, at + 40);  // 100 sets and the start of the next
  // The first sets' member up to a sync flush: all of them can be
  // inflated, and the member goes on.
  std::string flushed;
  {
    z_stream s{};
    ASSERT_EQ(deflateInit2(&s, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    flushed.resize(deflateBound(&s, static_cast<uLong>(first.size())) + 64);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(first.data()));
    s.avail_in = static_cast<uInt>(first.size());
    s.next_out = reinterpret_cast<Bytef*>(flushed.data());
    s.avail_out = static_cast<uInt>(flushed.size());
    ASSERT_EQ(deflate(&s, Z_SYNC_FLUSH), Z_OK);
    flushed.resize(s.total_out);
    deflateEnd(&s);
  }

  auto stopWhileWaiting = [](const std::string& bytes) {
    TempDir dir;
    const std::string fifo = dir.file("sats.fifo");
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    RunSettings run;
    run.arguments = {"sats.fifo"};
    int writer = -1;
    run.watch = [&](pid_t pid) {
      if (writer < 0) {
        writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // once the program reads it
        if (writer < 0) return false;
        ::fcntl(writer, F_SETFL, 0);
        EXPECT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      }
      int unread = 0;
      if (::ioctl(writer, FIONREAD, &unread) != 0 || unread != 0 || !waitsForInput(pid)) return false;
      ::kill(pid, SIGINT);
      return true;
    };
    Conversion c;
    c.run = runProgram(dir.path().string(), run);
    if (writer >= 0) ::close(writer);
    c.orbel = readAll(dir.file("ORBEL.KEL"));
    return c;
  };

  const Conversion plain = stopWhileWaiting(first);
  const Conversion gz = stopWhileWaiting(flushed);
  EXPECT_EQ(plain.run.status, 130);
  EXPECT_EQ(crlfLines(plain.orbel).size(), 100 * blockLines);
  EXPECT_EQ(gz.run.status, plain.run.status);
  EXPECT_TRUE(gz.orbel == plain.orbel) << crlfLines(gz.orbel).size() / blockLines << " blocks";
  EXPECT_FALSE(contains(gz.run.output + gz.run.errors, "damaged")) << gz.run.output << gz.run.errors;
  EXPECT_EQ(gz.run.output, plain.run.output);
  EXPECT_EQ(gz.run.errors, plain.run.errors);
}

}  // namespace
}  // namespace tle
