// Lane primitives of the kernels: vectors of W doubles (W = KL_W, 2 in the
// baseline build, 4 with AVX2, 8 with AVX-512). Included, with the kernel
// files, inside the namespace of one instruction set (klanes_sse2.cpp,
// klanes_avx2.cpp, klanes_avx512.cpp). Only
// compiler built-ins and intrinsics are used, which are never compiled out of
// line, so that no inline library function is built for the wider
// instruction set and shared with code that must run on any x86-64.
#pragma once

#define KL_INLINE inline __attribute__((always_inline))
#define KL_NOINLINE __attribute__((noinline))
#define KL_UNROLL _Pragma("GCC unroll 4")

typedef double V __attribute__((vector_size(8 * KL_W)));
typedef long long IV __attribute__((vector_size(8 * KL_W)));
typedef double Vu __attribute__((vector_size(8 * KL_W), aligned(8)));

namespace {

constexpr int W = KL_W;

KL_INLINE V Load(const double* p) { return *(const Vu*)p; }
KL_INLINE void Store(double* p, V v) { *(Vu*)p = v; }
// Every lane x (a copy: an addition to zero would turn -0 into +0).
KL_INLINE V Splat(double x) {
  V v;
  for (int q = 0; q < W; ++q) v[q] = x;
  return v;
}
// The conversions between float and double lanes: one instruction each.
#if KL_W == 8
// (The zero-masking forms, with every lane kept: GCC 12's plain forms warn of
// an undefined operand.)
KL_INLINE V LoadF(const float* p) { return (V)_mm512_maskz_cvtps_pd(0xff, _mm256_loadu_ps(p)); }
KL_INLINE void StoreF(float* p, V v) {
  _mm256_storeu_ps(p, _mm512_maskz_cvtpd_ps(0xff, (__m512d)v));
}
KL_INLINE V ToFloat(V v) {
  return (V)_mm512_maskz_cvtps_pd(0xff, _mm512_maskz_cvtpd_ps(0xff, (__m512d)v));
}
#elif KL_W == 4
KL_INLINE V LoadF(const float* p) { return (V)_mm256_cvtps_pd(_mm_loadu_ps(p)); }
KL_INLINE void StoreF(float* p, V v) { _mm_storeu_ps(p, _mm256_cvtpd_ps((__m256d)v)); }
KL_INLINE V ToFloat(V v) { return (V)_mm256_cvtps_pd(_mm256_cvtpd_ps((__m256d)v)); }
#else
KL_INLINE V LoadF(const float* p) {
  return (V)_mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64((const __m128i*)p)));
}
KL_INLINE void StoreF(float* p, V v) {
  _mm_storel_epi64((__m128i*)p, _mm_castps_si128(_mm_cvtpd_ps((__m128d)v)));
}
KL_INLINE V ToFloat(V v) { return (V)_mm_cvtps_pd(_mm_cvtpd_ps((__m128d)v)); }
#endif
// W values of either width, widened.
KL_INLINE V LoadT(const double* p) { return Load(p); }
KL_INLINE V LoadT(const float* p) { return LoadF(p); }
KL_INLINE void StoreT(double* p, V v) { Store(p, v); }
KL_INLINE void StoreT(float* p, V v) { StoreF(p, v); }
// ToFloat: every lane rounded to float and widened again, the store of a
// single-precision sum.
KL_INLINE V Abs(V v) { return (V)((IV)v & 0x7fffffffffffffffLL); }
// Lane-wise choice: where mask is all ones, a; else b (masks are all ones or
// all zeros in each lane).
#if KL_W == 4
KL_INLINE V Select(IV mask, V a, V b) {
  return (V)_mm256_blendv_pd((__m256d)b, (__m256d)a, (__m256d)mask);
}
#else
KL_INLINE V Select(IV mask, V a, V b) { return (V)((mask & (IV)a) | (~mask & (IV)b)); }
#endif
// The lanes where a > b, where a < b (false with a NaN), and the choice by
// them: masks in AVX-512's mask registers, else vectors (Select's masks).
#if KL_W == 8
typedef __mmask8 Mask;
KL_INLINE Mask Greater(V a, V b) { return _mm512_cmp_pd_mask((__m512d)a, (__m512d)b, _CMP_GT_OS); }
KL_INLINE Mask Less(V a, V b) { return _mm512_cmp_pd_mask((__m512d)a, (__m512d)b, _CMP_LT_OS); }
KL_INLINE V Choose(Mask m, V a, V b) { return (V)_mm512_mask_blend_pd(m, (__m512d)b, (__m512d)a); }
KL_INLINE bool AnyLane(Mask m) { return m != 0; }
#else
typedef IV Mask;
KL_INLINE Mask Greater(V a, V b) { return a > b; }
KL_INLINE Mask Less(V a, V b) { return a < b; }
KL_INLINE V Choose(Mask m, V a, V b) { return Select(m, a, b); }
KL_INLINE bool AnyLane(Mask m) {
  bool any = false;
  for (int q = 0; q < W; ++q) any |= (m[q] != 0);
  return any;
}
#endif
// Mask of lane q (0..W-1).
KL_INLINE IV LaneMask(int q) {
  IV lane;
  for (int i = 0; i < W; ++i) lane[i] = i;
  return lane == q;
}

// A quotient by the window length: by its exact reciprocal when there is one.
struct PerN {
  V dn, inv;
  bool exact;
  explicit PerN(double n) {
    unsigned long long bits;
    __builtin_memcpy(&bits, &n, sizeof bits);
    exact = (bits & 0xfffffffffffffULL) == 0;  // a power of two (n >= 1)
    dn = Splat(n);
    inv = Splat(1.0 / n);
  }
};
template <bool kExact>
KL_INLINE V Per(V x, const PerN& n) {
  return kExact ? x * n.inv : x / n.dn;
}

// A group of W lanes is worked on when one of its lanes is flagged.
KL_INLINE bool GroupActive(const unsigned char* active, int g) {
  bool on = false;
  for (int q = 0; q < W; ++q) on |= (active[W * g + q] != 0);
  return on;
}

}  // namespace
