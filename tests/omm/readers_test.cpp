// The choice of reader by the first bytes, and the four readers over real
// files: objects in order, what each form passes over, and damaged
// documents, which raise after handing over the objects before the damage.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "files/file_table.h"
#include "omm/document_form.h"
#include "omm/omm_reader.h"
#include "omm/tle_lines.h"
#include "support/temp_dir.h"
#include "trap/error_trap.h"

namespace tle::omm {
namespace {

using tle::testing::TempDir;

TEST(DocumentFormTest, TheFirstBytesChooseTheReader) {
  const std::pair<const char*, DocumentForm> cases[] = {
      {"<?xml version=\"1.0\"?><ndm>", DocumentForm::xml},
      {"\xEF\xBB\xBF\r\n  <ndm>", DocumentForm::xml},
      {"<omm id=\"CCSDS_OMM_VERS\">", DocumentForm::xml},
      {"<!-- elements -->", DocumentForm::xml},
      {"[{\"OBJECT_NAME\":\"X\"}]", DocumentForm::json},
      {"[\n  {", DocumentForm::json},
      {"[]", DocumentForm::json},
      {"{\"OBJECT_NAME\":", DocumentForm::json},
      {"CCSDS_OMM_VERS = 2.0\r\n", DocumentForm::kvn},
      {"\n\nCCSDS_OMM_VERS\t=3.0", DocumentForm::kvn},
      {"OBJECT_NAME,OBJECT_ID,EPOCH,MEAN_MOTION", DocumentForm::csv},
      {"\"NORAD_CAT_ID\",\"EPOCH\"\r\n1,2", DocumentForm::csv},
      {"CCSDS_OMM_VERS,COMMENT,CREATION_DATE,OBJECT_NAME,", DocumentForm::csv},
      // Two-line sets, whatever their first line.
      {"ISS (ZARYA)\r\n1 25544U", DocumentForm::twoLineSets},
      {"1 25544U 98067A", DocumentForm::twoLineSets},
      {"[ISS]\r\n1 25544U", DocumentForm::twoLineSets},
      {"{ZARYA}\r\n1 25544U", DocumentForm::twoLineSets},
      {"<ISS>\r\n1 25544U", DocumentForm::twoLineSets},
      {"SL-16 R/B, DEB\r\n", DocumentForm::twoLineSets},
      {"EPOCH\r\n1 25544U", DocumentForm::twoLineSets},
      {"FOO,BAR\r\n", DocumentForm::twoLineSets},
      {"OBJECT_NAME,lower\r\n", DocumentForm::twoLineSets},
      {"CCSDS_OMM_VERS 2.0", DocumentForm::twoLineSets},
      {"", DocumentForm::twoLineSets},
      // More marks than one: the form is judged after them.
      {"\xEF\xBB\xBF\xEF\xBB\xBF[{", DocumentForm::json},
      {"\xEF\xBB\xBF \xEF\xBB\xBF"
       "CCSDS_OMM_VERS = 2.0",
       DocumentForm::kvn},
      {"\xEF\xBB\xBF\xEF\xBB\xBFOBJECT_NAME,NORAD_CAT_ID\r\n", DocumentForm::csv},
      // A header whose line goes on beyond the block: its keywords may come later.
      {"X1,X2,X3,X4,X5,X6,X7,X8,X9,X10,X11,X12,X13,X14,X15,X16,X17,X18,X19,X20,X21,X22,X23,X24,X25,X26,X27,X28,X29",
       DocumentForm::csv},
      // Ended in the block without a keyword: no header.
      {"X1,X2,X3\r\n", DocumentForm::twoLineSets},
      {"X1\r\n", DocumentForm::twoLineSets},
  };
  for (const auto& [bytes, form] : cases) EXPECT_EQ(documentForm(bytes), form) << bytes;
}

// The names are added while the reading runs, so the objects handed over before a raise can still
// be checked after it.
struct Read {
  std::vector<std::string> names;  // "+" name for a complete object, "-" name for a skipped one
  int raised = 0;
  bool message = false;
};

// Writes the bytes to a real file and reads it on slot 1. The sink answers false once `stopAfter`
// objects have come; the default of -1 never equals a count, so the reading runs to the end.
Read readFile(const std::string& bytes, int stopAfter = -1) {
  TempDir dir;
  FileTable files;
  Read read;
  try {
    files.openFile(1, dir.write("source", bytes), "I");
    // Assigned only when the call returns. After a raise `message` keeps its false, which is why
    // the damaged documents are not checked for it.
    read.message = readElementMessages(files, 1, [&](const ObjectLines& o) {
      read.names.push_back((o.complete ? "+" : "-") + o.nameLine.str());
      return static_cast<int>(read.names.size()) != stopAfter;
    });
  } catch (const RaisedError& e) {
    read.raised = e.code;
  }
  // Outside the try block, so the file is closed after a raise as well as after a normal end.
  files.closeAllFiles();
  return read;
}

// The columns a complete object needs, plus EXTRA. BSTAR, OBJECT_ID and the other optional
// keywords are left out, and the rows are still expected to give complete objects.
constexpr const char* csvHeader =
    "OBJECT_NAME,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,ARG_OF_PERICENTER,MEAN_ANOMALY,"
    "NORAD_CAT_ID,ELEMENT_SET_NO,REV_AT_EPOCH,MEAN_MOTION_DOT,EXTRA\r\n";
// Thirteen fields in the order of csvHeader; a change to one needs the same change to the other.
// The name goes in as it is, so a name with commas or quotes must come already quoted.
std::string csvRow(const std::string& name, const std::string& id = "5") {
  return name + ",2020-10-13T04:52:48.472320,10.84869164,.1845686,34.2443,225.5254,162.2516,205.2356," + id +
         ",999,21814,-1.6E-7,x\r\n";
}

// Mixes lines with and without a unit in brackets, and adds a comment and a user-defined line that
// the reader has to pass over. The next object's CCSDS_OMM_VERS line follows the blank line at the
// end.
std::string kvnObject(const std::string& name, const std::string& id = "5") {
  return "CCSDS_OMM_VERS = 2.0\nCOMMENT made by hand\nOBJECT_NAME = " + name +
         "\nEPOCH = 2020-10-13T04:52:48.472320\nMEAN_MOTION = 10.84869164 [rev/day]\nECCENTRICITY = .1845686\n"
         "INCLINATION = 34.2443 [deg]\nRA_OF_ASC_NODE = 225.5254\nARG_OF_PERICENTER = 162.2516\n"
         "MEAN_ANOMALY = 205.2356\nNORAD_CAT_ID = " +
         id +
         "\nELEMENT_SET_NO = 999\nREV_AT_EPOCH = 21814\n"
         "MEAN_MOTION_DOT = -1.6E-7 [rev/day**2]\nUSER_DEFINED_X = 1\n\n";
}

// The name is placed as raw XML, so the caller writes "&" as an entity. One element carries a
// units attribute, and USER is an element the object does not need.
std::string xmlObject(const std::string& name, const std::string& id = "5") {
  return "<omm><body><segment><metadata><OBJECT_NAME>" + name +
         "</OBJECT_NAME></metadata><data><meanElements><EPOCH>2020-10-13T04:52:48.472320</EPOCH>"
         "<MEAN_MOTION>10.84869164</MEAN_MOTION><ECCENTRICITY>.1845686</ECCENTRICITY>"
         "<INCLINATION units=\"deg\">34.2443</INCLINATION><RA_OF_ASC_NODE>225.5254</RA_OF_ASC_NODE>"
         "<ARG_OF_PERICENTER>162.2516</ARG_OF_PERICENTER><MEAN_ANOMALY>205.2356</MEAN_ANOMALY></meanElements>"
         "<tleParameters><NORAD_CAT_ID>" +
         id +
         "</NORAD_CAT_ID><ELEMENT_SET_NO>999</ELEMENT_SET_NO>"
         "<REV_AT_EPOCH>21814</REV_AT_EPOCH><MEAN_MOTION_DOT>-1.6E-7</MEAN_MOTION_DOT><USER>1</USER>"
         "</tleParameters></data></segment></body></omm>\n";
}

// Numbers come bare, quoted and with an exponent (2.052356e2 is 205.2356). The NORAD_CAT_ID nested
// in EXTRA must not replace the outer one: taken as the object's own, its 1 would make the object
// numbered 340000 complete.
std::string jsonObject(const std::string& name, const std::string& id = "5") {
  return "{\"OBJECT_NAME\":\"" + name +
         "\",\"EPOCH\":\"2020-10-13T04:52:48.472320\",\"MEAN_MOTION\":10.84869164,\"ECCENTRICITY\":\".1845686\","
         "\"INCLINATION\":34.2443,\"RA_OF_ASC_NODE\":225.5254,\"ARG_OF_PERICENTER\":162.2516,"
         "\"MEAN_ANOMALY\":2.052356e2,\"NORAD_CAT_ID\":" +
         id +
         ",\"ELEMENT_SET_NO\":999,\"REV_AT_EPOCH\":21814,"
         "\"MEAN_MOTION_DOT\":-1.6E-7,\"EXTRA\":{\"NORAD_CAT_ID\":1,\"list\":[1,{\"a\":null}]},\"DECAYED\":false}";
}

// An empty `whole` or `damaged` means the form has no such case, and the tests pass over it.
// `code` is what `damaged` raises; `whole` is expected to raise nothing.
struct FormCase {
  const char* form;
  std::string whole;    // three objects, the second one skipped (catalogue number 340000)
  std::string damaged;  // two objects, then damage
  int code;
};

// Searches from the start after each cut. Every pass removes one CR, so the loop ends when no CR
// LF pair is left.
std::string withLf(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

// Every element of an XML document with the namespace prefix "ndm:".
std::string prefixed(const std::string& xml) {
  std::string out;
  for (std::size_t i = 0; i < xml.size(); ++i) {
    out += xml[i];
    if (xml[i] != '<' || i + 1 == xml.size()) continue;
    // Copies the slash of a closing tag first, so the prefix lands after it: "</omm>" becomes
    // "</ndm:omm>".
    if (xml[i + 1] == '/') out += xml[++i];
    // Only a letter starts an element name here, which leaves "<?xml" alone. The cast keeps a byte
    // above 127 from reaching isalpha as a negative number.
    if (std::isalpha(static_cast<unsigned char>(xml[i + 1]))) out += "ndm:";
  }
  return out;
}

// Code 62 goes with a document that stops too early, 5 with one whose bytes are there but break
// the form, such as a short row or a wrong closing tag. Tests pick cases 0, 3, 4 and 6 by
// position, so a new case belongs at the end.
std::vector<FormCase> formCases() {
  return {
      {"csv", std::string(csvHeader) + csvRow("A") + csvRow("\"B, \"\"QUOTED\"\"\"", "340000") + csvRow("C") + "\r\n",
       std::string(csvHeader) + csvRow("A") + csvRow("B") + "C,1,2\r\n", 5},
      {"csv cut in a quote", "", std::string(csvHeader) + csvRow("A") + csvRow("B") + "\"C,", 62},
      {"csv with LF", withLf(std::string(csvHeader) + csvRow("A") + csvRow("B", "340000") + csvRow("C")), "", 0},
      {"kvn", kvnObject("A") + kvnObject("B [X]", "340000") + kvnObject("C") + "\r\n",
       kvnObject("A") + kvnObject("B") + "CCSDS_OMM_VERS = 2.0\nOBJECT_NAME C\n", 5},
      {"xml",
       "<?xml version=\"1.0\"?>\n<ndm>" + xmlObject("A") + xmlObject("B &amp; C", "340000") + xmlObject("C") +
           "</ndm>\r\n",
       "<?xml version=\"1.0\"?>\n<ndm>" + xmlObject("A") + xmlObject("B") + "<omm><OBJECT_NAME>C</OBJECT", 62},
      {"xml syntax", "", "<ndm>" + xmlObject("A") + xmlObject("B") + "<omm></mmo></ndm>", 5},
      {"json", "[" + jsonObject("A") + ",\n" + jsonObject("B \\\"Q\\\"", "340000") + "," + jsonObject("C") + "]\r\n",
       "[" + jsonObject("A") + "," + jsonObject("B") + ",{\"OBJECT_NAME\":\"C\",", 62},
      {"json syntax", "", "[" + jsonObject("A") + "," + jsonObject("B") + ",{\"OBJECT_NAME\" \"C\"}]", 5},
      {"xml with a namespace prefix",
       "<?xml version=\"1.0\"?>\n" +
           prefixed("<ndm xmlns:ndm=\"urn:ccsds:recommendation:navigation:schema:ndmxml\">" + xmlObject("A") +
                    xmlObject("B &amp; C", "340000") + xmlObject("C") + "</ndm>") +
           "\r\n",
       "<?xml version=\"1.0\"?>\n" +
           prefixed("<ndm>" + xmlObject("A") + xmlObject("B") + "<omm><OBJECT_NAME>C</OBJECT"),
       62},
  };
}

TEST(ElementReadersTest, EveryFormHandsOverItsObjectsInOrder) {
  for (const FormCase& c : formCases()) {
    if (c.whole.empty()) continue;
    Read read = readFile(c.whole);
    EXPECT_TRUE(read.message) << c.form;
    EXPECT_EQ(read.raised, 0) << c.form;
    // Must stop the test on a wrong count, because the lines below index three names.
    ASSERT_EQ(read.names.size(), 3u) << c.form;
    EXPECT_EQ(read.names[0], "+A") << c.form;
    EXPECT_EQ(read.names[1][0], '-') << c.form;
    EXPECT_EQ(read.names[2], "+C") << c.form;
  }
  // The skipped object's name is compared after decoding: doubled quotes, entities and backslashes
  // are resolved, and brackets in a KVN name are not taken for a unit.
  EXPECT_EQ(readFile(formCases()[0].whole).names[1], "-B, \"QUOTED\"");
  EXPECT_EQ(readFile(formCases()[3].whole).names[1], "-B [X]");
  EXPECT_EQ(readFile(formCases()[4].whole).names[1], "-B & C");
  EXPECT_EQ(readFile(formCases()[6].whole).names[1], "-B \"Q\"");
}

TEST(ElementReadersTest, ADamagedDocumentRaisesAfterTheObjectsBeforeIt) {
  for (const FormCase& c : formCases()) {
    if (c.damaged.empty()) continue;
    Read read = readFile(c.damaged);
    EXPECT_EQ(read.raised, c.code) << c.form;
    EXPECT_EQ(read.names, (std::vector<std::string>{"+A", "+B"})) << c.form;
  }
}

// Stopping is a normal end: one object is handed over and no code is raised, though two more
// follow.
TEST(ElementReadersTest, TheSinkCanStopTheReading) {
  for (const FormCase& c : formCases()) {
    if (c.whole.empty()) continue;
    Read read = readFile(c.whole, 1);
    EXPECT_EQ(read.names.size(), 1u) << c.form;
    EXPECT_EQ(read.raised, 0) << c.form;
  }
}

TEST(ElementReadersTest, ADocumentWithoutObjectsHandsOverNone) {
  for (const char* bytes : {"[]\r\n", "<ndm></ndm>\r\n", "OBJECT_NAME,NORAD_CAT_ID\r\n\r\n", "{}"}) {
    Read read = readFile(bytes);
    EXPECT_TRUE(read.message) << bytes;
    EXPECT_EQ(read.raised, 0) << bytes;
    // "{}" is one object with nothing in it, so it is handed over as a skipped one. The
    // std::string makes this a comparison of text, not of pointers.
    EXPECT_EQ(read.names.size(), bytes == std::string("{}") ? 1u : 0u) << bytes;
  }
  for (const char* bytes : {"[\n{", "<ndm>", "<?xml version=\"1.0\"?>"}) EXPECT_EQ(readFile(bytes).raised, 62) << bytes;
}

// A second byte-order mark (a file saved twice with one, or the first of a
// message appended to another) costs no object: in front of a CSV header's
// name or a KVN keyword it is no part of the name; in JSON it is a byte no
// document may hold there.
TEST(ElementReadersTest, AFurtherByteOrderMarkCostsNoObject) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::vector<std::string> threeNames = {"+A", "-B", "+C"};
  const std::string csv = std::string(csvHeader) + csvRow("A") + csvRow("B", "340000") + csvRow("C");
  EXPECT_EQ(readFile(mark + csv).names, threeNames);
  EXPECT_EQ(readFile(mark + mark + csv).names, threeNames);
  const std::string kvn = kvnObject("A") + kvnObject("B", "340000") + kvnObject("C");
  EXPECT_EQ(readFile(mark + kvn).names, threeNames);
  EXPECT_EQ(readFile(mark + mark + kvn).names, threeNames);
  // Two messages in one file, the second with its mark.
  EXPECT_EQ(readFile(kvn + mark + kvnObject("D")).names, (std::vector<std::string>{"+A", "-B", "+C", "+D"}));
  // A value's mark is the value's bytes.
  EXPECT_EQ(readFile(std::string(csvHeader) + csvRow(mark + "A")).names, (std::vector<std::string>{"+" + mark + "A"}));
  EXPECT_EQ(readFile(mark + mark + "[" + jsonObject("A") + "]").raised, 5);
}

// The keyword columns of a CSV header are found wherever they stand: after
// five thousand columns of other names, the header is still one.
TEST(ElementReadersTest, ACsvHeaderIsFoundByItsKeywordsWhereverTheyStand) {
  std::string before, values;
  for (int i = 0; i < 5000; ++i) {
    before += "UNKNOWN_" + std::to_string(i) + ",";
    values += "v,";
  }
  const std::string header(csvHeader);
  std::string document = before + header;
  for (const char* name : {"A", "B", "C"}) document += values + csvRow(name);
  ASSERT_EQ(documentForm(std::string_view(document).substr(0, 128)), DocumentForm::csv);
  EXPECT_EQ(readFile(document).names, (std::vector<std::string>{"+A", "+B", "+C"}));
}

// The byte 0x1A ends the data, so what follows the closed array is not read as damage.
TEST(ElementReadersTest, TheDataEndsAtTheEndMark) {
  Read read = readFile("[" + jsonObject("A") + "]\x1a" + "garbage");
  EXPECT_EQ(read.raised, 0);
  EXPECT_EQ(read.names, std::vector<std::string>{"+A"});
}

// The JSON tokenizer: escapes and surrogate pairs become UTF-8, numbers
// pass as their text whatever their range, and what JSON forbids is not
// well formed.
TEST(ElementReadersTest, JsonStringsNumbersAndTheirFaults) {
  auto named = [](const std::string& nameText) { return readFile("[" + jsonObject(nameText) + "]"); };
  EXPECT_EQ(named("A\\u0042\\/C").names, std::vector<std::string>{"+AB/C"});
  EXPECT_EQ(named("\\u00e9\\ud83d\\ude80").names, std::vector<std::string>{"+\xC3\xA9\xF0\x9F\x9A\x80"});
  struct Case {
    std::string document;
    int raised;
  } cases[] = {
      {"[" + jsonObject("\\ud83d") + "]", 5},  // a high surrogate alone
      {"[" + jsonObject("\\ude80") + "]", 5},  // a low surrogate alone
      {"[" + jsonObject("\\x") + "]", 5},      // no such escape
      {"[" + jsonObject("TAB\tIN") + "]", 5},  // a control character
      {"[" + jsonObject("A") + "] x", 5},      // more after the document
      {"[" + jsonObject("A", "05") + "]", 5},  // a leading zero
      {"[" + jsonObject("A", "5.") + "]", 5},  // no digit after the point
      {"[" + jsonObject("A", "-") + "]", 5},   // a sign alone
      {"[" + jsonObject("A", "5e") + "]", 5},  // no exponent digit
      {"[" + jsonObject("A") + ",]", 5},       // a value due
      {"[{\"A\":1,}]", 5},                     // a key due
      {"[{\"A\" :tru}]", 5},                   // not a literal
      {"[{\"A\":[1}]", 5},                     // the wrong close
      {"[" + jsonObject("A") + ",{\"OBJECT_NAME\":\"B", 62},
  };
  for (const Case& c : cases) {
    const Read read = readFile(c.document);
    EXPECT_EQ(read.raised, c.raised) << c.document.substr(0, 60);
  }
  // A number beyond every range, a nesting of 64 levels, an ignored string
  // far longer than any value: the document goes on.
  const Read huge = readFile("[" + jsonObject("A", "1e999999") + "," + jsonObject("B") + "]");
  EXPECT_EQ(huge.names, (std::vector<std::string>{"-A", "+B"}));
  const std::string deep = std::string(62, '[') + std::string(62, ']');
  EXPECT_EQ(readFile("[" + jsonObject("A") + ",{\"X\":" + deep + "}]").raised, 0);
  EXPECT_EQ(readFile("[" + jsonObject("A") + ",{\"X\":[" + deep + "]}]").raised, 5);
  const Read longString =
      readFile("[{\"NOTE\":\"" + std::string(100000, 'x') + "\"," + jsonObject("A").substr(1) + "]");
  EXPECT_EQ(longString.names, std::vector<std::string>{"+A"});
}

// XML markup tokens are held short: a long comment or instruction passes,
// cut; a long tag ends the file; what a cut comment hides is still checked.
TEST(ElementReadersTest, XmlMarkupIsHeldShort) {
  const std::string start = "<?xml version=\"1.0\"?>\n<ndm>" + xmlObject("A");
  const std::string end = xmlObject("B") + "</ndm>\n";
  struct Case {
    std::string middle;
    int raised;
    std::size_t names;
  } cases[] = {
      {"<!--" + std::string(100000, 'c') + "-->", 0, 2},
      {"<!--" + std::string(100000, 'c') + "\xC3\xA9-x-->", 0, 2},
      {"<?note " + std::string(100000, 'p') + "?>", 0, 2},
      {"<![CDATA[" + std::string(100000, 'd') + "]]>", 0, 2},
      {"<!--" + std::string(100000, 'c') + "--x-->", 5, 1},  // "--" inside a comment
      {"<!--" + std::string(100000, 'c') + "\x01-->", 5, 1},
      {"<note text=\"" + std::string(100000, 'a') + "\"/>", 5, 1},
      {"<" + std::string(100000, 'n') + "/>", 5, 1},
      {"&" + std::string(100000, 'e') + ";", 5, 1},
      {std::string(64, 'x') + "<x>" + "</x>", 0, 2},
  };
  for (const Case& c : cases) {
    const Read read = readFile(start + c.middle + end);
    EXPECT_EQ(read.raised, c.raised) << c.middle.substr(0, 20);
    EXPECT_EQ(read.names.size(), c.names) << c.middle.substr(0, 20);
  }
  // "ndm" and 63 levels inside it are 64 levels; one more ends the file.
  auto nested = [](int levels) {
    std::string open, close;
    for (int i = 0; i < levels; ++i) open += "<n>", close += "</n>";
    return open + close;
  };
  EXPECT_EQ(readFile(start + nested(63) + end).raised, 0);
  const Read tooDeep = readFile(start + nested(64) + end);
  EXPECT_EQ(tooDeep.raised, 5);
  EXPECT_EQ(tooDeep.names, std::vector<std::string>{"+A"});
}

// Each segment of an XML "omm" is an object of its own: two segments give
// two blocks, and a second segment without some keywords is incomplete,
// never completed by the first one's.
TEST(ElementReadersTest, EachXmlSegmentIsAnObject) {
  auto segments = [](const std::string& object) {
    const std::size_t from = object.find("<segment>");
    const std::size_t to = object.find("</segment>") + 10;
    return object.substr(from, to - from);
  };
  const std::string a = segments(xmlObject("A"));
  const std::string b = segments(xmlObject("B"));
  const std::string partial = "<segment><metadata><OBJECT_NAME>P</OBJECT_NAME></metadata></segment>";
  const std::string start = "<?xml version=\"1.0\"?>\n<ndm>";
  EXPECT_EQ(readFile(start + "<omm><body>" + a + b + "</body></omm>" + xmlObject("C") + "</ndm>").names,
            (std::vector<std::string>{"+A", "+B", "+C"}));
  EXPECT_EQ(readFile(start + "<omm><body>" + a + partial + "</body></omm></ndm>").names,
            (std::vector<std::string>{"+A", "-P"}));
  EXPECT_EQ(readFile(start + "<omm><body>" + a + b + "</body></omm></ndm>", 1).names, std::vector<std::string>{"+A"});
}

// Long comments and instructions in every place of a document, of text
// that puts characters of one to four bytes and closing marks across the
// point where the cut starts: always read whole, the objects around them
// handed over.
TEST(ElementReadersTest, LongCommentsAndInstructionsAreCutAnywhere) {
  const std::string object = xmlObject("A");
  for (const char* unit : {"c", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E", "a-", "b?"}) {
    for (std::size_t extra = 0; extra < 6; ++extra) {
      std::string text;
      while (text.size() < 70000 + extra) text += unit;
      const std::string comment = "<!--" + text + "x-->";
      const std::string instruction = "<?note " + text + "?>";
      for (const std::string& markup : {comment, instruction}) {
        for (int place = 0; place < 3; ++place) {
          std::string doc = "<?xml version=\"1.0\"?>\n";
          if (place == 0) doc += markup;
          doc += "<ndm>" + object + (place == 1 ? markup : "") + object + "</ndm>";
          if (place == 2) doc += markup;
          const Read read = readFile(doc);
          EXPECT_EQ(read.raised, 0) << unit << " " << extra << " place " << place << " " << markup.substr(0, 4);
          EXPECT_EQ(read.names.size(), 2u) << unit << " " << extra << " place " << place;
        }
      }
    }
  }
}

// The members a JSON object holds in the common way are read in one step;
// the same members with an escape in every key take the bytes' states.
// Both give the same lines, for the catalogue sample with numbers and with
// strings, and whatever the chunks cut.
TEST(ElementReadersTest, JsonMembersReadInOneStepGiveWhatTheirBytesGive) {
  auto lines = [](const std::string& bytes) {
    TempDir dir;
    FileTable files;
    std::vector<std::string> out;
    files.openFile(1, dir.write("source", bytes), "I");
    readElementMessages(files, 1, [&](ObjectLines&& o) {
      out.push_back(o.nameLine.str() + "|" + o.line1.str() + "|" + o.line2.str() + "|" + skipReason(o));
      return true;
    });
    files.closeAllFiles();
    return out;
  };
  for (const char* name : {"catalogue-sample.json", "catalogue-sample-strings.json"}) {
    const std::string plain = tle::testing::readAll(std::string(TLE_FIXTURES) + "/omm/" + name);
    std::string escaped;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      // "KEY": becomes "\u00hhEY":, the first letter as an escape.
      if (plain[i] == '"' && i + 1 < plain.size() && plain[i + 1] >= 'A' && plain[i + 1] <= 'Z' &&
          plain.find("\":", i + 1) < plain.find('"', i + 1) + 1) {
        static const char hex[] = "0123456789ABCDEF";
        const auto c = static_cast<unsigned char>(plain[i + 1]);
        escaped += "\"\\u00";
        escaped += hex[c >> 4];
        escaped += hex[c & 15];
        ++i;
        continue;
      }
      escaped += plain[i];
    }
    ASSERT_NE(escaped, plain);
    const std::vector<std::string> fast = lines(plain);
    EXPECT_EQ(fast.size(), 490u) << name;
    EXPECT_EQ(fast, lines(escaped)) << name;
  }
}

}  // namespace
}  // namespace tle::omm
