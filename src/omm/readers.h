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

#include <cstdint>
#include <string_view>

#include "omm/byte_source.h"
#include "omm/omm_object.h"
#include "trap/error_trap.h"

namespace tle::omm {

inline constexpr int documentCutShort = code::readPastEnd;
inline constexpr int documentMalformed = code::invalidArgument;

// No element message nests deeper than a handful of levels; a document
// that does ends the file as not well formed, before its levels cost
// memory.
inline constexpr int maxDepth = 64;

// Why a document ends the file: one short text for each kind of damage,
// given where the reader finds it.
namespace damage {
inline constexpr std::string_view cutShort = "cut short";
inline constexpr std::string_view syntax = "not well-formed";
inline constexpr std::string_view nestingTooDeep = "nested deeper than 64 levels";
inline constexpr std::string_view tokenTooLong = "a markup token longer than 64 KiB";
inline constexpr std::string_view tooManyNames = "more distinct names than 1 MiB holds";
inline constexpr std::string_view csvFieldCount = "a row with the wrong number of fields";
inline constexpr std::string_view csvQuote = "a byte after a closing quote";
inline constexpr std::string_view kvnLine = "a line without \"=\"";
}  // namespace damage

// Raises `code` for a damaged document, saying why (`reason`, one of the
// damage texts above).
[[noreturn]] void documentDamaged(int code, std::string_view reason, std::uint32_t location = __builtin_LINE());

void readCsv(ByteSource& source, const ObjectSink& sink);
void readKvn(ByteSource& source, const ObjectSink& sink);
void readXml(ByteSource& source, const ObjectSink& sink);
void readJson(ByteSource& source, const ObjectSink& sink);

}  // namespace tle::omm
