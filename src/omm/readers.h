// The four readers of element messages. Each reads the whole document from
// the byte source and hands every object to the sink as the lines of its
// two-line set (omm/tle_lines.h), in the document's order, until the end or
// until the sink returns false.
//
// A document that is not well formed raises, after the objects before the
// damage have been handed over: code 62 when it ends too early (cut short,
// an open quote or element at the end of the data), code 5 for any other
// fault (a syntax error, a CSV row with the wrong number of fields, a KVN
// line without "=").
#pragma once

#include "omm/byte_source.h"
#include "omm/omm_object.h"
#include "trap/error_trap.h"

namespace tle::omm {

inline constexpr int documentCutShort = code::readPastEnd;
inline constexpr int documentMalformed = code::invalidArgument;

void readCsv(ByteSource& source, const ObjectSink& sink);
void readKvn(ByteSource& source, const ObjectSink& sink);
void readXml(ByteSource& source, const ObjectSink& sink);
void readJson(ByteSource& source, const ObjectSink& sink);

}  // namespace tle::omm
