// Whether the byte scans of the hot paths take sixteen bytes at a time.
//
// Where the processor has SSE2 (every x86-64) the digit sums, the field
// forms and the scans for a field's end read fixed pieces of sixteen (and
// thirty-two where AVX2 is found at run time). A portable build
// (-DTLE_PORTABLE=ON) leaves every such path out and takes the one-by-one
// twin that each of them has beside it; that twin is compiled in every
// build, and the tests compare the two.
//
// A wide path reads whole pieces: where a text is shorter than its piece,
// the bytes after it are read and masked off. Each such path says what
// lies there; every one of those bytes is initialised (Text's inline bytes,
// FieldText, FreeText and DecimalDigits start as zeros), so a checker of
// uninitialised reads sees a defined value wherever a piece is loaded.
#pragma once

#if defined(__SSE2__) && !defined(TLE_PORTABLE)
#define TLE_WIDE_BYTES 1
#include <emmintrin.h>
#endif

namespace tle {

#if defined(TLE_WIDE_BYTES)
inline constexpr bool wideBytePaths = true;
#else
inline constexpr bool wideBytePaths = false;
#endif

}  // namespace tle
