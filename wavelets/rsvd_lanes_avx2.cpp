// Step 1 of the square decomposition for four matrices in the lanes of one
// AVX register (rsvd_lanes_kernels.h), and the rotations of U four rows at a
// time. This file is built with -mavx2 and without FMA: a fused
// multiply-add would skip the rounding of the product.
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

typedef double V __attribute__((vector_size(32)));
typedef long long M __attribute__((vector_size(32)));

QD_INLINE V Splat(double x) { return _mm256_set1_pd(x); }
QD_INLINE V Load(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
QD_INLINE void Store(float* p, V v) { _mm_storeu_ps(p, _mm256_cvtpd_ps(v)); }
// Two adjacent floats, widened, and stored back rounded.
QD_INLINE __m128d LoadPair(const float* p) {
  double pair;
  __builtin_memcpy(&pair, p, sizeof pair);
  return _mm_cvtps_pd(_mm_castpd_ps(_mm_set_sd(pair)));
}
QD_INLINE void StorePair(float* p, __m128d v) {
  const double pair = _mm_cvtsd_f64(_mm_castps_pd(_mm_cvtpd_ps(v)));
  __builtin_memcpy(p, &pair, sizeof pair);
}

// The lane primitives of rsvd_lanes_kernels.h for four lanes.
struct Lanes {
  static constexpr int W = 4;
  using V = lanes4::V;
  using M = lanes4::M;
  typedef float F __attribute__((vector_size(16)));
  static QD_INLINE V Splat(double x) { return lanes4::Splat(x); }
  static QD_INLINE V Load(const float* p) { return lanes4::Load(p); }
  static QD_INLINE void Store(float* p, V v) { lanes4::Store(p, v); }
  static QD_INLINE V Sqrt(V x) { return _mm256_sqrt_pd(x); }
  static QD_INLINE bool All(M m) { return _mm256_movemask_pd(__m256d(m)) == 0xF; }
  static QD_INLINE bool Any(M m) { return _mm256_movemask_pd(__m256d(m)) != 0; }
  // A pair of rows, then a single one.
  static QD_INLINE void RotateRest(float* y, float* z, int e, int n, double cs, double sn) {
    if (n - e >= 2) {
      const __m128d c2 = _mm_set1_pd(cs);
      const __m128d s2 = _mm_set1_pd(sn);
      const __m128d yy = LoadPair(y + e);
      const __m128d zz = LoadPair(z + e);
      StorePair(y + e, _mm_add_pd(_mm_mul_pd(yy, c2), _mm_mul_pd(zz, s2)));
      StorePair(z + e, _mm_sub_pd(_mm_mul_pd(zz, c2), _mm_mul_pd(yy, s2)));
      e += 2;
    }
    if (e < n) {
      const double yy = y[e];
      const double zz = z[e];
      y[e] = float(yy * cs + zz * sn);
      z[e] = float(zz * cs - yy * sn);
    }
  }
};

}  // namespace

#include "rsvd_lanes_kernels.h"

void Bidiagonalise(int n, float* const* a, float* const* colnrm, float* const* rownrm, float* m,
                   double* f) {
  BidiagonaliseLanes<Lanes>(n, a, colnrm, rownrm, m, f);
}

void ApplyRotations(int n, int count, float* const* u, long ld, const RsvdWork::Rotation* const* r,
                    const int* steps) {
  ApplyRotationsLanes<Lanes>(n, count, u, ld, r, steps);
}

}  // namespace wv::lanes4
