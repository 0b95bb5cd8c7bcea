// Bit-for-bit comparison of single-precision results. Any NaN equals any NaN:
// the output prints every NaN alike, and which NaN an operation on two NaNs
// passes on depends on the order in which a compiler puts the operands of a
// sum or product, so the sign and payload of a NaN are part of no result.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace support {

inline std::uint32_t Bits(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

inline std::uint64_t Bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// Same bits, or both NaN (a signed zero counts with its sign).
inline bool SameBits(float a, float b) { return Bits(a) == Bits(b) || (std::isnan(a) && std::isnan(b)); }

// SameBits element by element; the failure names `what` and the first element
// that differs (0-based).
inline ::testing::AssertionResult SameBits(const float* got, const float* want, std::size_t count,
                                           const std::string& what = "") {
  for (std::size_t e = 0; e < count; ++e) {
    if (!SameBits(got[e], want[e])) {
      return ::testing::AssertionFailure() << what << " element " << e << ": " << got[e] << " vs "
                                           << want[e];
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult SameBits(const std::vector<float>& got, const std::vector<float>& want,
                                           const std::string& what = "") {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << what << " sizes " << got.size() << " vs " << want.size();
  return SameBits(got.data(), want.data(), got.size(), what);
}

}  // namespace support
