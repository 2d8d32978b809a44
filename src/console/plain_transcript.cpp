#include "console/plain_transcript.h"

namespace tle {

std::string transcriptRow(const Screen& screen, int row) {
  return screen.rowText(row, {.glyphs = true, .trailingBlanks = false});
}

void PlainTranscript::writeRows(const Screen& screen, int lastRow) {
  std::string text;
  for (int r = 1; r <= lastRow; ++r) {
    text += transcriptRow(screen, r);
    text += '\n';
  }
  out_.write(text);
}

void PlainTranscript::rowScrollingOff(const Screen& screen) {
  if (!finished_) writeRows(screen, 1);
}

namespace {
int lastNonBlankRow(const Screen& screen) {
  for (int r = Screen::rows; r >= 1; --r)
    if (!transcriptRow(screen, r).empty()) return r;
  return 0;
}
}  // namespace

void PlainTranscript::screenClearing(const Screen& screen) {
  if (!finished_) writeRows(screen, lastNonBlankRow(screen));
}

void PlainTranscript::finish(const Screen& screen) {
  if (finished_) return;
  finished_ = true;
  writeRows(screen, lastNonBlankRow(screen));
}

}  // namespace tle
