// Elements published as Orbit Mean-Elements Messages (OMM): the entry of
// the element-message floor. The form is chosen by the source's first bytes
// (omm/document_form.h); each object is handed over as the three lines of
// the two-line set with its values (omm/tle_lines.h), so that the scanner,
// the fields, the block and its checksum are the ones of two-line sets.
#pragma once

#include <functional>

#include "omm/document_form.h"
#include "omm/omm_object.h"

namespace tle {
class FileTable;
}

namespace tle::omm {

// Reads the open input file `fileNumber` as an element message when its
// first bytes say it is one, handing each object to `sink`, and returns
// true; returns false, having read nothing, for a file of two-line sets. A
// damaged document raises its code (omm/readers.h) after the objects before
// the damage have been handed over; failures of the file raise theirs. A
// `stopRequested` that answers true ends the reading between two chunks of
// the source, without a word.
bool readElementMessages(FileTable& files, int fileNumber, const ObjectSink& sink,
                         const std::function<bool()>& stopRequested = {});
// The same for a file whose form the caller has found already
// (documentForm of its first bytes).
bool readElementMessages(FileTable& files, int fileNumber, DocumentForm form, const ObjectSink& sink,
                         const std::function<bool()>& stopRequested = {});

}  // namespace tle::omm
