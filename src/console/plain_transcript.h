// The screen as plain text, for a standard output that is a pipe, a file
// or a dumb terminal: no escape sequences, no control bytes.
//
// Each row goes out as one line ended by LF, with its trailing blanks
// removed, at the moment it leaves the screen: when it scrolls off the top
// of the window, or when a clear blanks the screen (rows 1 to the last
// non-blank one). At the end, finish() writes the final screen from row 1
// to its last non-blank row. Colours are not shown. A cell's byte from 32
// to 126 is written as it is; every other byte as its code page 437 glyph
// in UTF-8 (ESC shows as "←"), so the transcript holds no control bytes.
//
//   banner on row 2, prompt and typed "sat.txt" on row 4, nothing else ->
//     "\nConversion 2 line ...\n\n Name of the 2 line element file  ? sat.txt\n"
#pragma once

#include <string>

#include "console/display.h"

namespace tle {

class PlainTranscript : public Display {
 public:
  explicit PlainTranscript(OutputSink& out) : out_(out) {}

  void rowScrollingOff(const Screen& screen) override;
  void screenClearing(const Screen& screen) override;
  void finish(const Screen& screen) override;

 private:
  void writeRows(const Screen& screen, int lastRow);

  OutputSink& out_;
  bool finished_ = false;
};

// The text of one row as the transcript writes it: glyphs for the bytes
// outside 32..126, trailing blanks removed, no line end.
std::string transcriptRow(const Screen& screen, int row);

}  // namespace tle
