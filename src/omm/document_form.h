// The form of a source file, chosen by its first bytes, never by its name.
//
// After UTF-8 byte-order marks (a source's first is no byte of its data,
// files/file_table.h; one more, as a file saved twice with one has, is
// data to the readers, but the form is judged after it) and blanks, TABs
// and line ends:
//   "<?xml", "<ndm", "<omm" or "<!--"            an XML element message
//   "[" then "{" or "]", "{" then '"' or "}"     a JSON array or object
//   "CCSDS_OMM_VERS" then blanks and "="          a KVN message
//   a first line of comma-separated capitalised names (A-Z, 0-9, "_"),
//   quoted or not, at least two of them, one an OMM keyword, or a line
//   of such names that goes on beyond the bytes looked at (its keywords
//   may stand after any number of other columns)
//                                                 a CSV table with a header
// Anything else is a file of two-line sets, read exactly as before.
#pragma once

#include <string_view>

namespace tle::omm {

enum class DocumentForm { twoLineSets, csv, xml, json, kvn };

// `firstBytes` is the start of the file (the first block of 128 bytes or
// less); a CSV header's names are judged only as far as they are complete.
DocumentForm documentForm(std::string_view firstBytes);

// "CSV", "XML", "JSON", "KVN"; "two-line sets" for the rest.
std::string_view formName(DocumentForm form);

}  // namespace tle::omm
