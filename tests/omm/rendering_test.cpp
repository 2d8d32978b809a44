// The columns an element message's values are written into: rounding from
// the decimal text, epochs, catalogue numbers, and the objects skipped.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "omm/decimal_text.h"
#include "omm/epoch_text.h"
#include "omm/tle_lines.h"
#include "support/vanguard_object.h"
#include "textnum/text.h"

namespace tle::omm {
namespace {

// Gives the digits without a decimal point, as a whole number of units of the last place:
// "87.195400" at 4 places is "871954". Text that does not parse and a value too large for digits
// give different words, so a case can tell the two failures apart.
std::string rounded(std::string_view text, int places) {
  std::optional<Decimal> value = parseDecimal(text);
  if (!value) return "unreadable";
  std::optional<std::string> digits = roundedDigits(*value, places);
  return digits ? (value->negative ? "-" : "") + *digits : "too large";
}

TEST(DecimalTextTest, RoundsTheWrittenDigitsHalfToEven) {
  struct Case {
    const char* text;
    int places;
    const char* digits;
  } cases[] = {
      {".5", 0, "0"},
      {"0.5", 0, "0"},
      {"5E-1", 0, "0"},
      {"5e-01", 0, "0"},
      {"+.5", 0, "0"},
      {"1.5", 0, "2"},
      {"2.5", 0, "2"},
      {"2.50000000001", 0, "3"},
      {"2.4999999999", 0, "2"},
      {"0.000000125", 8, "12"},
      {"0.000000135", 8, "14"},
      {"15.721253909999998", 8, "1572125391"},
      {"8.2341e-05", 9, "82341"},
      {"9.74368E+1", 4, "974368"},
      {"1.1425e-03", 7, "11425"},
      {".0000893", 7, "893"},
      {"87.195400", 4, "871954"},
      {"0", 4, "0"},
      {"-0.0", 4, "0"},
      {"0E+0", 8, "0"},
      {"99.99995", 4, "1000000"},
      {"9.999999999", 8, "1000000000"},
      {"1E-50", 8, "0"},
      {"1E+50", 0, "too large"},
      {"  42  ", 0, "42"},
      {"\t7\r\n", 0, "7"},
      {"-1.6E-7", 8, "-16"},
      {"1e5", 0, "100000"},
      {"", 0, "unreadable"},
      {".", 0, "unreadable"},
      {"1.2.3", 0, "unreadable"},
      {"1e", 0, "unreadable"},
      {"--1", 0, "unreadable"},
      {"1,5", 0, "unreadable"},
      {"0x10", 0, "unreadable"},
      {"NaN", 0, "unreadable"},
      {"1 2", 0, "unreadable"},
      {"e5", 0, "unreadable"},
  };
  for (const Case& c : cases) EXPECT_EQ(rounded(c.text, c.places), c.digits) << c.text << " at " << c.places;
}

// The columns are two digits of the year, three of the day in the year and the fraction of the
// day. 13 October 2020 is day 287 of a leap year, and 04:52:48.47232 is 17568.47232 s of 86400, or
// .20333880. Rounding can carry through the whole date: 0.000432 s before midnight is a tie
// between .99999999 and the next day, and the even choice turns 31 December 2019 into 20001.
TEST(EpochTextTest, GivesYearDayAndEightDecimalsOfTheDay) {
  const std::pair<const char*, const char*> cases[] = {
      {"2020-10-13T04:52:48.472320", "20287.20333880"},
      {"2020-10-13T04:52:48.472320Z", "20287.20333880"},
      {"2018-01-20T22:08:35.423808", "18020.92263222"},
      {"2018-01-01T00:00:00", "18001.00000000"},
      {"2018-01-01T12:00:00.000000000000000000000", "18001.50000000"},
      {"2018-001T12:00:00", "18001.50000000"},
      // 1e-8 day is 0.000864 s: half of it, 0.000432 s, is a tie, to even.
      {"2018-01-01T00:00:00.000432", "18001.00000000"},
      {"2018-01-01T00:00:00.0004320000000001", "18001.00000001"},
      {"2018-01-01T00:00:00.001296", "18001.00000002"},
      {"2018-01-01T00:00:00.000431999", "18001.00000000"},
      // Carries into the next day, the next month and the next year.
      {"2018-01-01T23:59:59.9999999", "18002.00000000"},
      {"2018-02-28T23:59:59.99999999", "18060.00000000"},
      {"2016-12-31T23:59:59.9999999Z", "17001.00000000"},
      {"2016-12-31T12:00:00", "16366.50000000"},
      {"2019-12-31T23:59:59.9995679", "19365.99999999"},
      {"2019-12-31T23:59:59.999568", "20001.00000000"},
      {"1958-01-01T00:00:00", "58001.00000000"},
      {"2057-12-31T23:59:59", "57365.99998843"},
      {"2000-02-29T00:00:00", "00060.00000000"},
  };
  for (const auto& [iso, columns] : cases) EXPECT_EQ(epochColumns(iso).value_or("nothing"), columns) << iso;
}

// Two digits stand for 1958 to 2057, so the check has to hold after rounding too:
// 2057-12-31T23:59:59.9999999 lies inside as written but rounds into 2058. A trailing Z is
// accepted in the test above, while an offset such as +01:00 gives nothing, as does day 366 of a
// common year.
TEST(EpochTextTest, GivesNothingOutsideTheTwoDigitYearsOrForABadDate) {
  for (const char* iso : {"1957-12-31T23:59:59.999", "2058-01-01T00:00:00", "2057-12-31T23:59:59.9999999",
                          "2018-02-29T00:00:00", "2018-13-01T00:00:00", "2018-01-32T00:00:00", "2018-366T00:00:00",
                          "2018-01-01T24:00:00", "2018-01-01T00:60:00", "2018-01-01", "2018-01-01T00:00:00.",
                          "2018-01-01T00:00:00+01:00", "18-01-01T00:00:00", "2018-1-1T0:0:0", "", "soon"})
    EXPECT_FALSE(epochColumns(iso)) << iso;
}

TEST(CatalogueColumnsTest, FiveDigitsThenAlphaFiveThenNothing) {
  const std::pair<const char*, const char*> cases[] = {
      {"5", "00005"},        {"00005", "00005"},  {"99999", "99999"},  {"100000", "A0000"},    {"1.0E5", "A0000"},
      {"179999", "H9999"},   {"180000", "J0000"}, {"229999", "N9999"}, {"230000", "P0000"},    {"339999", "Z9999"},
      {"340000", "nothing"}, {"0", "nothing"},    {"-5", "nothing"},   {"1000000", "nothing"}, {"A0000", "nothing"},
  };
  for (const auto& [text, columns] : cases) EXPECT_EQ(catalogueColumns(text).value_or("nothing"), columns) << text;
}

OmmObject vanguard() { return testing::vanguardObject(); }

TEST(TwoLineSetTest, VanguardGivesThePublishedLines) {
  ObjectLines lines = twoLineSet(vanguard());
  ASSERT_TRUE(lines.complete);
  EXPECT_EQ(lines.nameLine.view(), "VANGUARD 1");
  EXPECT_EQ(lines.line1.view(), "1 00005U 58002B   20287.20333880 -.00000016  00000-0 -22483-4 0  9998");
  EXPECT_EQ(lines.line2.view(), "2 00005  34.2443 225.5254 1845686 162.2516 205.2356 10.84869164218149");
}

// Each case changes one keyword of vanguard-1 and names the columns of the
// line it expects (1-based first column and the text there).
TEST(TwoLineSetTest, EachValueLandsInItsColumns) {
  struct Case {
    Keyword keyword;
    const char* value;
    int line;
    int column;
    const char* text;
  } cases[] = {
      {Keyword::inclination, "0.0145", 2, 9, "  0.0145"},
      {Keyword::inclination, "9.74368E+1", 2, 9, " 97.4368"},
      {Keyword::inclination, "97.43675", 2, 9, " 97.4368"},  // a tie, to even
      {Keyword::inclination, "97.43665", 2, 9, " 97.4366"},
      {Keyword::inclination, "999.99994", 2, 9, "999.9999"},
      {Keyword::raOfAscNode, "359.99996", 2, 18, "360.0000"},
      {Keyword::argOfPericenter, "2.785639E2", 2, 35, "278.5639"},
      {Keyword::meanAnomaly, "5.4722E+0", 2, 44, "  5.4722"},
      {Keyword::eccentricity, "0.0000915000", 2, 27, "0000915"},
      {Keyword::eccentricity, "1.0875E-3", 2, 27, "0010875"},
      {Keyword::eccentricity, "0", 2, 27, "0000000"},
      {Keyword::eccentricity, "0.99999994", 2, 27, "9999999"},
      {Keyword::meanMotion, "15.721253909999998", 2, 53, "15.72125391"},
      {Keyword::meanMotion, "1.00275283", 2, 53, " 1.00275283"},
      {Keyword::meanMotion, "1.535369348e+01", 2, 53, "15.35369348"},
      {Keyword::revAtEpoch, "901", 2, 64, "  901"},
      {Keyword::revAtEpoch, "0", 2, 64, "    0"},
      {Keyword::revAtEpoch, "99999", 2, 64, "99999"},
      {Keyword::revAtEpoch, "123456", 2, 64, "23456"},
      {Keyword::revAtEpoch, "100000", 2, 64, "00000"},
      {Keyword::elementSetNo, "7", 1, 65, "   7"},
      {Keyword::elementSetNo, "12345", 1, 65, "2345"},
      {Keyword::meanMotionDot, "8.2341e-05", 1, 34, " .00008234"},
      {Keyword::meanMotionDot, "0.000082345", 1, 34, " .00008234"},  // a tie, to even
      {Keyword::meanMotionDot, "-.00000036", 1, 34, "-.00000036"},
      {Keyword::meanMotionDot, "0.0", 1, 34, " .00000000"},
      {Keyword::meanMotionDot, "-0.000000001", 1, 34, " .00000000"},
      {Keyword::noradCatId, "41617", 1, 3, "41617"},
      {Keyword::noradCatId, "99999", 2, 3, "99999"},
      {Keyword::noradCatId, "100000", 1, 3, "A0000"},
      {Keyword::noradCatId, "339999", 2, 3, "Z9999"},
      {Keyword::epoch, "2057-06-01T00:00:00Z", 1, 19, "57152.00000000"},
      {Keyword::bstar, "3.7063E-6", 1, 54, " 37063-5"},
      {Keyword::bstar, "0.000099999999", 1, 54, " 10000-3"},
      {Keyword::bstar, "0", 1, 54, " 00000-0"},
      {Keyword::meanMotionDdot, "1.2E-11", 1, 45, " 00000-0"},
      {Keyword::meanMotionDdot, "-1.2345E-6", 1, 45, "-12345-5"},
      {Keyword::objectId, "1998-067JS", 1, 10, "98067JS "},
      {Keyword::objectId, "UNKNOWN", 1, 10, "        "},
      {Keyword::classificationType, "S", 1, 8, "S"},
  };
  for (const Case& c : cases) {
    OmmObject o = vanguard();
    o.replace(c.keyword, c.value);
    ObjectLines lines = twoLineSet(o);
    ASSERT_TRUE(lines.complete) << c.value;
    const std::string line(c.line == 1 ? lines.line1.view() : lines.line2.view());
    ASSERT_EQ(line.size(), 69u) << c.value;
    EXPECT_EQ(line.substr(static_cast<std::size_t>(c.column - 1), std::string_view(c.text).size()), c.text) << c.value;
    int sum = 0;
    for (char ch : line.substr(0, 68)) sum += ch >= '0' && ch <= '9' ? ch - '0' : ch == '-';
    EXPECT_EQ(line[68], '0' + sum % 10) << c.value << ": the line's checksum";
  }
}

TEST(TwoLineSetTest, TheNameLineIsTheWholeName) {
  for (const char* name : {"SL-16 R/B, DEB", "  LEADING BLANKS", "IRIDIUM 73 [-]", "A NAME LONGER THAN FOURTEEN", ""}) {
    OmmObject o = vanguard();
    o.replace(Keyword::objectName, name);
    ObjectLines lines = twoLineSet(o);
    EXPECT_TRUE(lines.complete) << name;
    EXPECT_EQ(lines.nameLine.view(), name);
  }
}

// Vanguard 1 with one keyword changed to `value`, or left out without one.
OmmObject vanguardWith(Keyword keyword, std::optional<const char*> value) {
  OmmObject o;
  const OmmObject full = vanguard();
  for (std::size_t i = 0; i < keywordCount; ++i)
    if (static_cast<Keyword>(i) != keyword || value)
      o.set(static_cast<Keyword>(i), full.value(static_cast<Keyword>(i)));
  if (value) o.replace(keyword, *value);
  return o;
}

// Even a skipped object carries a name to show: the catalogue number 5 where the name is missing,
// or the part before the first line end. Limits apply to the rounded value: eccentricity
// 0.99999995 is 9999999.5 units at seven places and rounds to eight digits, which do not fit,
// while 0.99999994 above still does. In the same way 999.99995 degrees would become 1000.0000, one
// column too wide.
TEST(TwoLineSetTest, AnObjectThatCannotBeATwoLineSetIsIncomplete) {
  struct Case {
    Keyword keyword;
    std::optional<const char*> value;  // nothing: the keyword is missing
    const char* shownName;
  } cases[] = {
      {Keyword::noradCatId, "340000", "VANGUARD 1"},
      {Keyword::noradCatId, "0", "VANGUARD 1"},
      {Keyword::noradCatId, "-5", "VANGUARD 1"},
      {Keyword::noradCatId, std::nullopt, "VANGUARD 1"},
      {Keyword::objectName, std::nullopt, "5"},
      {Keyword::objectName, "TWO\nLINES", "TWO"},
      {Keyword::objectName, "CUT\r", "CUT"},
      {Keyword::epoch, "1957-12-31T00:00:00", "VANGUARD 1"},
      {Keyword::epoch, "2058-01-01T00:00:00", "VANGUARD 1"},
      {Keyword::epoch, "2020-10-13", "VANGUARD 1"},
      {Keyword::epoch, std::nullopt, "VANGUARD 1"},
      {Keyword::eccentricity, "1", "VANGUARD 1"},
      {Keyword::eccentricity, "0.99999995", "VANGUARD 1"},
      {Keyword::eccentricity, "-0.1", "VANGUARD 1"},
      {Keyword::inclination, "1000", "VANGUARD 1"},
      {Keyword::inclination, "999.99995", "VANGUARD 1"},
      {Keyword::inclination, "-1", "VANGUARD 1"},
      {Keyword::inclination, "forty", "VANGUARD 1"},
      {Keyword::raOfAscNode, "", "VANGUARD 1"},
      {Keyword::argOfPericenter, std::nullopt, "VANGUARD 1"},
      {Keyword::meanAnomaly, "1e400", "VANGUARD 1"},
      {Keyword::meanMotion, "100", "VANGUARD 1"},
      {Keyword::meanMotion, "-15", "VANGUARD 1"},
      {Keyword::meanMotionDot, "1", "VANGUARD 1"},
      {Keyword::meanMotionDot, "-0.999999995", "VANGUARD 1"},
      {Keyword::meanMotionDot, std::nullopt, "VANGUARD 1"},
      {Keyword::revAtEpoch, "-1", "VANGUARD 1"},
      {Keyword::revAtEpoch, std::nullopt, "VANGUARD 1"},
      {Keyword::elementSetNo, "-999", "VANGUARD 1"},
      {Keyword::elementSetNo, std::nullopt, "VANGUARD 1"},
  };
  for (const Case& c : cases) {
    ObjectLines lines = twoLineSet(vanguardWith(c.keyword, c.value));
    EXPECT_FALSE(lines.complete) << (c.value ? *c.value : "missing");
    EXPECT_EQ(lines.nameLine.view(), c.shownName) << (c.value ? *c.value : "missing");
  }
}

TEST(TwoLineSetTest, AValueTooLongForAnyColumnIsIncomplete) {
  for (Keyword k : {Keyword::inclination, Keyword::bstar, Keyword::meanMotionDdot}) {
    OmmObject o = vanguard();
    o.replace(k, "0." + std::string(300, '0'));
    const ObjectLines lines = twoLineSet(o);
    EXPECT_FALSE(lines.complete) << keywordName(k);
    EXPECT_EQ(skipReason(lines), "(" + std::string(keywordName(k)) + ": too long)");
  }
}

// The row that skips an object names the first keyword that is missing or
// bad, and what is wrong with it.
TEST(TwoLineSetTest, EachSkipNamesItsKeyword) {
  struct Case {
    Keyword keyword;
    std::optional<const char*> value;  // nothing: the keyword is missing
    const char* reason;
  } cases[] = {
      {Keyword::meanMotion, std::nullopt, "(no MEAN_MOTION)"},
      {Keyword::meanMotion, "  ", "(no MEAN_MOTION)"},
      {Keyword::meanMotion, "NaN", "(MEAN_MOTION: not a number)"},
      {Keyword::meanMotion, "1e999999", "(MEAN_MOTION: out of range)"},
      {Keyword::meanMotion, "Infinity", "(MEAN_MOTION: not a number)"},
      {Keyword::objectName, std::nullopt, "(no OBJECT_NAME)"},
      {Keyword::objectName, "TWO\nLINES", "(OBJECT_NAME: a line end in it)"},
      {Keyword::noradCatId, "340000", "(NORAD_CAT_ID: out of range)"},
      {Keyword::epoch, "2058-01-01T00:00:00", "(EPOCH: not a date from 1958 to 2057)"},
      {Keyword::eccentricity, "1", "(ECCENTRICITY: out of range)"},
      {Keyword::bstar, "NaN", "(BSTAR: not a number)"},
      {Keyword::bstar, "1e999999", "(BSTAR: out of range)"},
      {Keyword::bstar, "-1.5E+9", "(BSTAR: out of range)"},
      {Keyword::meanMotionDdot, "inf", "(MEAN_MOTION_DDOT: not a number)"},
      {Keyword::ephemerisType, "12", "(EPHEMERIS_TYPE: out of range)"},
      {Keyword::ephemerisType, "x", "(EPHEMERIS_TYPE: not a number)"},
  };
  for (const Case& c : cases) {
    const ObjectLines lines = twoLineSet(vanguardWith(c.keyword, c.value));
    EXPECT_FALSE(lines.complete) << c.reason;
    EXPECT_EQ(skipReason(lines), c.reason);
  }
  // Given but blank, the optional numbers take their defaults.
  OmmObject o = vanguard();
  o.replace(Keyword::bstar, "");
  o.replace(Keyword::ephemerisType, " ");
  EXPECT_TRUE(twoLineSet(o).complete);
}

}  // namespace
}  // namespace tle::omm

namespace tle::omm {
namespace {

// The keyword lookup by length and letters against the plain comparison
// with every name: each name and every name one byte away from one.
TEST(KeywordTest, EveryNameAndItsNeighboursAreLookedUpAsByComparison) {
  // The reference answer: compares the name with every keyword in turn, so it depends on neither
  // length nor chosen letters.
  auto plain = [](std::string_view name) -> std::optional<Keyword> {
    for (std::size_t i = 0; i < keywordCount; ++i)
      if (keywordName(static_cast<Keyword>(i)) == name) return static_cast<Keyword>(i);
    return std::nullopt;
  };
  for (std::size_t i = 0; i < keywordCount; ++i) {
    const std::string name(keywordName(static_cast<Keyword>(i)));
    EXPECT_EQ(keywordNamed(name), static_cast<Keyword>(i)) << name;
    // Neighbours of another length: the first or last byte dropped, and an underscore added at
    // either end.
    std::vector<std::string> near = {name.substr(1), name.substr(0, name.size() - 1), name + "_", "_" + name};
    for (std::size_t at = 0; at < name.size(); ++at)
      for (char c : {'A', 'E', 'L', 'P', '_', 'a', '0'}) {
        // Starts from the whole name each time, so that no more than one byte differs from it.
        std::string changed = name;
        changed[at] = c;
        near.push_back(changed);
      }
    // The expected answer comes from `plain` and is not simply "no keyword", because some
    // neighbours are names themselves: putting E in place of the first letter of EPOCH gives EPOCH
    // again.
    for (const std::string& n : near) EXPECT_EQ(keywordNamed(n), plain(n)) << n;
  }
  // Names shorter than a keyword, down to the empty one, must find nothing, and so must names that
  // do occur in messages but are not among the keywords.
  for (const char* other : {"", "E", "EPOC", "COMMENT", "CCSDS_OMM_VERS", "USER_DEFINED_X"})
    EXPECT_EQ(keywordNamed(other), std::nullopt) << other;
}

}  // namespace
}  // namespace tle::omm
