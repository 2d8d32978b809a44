/*
 * Picks the reader that fits the document's form and runs it over one ByteSource, passing the
 * caller's sink through.
 */
#include "omm/omm_reader.h"

#include "files/file_table.h"
#include "omm/document_form.h"
#include "omm/readers.h"

namespace tle::omm {

bool readElementMessages(FileTable& files, int fileNumber, const ObjectSink& sink,
                         const std::function<bool()>& stopRequested) {
  return readElementMessages(files, fileNumber, documentForm(files.peekBlock(fileNumber)), sink, stopRequested);
}

bool readElementMessages(FileTable& files, int fileNumber, DocumentForm form, const ObjectSink& sink,
                         const std::function<bool()>& stopRequested) {
  // Decided before the ByteSource exists, so the same case in the switch below is never reached.
  if (form == DocumentForm::twoLineSets) return false;
  ByteSource source(files, fileNumber, stopRequested);
  switch (form) {
    case DocumentForm::csv:
      readCsv(source, sink);
      break;
    case DocumentForm::kvn:
      readKvn(source, sink);
      break;
    case DocumentForm::xml:
      readXml(source, sink);
      break;
    case DocumentForm::json:
      readJson(source, sink);
      break;
    case DocumentForm::twoLineSets:
      break;
  }
  // Means the file was taken as a message, not that it was read to its end: a sink that stops
  // early also leads here.
  return true;
}

}  // namespace tle::omm
