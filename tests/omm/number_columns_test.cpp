// The usual way of each value's columns (a plain decimal text read straight
// into a whole number) against the reference (every text through its
// Decimal): the same answer and the same bytes for every text, plain or
// not, and the same lines and skip reasons for whole objects.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "omm/epoch_text.h"
#include "omm/omm_object.h"
#include "omm/tle_lines.h"
#include "support/vanguard_object.h"

namespace tle::omm {
namespace {

using columns::Way;

// Texts made to reach every branch of the usual way: signs, leading zeros,
// points without digits on one side, ties and runs of nines at each column's
// last place, more digits than fit, and texts that are not plain (an
// exponent, blanks, a second point, letters, forty bytes and more).
class TextMaker {
 public:
  explicit TextMaker(unsigned seed) : random_(seed) {}

  std::string next() {
    std::string text;
    const int sign = pick(6);
    if (sign == 0) text += '-';
    if (sign == 1) text += '+';
    const int whole = pick(8) == 0 ? 0 : 1 + pick(pick(4) == 0 ? 14 : 6);
    text += digits(whole);
    if (pick(5) != 0) {
      text += '.';
      int fraction = pick(4) == 0 ? 0 : 1 + pick(pick(6) == 0 ? 30 : 10);
      std::string f = digits(fraction);
      // A tie or a carry at one of the columns' last places.
      const int place = std::vector<int>{0, 4, 7, 8}[static_cast<std::size_t>(pick(4))];
      switch (pick(6)) {
        case 0:
          f = f.substr(0, static_cast<std::size_t>(place)) + "5" + std::string(static_cast<std::size_t>(pick(3)), '0');
          break;
        case 1:
          f = std::string(static_cast<std::size_t>(place + pick(3)), '9');
          break;
        case 2:
          f = f.substr(0, static_cast<std::size_t>(place)) + "5" + std::string(static_cast<std::size_t>(pick(4)), '0') +
              "1";
          break;
        default:
          break;
      }
      text += f;
    }
    switch (pick(40)) {
      case 0:
        text += "e-" + digits(1 + pick(2));
        break;
      case 1:
        text = " " + text;
        break;
      case 2:
        text += "\r\n";
        break;
      case 3:
        text += ".5";
        break;
      case 4:
        text += "x";
        break;
      case 5:
        text = std::string(static_cast<std::size_t>(pick(45)), '0') + text;
        break;
      default:
        break;
    }
    return text;
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::string digits(int n) {
    std::string d;
    const bool nines = pick(10) == 0, zeros = pick(10) == 0;
    for (int i = 0; i < n; ++i) d += static_cast<char>(nines ? '9' : zeros ? '0' : '0' + pick(10));
    return d;
  }
  std::mt19937 random_;
};

struct Renderer {
  const char* name;
  std::size_t width;
  std::function<bool(std::string_view, char*, Way)> render;
};

const std::vector<Renderer>& renderers() {
  static const std::vector<Renderer> all = {
      {"angle", 8, [](std::string_view t, char* o, Way w) { return columns::angle(t, o, w); }},
      {"motion", 11, [](std::string_view t, char* o, Way w) { return columns::meanMotion(t, o, w); }},
      {"eccentricity", 7, [](std::string_view t, char* o, Way w) { return columns::eccentricity(t, o, w); }},
      {"derivative", 10, [](std::string_view t, char* o, Way w) { return columns::derivative(t, o, w); }},
      {"element set", 4, [](std::string_view t, char* o, Way w) { return columns::elementSet(t, o, w); }},
      {"revolution", 5, [](std::string_view t, char* o, Way w) { return columns::revolution(t, o, w); }},
      {"catalogue", 5, [](std::string_view t, char* o, Way w) { return columns::catalogue(t, o, w); }},
      {"ephemeris type", 1, [](std::string_view t, char* o, Way w) { return columns::ephemerisType(t, o, w); }},
  };
  return all;
}

// Both ways' answer and bytes for one text; empty when they agree.
std::string disagreement(const Renderer& r, std::string_view text) {
  char usual[16], reference[16];
  std::memset(usual, '#', sizeof usual);
  std::memset(reference, '#', sizeof reference);
  const bool a = r.render(text, usual, Way::usual);
  const bool b = r.render(text, reference, Way::reference);
  if (a == b && (!a || std::memcmp(usual, reference, r.width) == 0)) return {};
  return std::string(r.name) + " of \"" + std::string(text) + "\": usual " + (a ? std::string(usual, r.width) : "no") +
         ", reference " + (b ? std::string(reference, r.width) : "no");
}

TEST(NumberColumnsTest, TheUsualWayWritesWhatTheReferenceWrites) {
  const char* worked[] = {
      "0",
      "-0",
      "+0",
      "0.",
      ".0",
      "-.0",
      "",
      ".",
      "-",
      "+",
      "-.",
      "1.",
      ".5",
      "0.5",
      "1.5",
      "2.5",
      "9.5",
      "99999.5",
      "99999.4",
      "339999.4",
      "339999.5",
      "340000",
      "100000",
      "99999",
      "5",
      "00005",
      "0.99999995",
      "0.99999994",
      "0.0000915",
      ".1845686",
      "-1.6E-7",
      "-.00000016",
      "1",
      "-0.000000005",
      "-0.000000015",
      "0.99999999",
      "0.999999995",
      "999.99995",
      "999.99994",
      "15.72125391",
      "1.00275283",
      "123456",
      "100000.",
      "12345678901",
      "1234567890",
      "1e5",
      " 5",
      "5 ",
      "1..2",
      "--1",
      "1-",
      "0x10",
      "NaN",
      "1,5",
      "+.5",
      "9.4999999999999999999",
      "0000000000000000000000000000000000000000001.5",
      "1.00000000000000000000000000000000000000000000000001",
  };
  for (const Renderer& r : renderers())
    for (const char* text : worked) EXPECT_EQ(disagreement(r, text), "");

  TextMaker maker(2024);
  int failures = 0;
  for (int i = 0; i < 300000 && failures < 20; ++i) {
    const std::string text = maker.next();
    for (const Renderer& r : renderers()) {
      const std::string d = disagreement(r, text);
      if (!d.empty()) {
        ADD_FAILURE() << d;
        ++failures;
      }
    }
  }
}

// Whole objects: the lines, the checksum digits and the reason a skipped
// object gives are the same both ways, whatever value each keyword holds.
TEST(NumberColumnsTest, ObjectsGiveTheSameLinesBothWays) {
  const Keyword numeric[] = {Keyword::meanMotion,    Keyword::eccentricity,    Keyword::inclination,
                             Keyword::raOfAscNode,   Keyword::argOfPericenter, Keyword::meanAnomaly,
                             Keyword::ephemerisType, Keyword::noradCatId,      Keyword::elementSetNo,
                             Keyword::revAtEpoch,    Keyword::bstar,           Keyword::meanMotionDot,
                             Keyword::meanMotionDdot};
  TextMaker maker(58002);
  std::mt19937 random(5);
  int complete = 0, failures = 0;
  for (int i = 0; i < 40000 && failures < 20; ++i) {
    OmmObject o = testing::vanguardObject();
    // One to three keywords changed; now and then one left out.
    const int changes = 1 + static_cast<int>(random() % 3);
    for (int c = 0; c < changes; ++c) {
      const Keyword k = numeric[random() % std::size(numeric)];
      if (random() % 20 == 0) {
        o.present[static_cast<std::size_t>(k)] = false;
      } else {
        o.replace(k, maker.next());
      }
    }
    const ObjectLines usual = twoLineSet(o);
    const ObjectLines reference = twoLineSet(o, Way::reference);
    complete += usual.complete;
    const auto shown = [](const ObjectLines& l) {
      return l.complete ? l.nameLine.str() + "|" + l.line1.str() + "|" + l.line2.str()
                        : l.nameLine.str() + " " + skipReason(l);
    };
    if (usual.complete != reference.complete || shown(usual) != shown(reference)) {
      ADD_FAILURE() << shown(usual) << "\n  reference: " << shown(reference);
      ++failures;
    }
  }
  // The changes make some objects incomplete and leave most whole.
  EXPECT_GT(complete, 10000);
  EXPECT_LT(complete, 39000);
}

// The epoch's usual form read at its fixed places against the reading
// part by part: the same columns and the same verdict, for dates of every
// month and year near the range, any number of decimals, and texts one
// byte away from the usual form.
TEST(EpochColumnsTest, TheUsualFormReadsAsPartByPart) {
  std::mt19937 random(1958);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::string mutations = "0159 -T:.Z+x\r";
  int failures = 0;
  for (int i = 0; i < 200000 && failures < 20; ++i) {
    char text[64];
    const int year = 1955 + pick(106), month = 1 + pick(12), day = 1 + pick(31);
    const int hour = pick(26), minute = pick(61), second = pick(62);
    int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
    std::string iso(text, static_cast<std::size_t>(n));
    const int decimals = pick(14) - 1;  // -1: no point
    if (decimals >= 0) {
      iso += '.';
      const bool nines = pick(4) == 0;
      for (int d = 0; d < decimals; ++d) iso += static_cast<char>(nines ? '9' : '0' + pick(10));
    }
    if (pick(2) == 0) iso += 'Z';
    if (pick(4) == 0)
      iso[static_cast<std::size_t>(pick(static_cast<int>(iso.size())))] =
          mutations[static_cast<std::size_t>(pick(static_cast<int>(mutations.size())))];
    if (pick(20) == 0) iso.resize(static_cast<std::size_t>(pick(static_cast<int>(iso.size()) + 1)));
    char usual[epochWidth], parts[epochWidth];
    std::memset(usual, '#', sizeof usual);
    std::memset(parts, '#', sizeof parts);
    const EpochReading a = readEpoch(iso, usual), b = readEpochByParts(iso, parts);
    if (a != b || (a == EpochReading::columns && std::memcmp(usual, parts, epochWidth) != 0)) {
      ADD_FAILURE() << iso << ": " << static_cast<int>(a) << " " << std::string(usual, epochWidth) << ", by parts "
                    << static_cast<int>(b) << " " << std::string(parts, epochWidth);
      ++failures;
    }
  }
}

}  // namespace
}  // namespace tle::omm
