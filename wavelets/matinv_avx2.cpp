// The pivot steps of the inversion four rows at a time (matinv_lanes.h). This
// file is built with -mavx2 and without FMA: a fused multiply-add would skip
// the rounding of the product.
//
// Only compiler built-ins and intrinsics here: no inline library function may
// be compiled for the wider instruction set and shared with baseline code.
#include <immintrin.h>

#include "matinv_lanes.h"

namespace wv::inv4 {
namespace {

#define INV_INLINE inline __attribute__((always_inline))

// Pivot step i (0-based) of one matrix; false where row i is zero from its
// diagonal on. G > 0: ld/4 known when compiled, so that the row loops unroll.
template <int G>
INV_INLINE bool PivotStep(int n, int ld, float* a, int* iperm, int i) {
  const int groups = G > 0 ? G : ld / 4;
  float best = 0.0f;
  float pivot = 0.0f;
  int f = i;
  for (int c = i; c < n; ++c) {
    const float value = a[i + long(c) * ld];
    const float size = __builtin_fabsf(value);
    const bool larger = size > best;  // strictly: ties keep the lower column
    best = larger ? size : best;
    pivot = larger ? value : pivot;
    f = larger ? c : f;
  }
  if (best == 0.0f) return false;
  float* const ci = a + long(i) * ld;
  // The exchange is made even where f = i: which column wins follows the
  // data, and a branch on it would often be mispredicted.
  float* const cf = a + long(f) * ld;
#pragma GCC unroll 8
  for (int g = 0; g < groups; ++g) {
    const __m128 x = _mm_loadu_ps(ci + 4 * g);
    const __m128 y = _mm_loadu_ps(cf + 4 * g);
    _mm_storeu_ps(cf + 4 * g, x);
    _mm_storeu_ps(ci + 4 * g, y);
  }
  const int t = iperm[i];
  iperm[i] = iperm[f];
  iperm[f] = t;

  // A(i,i) = 1, the column times the reciprocal, kept widened as stored; and
  // the masks that take A(i,j) as 0 in the elimination.
  const __m256d row = _mm256_set1_pd(double(i));
  const __m256d q = _mm256_set1_pd(1.0 / double(pivot));
  __m256d pw[G > 0 ? G : kMaxOrder4 / 4];
  __m256d kw[G > 0 ? G : kMaxOrder4 / 4];
#pragma GCC unroll 8
  for (int g = 0; g < groups; ++g) {
    const __m256d at = _mm256_set_pd(4.0 * g + 3, 4.0 * g + 2, 4.0 * g + 1, 4.0 * g);
    const __m256d hit = _mm256_cmp_pd(at, row, _CMP_EQ_OQ);
    const __m256d x = _mm256_blendv_pd(_mm256_cvtps_pd(_mm_loadu_ps(ci + 4 * g)),
                                       _mm256_set1_pd(1.0), hit);
    const __m128 stored = _mm256_cvtpd_ps(_mm256_mul_pd(x, q));
    _mm_storeu_ps(ci + 4 * g, stored);
    pw[g] = _mm256_cvtps_pd(stored);
    kw[g] = _mm256_andnot_pd(hit, _mm256_castsi256_pd(_mm256_set1_epi64x(-1)));
  }
  for (int j = 0; j < n; ++j) {
    if (j == i) continue;
    float* const cj = a + long(j) * ld;
    const __m256d z = _mm256_set1_pd(double(cj[i]));
#pragma GCC unroll 8
    for (int g = 0; g < groups; ++g) {
      const __m256d x = _mm256_and_pd(_mm256_cvtps_pd(_mm_loadu_ps(cj + 4 * g)), kw[g]);
      _mm_storeu_ps(cj + 4 * g, _mm256_cvtpd_ps(_mm256_sub_pd(x, _mm256_mul_pd(z, pw[g]))));
    }
  }
  return true;
}

// Pivot step i of every matrix in turn: the steps of one matrix are a chain of
// dependent divisions and eliminations, and those of different matrices
// overlap in the processor.
template <int G>
void Steps(int count, int n, int ld, float* a, int* iperm, unsigned char* going) {
  const long size = long(n) * ld;
  for (int c = 0; c < count; ++c) going[c] = 1;
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < count; ++c) {
      if (going[c]) going[c] = PivotStep<G>(n, ld, a + c * size, iperm + c * n, i);
    }
  }
}

}  // namespace

void PivotSteps4(int count, int n, int ld, float* a, int* iperm, unsigned char* going) {
  switch (ld / 4) {
    case 1: Steps<1>(count, n, ld, a, iperm, going); break;
    case 2: Steps<2>(count, n, ld, a, iperm, going); break;
    case 3: Steps<3>(count, n, ld, a, iperm, going); break;
    case 4: Steps<4>(count, n, ld, a, iperm, going); break;
    case 5: Steps<5>(count, n, ld, a, iperm, going); break;
    case 6: Steps<6>(count, n, ld, a, iperm, going); break;
    case 7: Steps<7>(count, n, ld, a, iperm, going); break;
    case 8: Steps<8>(count, n, ld, a, iperm, going); break;
    default: Steps<0>(count, n, ld, a, iperm, going); break;
  }
}

}  // namespace wv::inv4
