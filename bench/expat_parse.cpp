// Expat's own parse of a document, the floor of the XML reader: the file
// read in 16 KiB chunks (as the converter reads it) and handed to a parser
// with no handlers. Prints nothing; status 1 when the document is not well
// formed.
//
//   expat_parse FILE
#include <expat.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: expat_parse FILE\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (!file) return 2;
  XML_Parser parser = XML_ParserCreate(nullptr);
  std::vector<char> chunk(16384);
  int status = 0;
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
    const bool last = got == 0;
    if (XML_Parse(parser, chunk.data(), static_cast<int>(got), last) == XML_STATUS_ERROR) {
      status = 1;
      break;
    }
    if (last) break;
  }
  XML_ParserFree(parser);
  std::fclose(file);
  return status;
}
