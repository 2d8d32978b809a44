#include "conversion/block_writer.h"

#include "files/file_table.h"
#include "textnum/number_text.h"
#include "trap/error_trap.h"

namespace tle {

namespace {

void writeLines(FileTable& files, int fileNumber, PictureFormatter& pictures, const Text& satelliteName,
                const ElementFields& f, BlockSum& sum) {
  auto text = [&](std::string_view t) { files.writeText(fileNumber, t); };
  auto blanks = [&](int n) { files.writeSpaces(fileNumber, n); };
  auto end = [&] { files.writeLineEnd(fileNumber); };
  auto picture = [&](std::string_view p, Extended value) {
    pictures.setPicture(p);
    text(pictures.formatPictureNumberInPlace(value));
  };

  text("Satellite: "), text(satelliteName), end();
  text("Catalog number: "), text(f.catalogText), end();
  text("Epoch time:"), blanks(6), picture("######.########", f.epoch), end();
  text("Element set:"), blanks(4), files.printNumberToFile(fileNumber, f.elementSet), end();
  text("Inclination:"), blanks(4), picture("#####.####", f.inclination), text(" deg"), end();
  text("RA of node:"), blanks(5), picture("#####.####", f.node), text(" deg"), end();
  text("Eccentricity: "), picture("####.#######", f.eccentricity), end();
  text("Arg of perigee: "), picture("#####.####", f.perigee), text(" deg"), end();
  text("Mean anomaly:   "), picture("#####.####", f.anomaly), text(" deg"), end();
  text("Mean motion:"), picture("#####.########", f.motion), text(" rev/day"), end();

  const Text decayRate = decayRateText(f.decay);
  text("Decay rate:"), blanks(15 - decayRate.length());
  pictures.setPicture("&");
  text(pictures.formatPictureText(decayRate)), text(" rev/day^2"), end();

  sum.addConstant(2);
  text("Epoch rev:"), blanks(11), picture("#####", f.revolution), end();

  for (const Text* t : {&f.catalogText, &f.epochText, &f.elementSetText, &f.inclinationText, &f.nodeText}) {
    sum.addText(*t);
  }
  const FreeText eccentricity = printedForm(f.eccentricity);
  sum.addText(eccentricity.stringForm());
  for (const Text* t : {&f.perigeeText, &f.anomalyText, &f.motionText}) sum.addText(*t);
  sum.addText(decayRate);
  sum.addText(f.revolutionText);

  text("Checksum:"), blanks(12), picture("#####", sum.blockSum), end();
  end();
}

}  // namespace

// The block is gathered with the blocks before it and goes to the
// operating system with them (FileTable::gather), as if in a request of
// its own. A failure while it is formed first writes what was gathered
// before it, so the file holds what writing piece by piece would have
// left; should that write fail too, its failure is the one reported, as it
// would have come first.
void writeBlock(FileTable& files, int fileNumber, PictureFormatter& pictures, const Text& satelliteName,
                const ElementFields& fields, BlockSum& sum) {
  files.gather(fileNumber);
  try {
    writeLines(files, fileNumber, pictures, satelliteName, fields, sum);
  } catch (const RaisedError&) {
    files.flush(fileNumber);
    throw;
  }
  files.endBlock(fileNumber);
}

}  // namespace tle
