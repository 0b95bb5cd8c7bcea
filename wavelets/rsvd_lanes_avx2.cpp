// Step 1 of the square decomposition for four matrices in the lanes of one
// AVX register, and the rotations of U four rows at a time
// (rsvd_lanes_kernels.h). This file is built with -mavx2 and without FMA: a
// fused multiply-add would skip the rounding of the product.
//
// Only compiler built-ins and intrinsics here: no inline library function may
// be compiled for the wider instruction set and shared with baseline code.
#include <immintrin.h>

#include <type_traits>

#include "rsvd_constants.h"
#include "rsvd_lanes.h"

namespace wv::lanes4 {
namespace {

#define QD_INLINE inline __attribute__((always_inline))

// The lane primitives of rsvd_lanes_kernels.h for four lanes.
struct Lanes {
  static constexpr int W = 4;
  typedef double V __attribute__((vector_size(32)));
  typedef long long M __attribute__((vector_size(32)));
  typedef float F __attribute__((vector_size(16)));
  static QD_INLINE V Splat(double x) { return _mm256_set1_pd(x); }
  static QD_INLINE V Load(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
  static QD_INLINE void Store(float* p, V v) { _mm_storeu_ps(p, _mm256_cvtpd_ps(v)); }
  static QD_INLINE V Sqrt(V x) { return _mm256_sqrt_pd(x); }
  static QD_INLINE bool All(M m) { return _mm256_movemask_pd(__m256d(m)) == 0xF; }
  static QD_INLINE bool Any(M m) { return _mm256_movemask_pd(__m256d(m)) != 0; }
  // Two adjacent floats of y and z, widened in one instruction each and
  // stored back rounded in one.
  static QD_INLINE void RotatePair(float* y, float* z, double cs, double sn) {
    const __m128d c2 = _mm_set1_pd(cs);
    const __m128d s2 = _mm_set1_pd(sn);
    const __m128d yy = LoadPair(y);
    const __m128d zz = LoadPair(z);
    StorePair(y, _mm_add_pd(_mm_mul_pd(yy, c2), _mm_mul_pd(zz, s2)));
    StorePair(z, _mm_sub_pd(_mm_mul_pd(zz, c2), _mm_mul_pd(yy, s2)));
  }
  static QD_INLINE __m128d LoadPair(const float* p) {
    double pair;
    __builtin_memcpy(&pair, p, sizeof pair);
    return _mm_cvtps_pd(_mm_castpd_ps(_mm_set_sd(pair)));
  }
  static QD_INLINE void StorePair(float* p, __m128d v) {
    const double pair = _mm_cvtsd_f64(_mm_castps_pd(_mm_cvtpd_ps(v)));
    __builtin_memcpy(p, &pair, sizeof pair);
  }
};

#undef QD_INLINE

}  // namespace

#include "rsvd_lanes_kernels.h"

}  // namespace wv::lanes4
