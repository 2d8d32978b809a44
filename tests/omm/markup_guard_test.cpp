// The XML reader's guard: what of a document expat is given, and where the
// document ends, counted in the document's own bytes; the same whatever
// the chunks the document arrives in.
#include "omm/markup_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "omm/readers.h"

namespace tle::omm {
namespace {

struct Guarded {
  std::string bytes;
  std::string damage;
};

// The document passed in chunks of `size` bytes.
Guarded guardInChunks(const std::string& document, std::size_t size) {
  MarkupGuard guard;
  Guarded g;
  for (std::size_t at = 0; at < document.size() && g.damage.empty(); at += size) {
    const MarkupGuard::Passed p = guard.pass(std::string_view(document).substr(at, size));
    g.bytes += p.bytes;
    g.damage = p.damage;
  }
  return g;
}

const std::string big(70000, 'c');
const std::size_t kept = maxMarkup - 4;  // of a comment's text, after "<!--"

TEST(MarkupGuardTest, WhatExpatIsGiven) {
  struct Case {
    const char* label;
    std::string document;
    std::string bytes;  // what expat is given
    std::string_view damage;
  } cases[] = {
      {"markup of every kind, short",
       "<?xml version=\"1.0\"?><!DOCTYPE ndm [<!ENTITY e \"x>\">]><a b='>'>&e;<![CDATA[<x>]]></a>",
       "<?xml version=\"1.0\"?><!DOCTYPE ndm [<!ENTITY e \"x>\">]><a b='>'>&e;<![CDATA[<x>]]></a>",
       {}},
      {"a long comment", "<a><!--" + big + "--></a>", "<a><!--" + std::string(kept, 'c') + " --></a>", {}},
      {"a long instruction", "<a><?pi " + big + "?></a>", "<a><?pi " + std::string(kept - 1, 'c') + " ?></a>", {}},
      {"a comment cut inside its end",
       "<!--" + std::string(kept - 1, 'c') + "-->",
       "<!--" + std::string(kept - 1, 'c') + "- -->",
       {}},
      {"a comment whose cut starts on a dash",
       "<!--" + std::string(kept, 'c') + "-x-->",
       "<!--" + std::string(kept, 'c') + " -->",
       {}},
      {"'--' in the part left out", "<!--" + big + "--x-->", "<!--" + std::string(kept, 'c'), damage::syntax},
      {"'--' across the cut", "<!--" + std::string(kept - 1, 'c') + "--x-->", "<!--" + std::string(kept - 1, 'c') + "-",
       damage::syntax},
      {"a control byte in the part left out", "<!--" + big + "\x01-->", "<!--" + std::string(kept, 'c'),
       damage::syntax},
      {"a cut two-byte character is kept whole",
       "<!--" + std::string(kept - 1, 'c') + "\xC3\xA9" + big + "-->",
       "<!--" + std::string(kept - 1, 'c') + "\xC3\xA9 -->",
       {}},
      {"a long CDATA section passes whole", "<a><![CDATA[" + big + "]]></a>", "<a><![CDATA[" + big + "]]></a>", {}},
      {"long character data passes whole", "<a>" + big + "</a>", "<a>" + big + "</a>", {}},
      {"a long tag", "<a><" + big + "/>", "<a><" + std::string(maxMarkup - 1, 'c'), damage::tokenTooLong},
      {"a long attribute value", "<a><b v=\"" + big + "\"/>", "<a><b v=\"" + std::string(maxMarkup - 6, 'c'),
       damage::tokenTooLong},
      {"a long end tag", "<a></" + big + ">", "<a></" + std::string(maxMarkup - 2, 'c'), damage::tokenTooLong},
      {"a long reference", "<a>&" + big + ";</a>", "<a>&" + std::string(maxMarkup - 1, 'c'), damage::tokenTooLong},
      {"a long document type", "<!DOCTYPE a [<!-- ' -->" + big + "]><a/>",
       "<!DOCTYPE a [<!-- ' -->" + std::string(maxMarkup - 23, 'c'), damage::tokenTooLong},
      {"a tag of exactly the bound",
       "<" + std::string(maxMarkup - 2, 'n') + ">",
       "<" + std::string(maxMarkup - 2, 'n') + ">",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Guarded whole = guardInChunks(c.document, c.document.size());
    EXPECT_TRUE(whole.bytes == c.bytes) << whole.bytes.size() << " bytes against " << c.bytes.size();
    EXPECT_EQ(whole.damage, c.damage);
    // The chunks the document comes in change nothing.
    for (std::size_t size : {std::size_t{1}, std::size_t{3}, std::size_t{4096}, std::size_t{16384}}) {
      const Guarded chunked = guardInChunks(c.document, size);
      EXPECT_TRUE(chunked.bytes == whole.bytes) << "chunks of " << size;
      EXPECT_EQ(chunked.damage, whole.damage) << "chunks of " << size;
    }
  }
}

// Quotes and brackets where they are plain text do not hide the end of a
// tag or a declaration, and a tag's ">" inside quotes does not end it.
TEST(MarkupGuardTest, TokensEndWhereTheirMarkupEnds) {
  const std::string after = "<b>" + big + "</b>";  // long text after the token: never cut
  const std::vector<std::string> heads = {
      "<a title=\"it's > 3\" other='\"'>",
      "<!DOCTYPE a [<!-- it's ] -->\n<?pi ' ] ?>\n<!ATTLIST a v CDATA \"]>\">]>",
      "<!DOCTYPE a SYSTEM \"a>b.dtd\">",
      "<a>&amp;",
  };
  for (const std::string& head : heads) {
    const Guarded g = guardInChunks(head + after, 5);
    EXPECT_EQ(g.damage, "") << head;
    EXPECT_EQ(g.bytes.size(), head.size() + after.size()) << head;
  }
}

// The sixteen-byte scan finds what the byte-by-byte one finds: the first
// stop from every start, wherever the stops stand in the pieces.
TEST(MarkupGuardTest, TheWideScanFindsTheFirstStopAsTheOneByOne) {
  std::string bytes(100, 'x');
  for (int at : {0, 5, 15, 16, 17, 31, 47, 64, 99}) bytes[static_cast<std::size_t>(at)] = "<&>\"'"[at % 5];
  for (const Stops& stops : {Stops{'<', '&', '&'}, Stops{'>', '"', '\''}, Stops{'>', '>', '>'}}) {
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
      const std::string_view view(bytes.data(), length);
      for (std::size_t from = 0; from <= length; ++from) {
        ASSERT_EQ(findStopBy16(view, from, stops), findStopOneByOne(view, from, stops)) << length << " " << from;
      }
    }
  }
}

}  // namespace
}  // namespace tle::omm
