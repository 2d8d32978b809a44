// The scans for the end of a plain field: byte by byte, sixteen bytes at a
// time (SSE2) and thirty-two (AVX2, where the processor has it).
#include "files/field_end_scan.h"
#include "files/field_reader.h"

namespace tle {

int findFieldEndByteByByte(const unsigned char* bytes, int count) { return field_end::byteByByte(bytes, count); }

int findFieldEndBy16(const unsigned char* bytes, int count) { return field_end::By16{}.find(bytes, count); }

#if defined(TLE_AVX2_SCAN)

bool wideFieldEndScan() {
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return available;
}

[[gnu::target("avx2")]] int findFieldEndBy32(const unsigned char* bytes, int count) {
  return field_end::By32{}.find(bytes, count);
}

#else

bool wideFieldEndScan() { return false; }
int findFieldEndBy32(const unsigned char* bytes, int count) { return findFieldEndBy16(bytes, count); }

#endif

// Until this is set at the start, findFieldEnd takes the sixteen-byte scan,
// which gives the same answers.
const bool field_end_scan::wide = wideFieldEndScan();

}  // namespace tle
