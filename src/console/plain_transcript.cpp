/*
 * Writes rows as text just before the screen loses them. Screen reports a scroll or a clear before
 * it changes its cells, so the rows read here are still whole. After finish() has written what is
 * left, later events write nothing.
 */
#include "console/plain_transcript.h"

namespace tle {

namespace {
// Glyphs for the bytes outside 32..126, trailing blanks removed.
constexpr RowTextForm transcriptForm{.glyphs = true, .trailingBlanks = false};
}  // namespace

std::string transcriptRow(const Screen& screen, int row) { return screen.rowText(row, transcriptForm); }

void PlainTranscript::writeRows(const Screen& screen, int lastRow) {
  std::string text;
  text.reserve(static_cast<std::size_t>(lastRow) * 64);
  for (int r = 1; r <= lastRow; ++r) {
    // A blank row appends nothing, so the LF alone keeps its place in the transcript.
    screen.appendRowText(text, r, transcriptForm);
    text += '\n';
  }
  out_.write(text);
}

void PlainTranscript::rowScrollingOff(const Screen& screen) {
  if (!finished_) writeRows(screen, 1);
}

namespace {
// Returns 0 for a blank screen, and writeRows then adds no line. The glyph setting must match
// transcriptForm, so that byte 0 counts as blank in both.
int lastNonBlankRow(const Screen& screen) {
  for (int r = Screen::rows; r >= 1; --r)
    if (screen.lastShownColumn(r, transcriptForm.glyphs) > 0) return r;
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
