// Kernels of the winsorisation and of the second-moment sums of a window
// whose channels stand side by side in lanes (n rows of ld floats, or of
// doubles that hold float values, lane c = channel c). Every lane computes exactly what the scalar code computes for
// its own channel: the same operations on the same operands in the same
// order, rounding to float where the scalar code stores. Included into the
// namespace of one instruction set (klanes_sse2.cpp, klanes_avx2.cpp).
#pragma once

#include "klanes_prims.h"

namespace {

// Winsorisation of the G lane groups from group g0 (see Vinzor).
template <int G, class T>
KL_INLINE void VinzorChunk(T* w, int ld, int n, double dn, int g0) {
  V sum[G];
  KL_UNROLL
  for (int g = 0; g < G; ++g) sum[g] = Splat(0.0);
  for (int k = 0; k < n; ++k)
    KL_UNROLL
    for (int g = 0; g < G; ++g) sum[g] += LoadT(w + k * ld + W * (g0 + g));
  const V vdn = Splat(dn);
  for (int pass = 1; pass <= 20; ++pass) {
    V mean[G], ssq[G];
    KL_UNROLL
    for (int g = 0; g < G; ++g) {
      mean[g] = ToFloat(sum[g] / vdn);
      ssq[g] = Splat(0.0);
    }
    for (int k = 0; k < n; ++k)
      KL_UNROLL
      for (int g = 0; g < G; ++g) {
        const V d = LoadT(w + k * ld + W * (g0 + g)) - mean[g];
        ssq[g] += d * d;
      }
    V hi[G], lo[G], hiF[G], loF[G];
    KL_UNROLL
    for (int g = 0; g < G; ++g) {
      const V var = ssq[g] / vdn;
      V sd;
      for (int q = 0; q < W; ++q) sd[q] = __builtin_sqrt(var[q]);
      hi[g] = mean[g] + Splat(3.0) * sd;
      lo[g] = mean[g] - Splat(3.0) * sd;
      hiF[g] = ToFloat(hi[g]);
      loF[g] = ToFloat(lo[g]);
      sum[g] = Splat(0.0);
    }
    // A value above hi becomes hi, which is not below lo (hi >= lo, or a test
    // with a NaN bound fails): the second test needs only the value as it
    // came. The stored float of a clipped value is its bound's.
    Mask any = Mask{};
    for (int k = 0; k < n; ++k)
      KL_UNROLL
      for (int g = 0; g < G; ++g) {
        T* p = w + k * ld + W * (g0 + g);
        const V v = LoadT(p);
        const Mask above = Greater(v, hi[g]);
        const Mask below = Less(v, lo[g]);
        const V out = Choose(above, hiF[g], Choose(below, loF[g], v));
        any |= above | below;
        StoreT(p, out);
        sum[g] += out;
      }
    if (!AnyLane(any)) return;
  }
}

}  // namespace

// Winsorisation of every lane column of w (n rows of ld doubles holding
// floats): the twenty
// passes of the scalar routine, lane by lane. A pass that clips nothing in
// any lane leaves every value as it is, and so would every later pass: the
// lanes stop there. The sum of a pass is formed while the previous pass
// stores its values, in the same order.
template <class T>
void WinsoriseLanes(T* w, int ld, int n, double dn) {
  const int groups = ld / W;
  int g = 0;
  for (; g + 4 <= groups; g += 4) VinzorChunk<4, T>(w, ld, n, dn, g);
  if (g + 2 <= groups) VinzorChunk<2, T>(w, ld, n, dn, g), g += 2;
  if (g < groups) VinzorChunk<1, T>(w, ld, n, dn, g);
}

void Vinzor(double* w, int ld, int n, double dn) { WinsoriseLanes(w, ld, n, dn); }
void Vinzor(float* w, int ld, int n, double dn) { WinsoriseLanes(w, ld, n, dn); }

// acc[a*lanes + c] for a < M, c < lanes: the sums over the n rows of
// w[k*ld + a] * w[k*ld + c], from 0, every term added to the stored sum: a
// single-precision running sum where A is float, in double where it is double.
template <class A, class T>
void SumProducts(const T* w, int ld, int n, int M, int lanes, A* acc) {
  const int groups = lanes / W;
  for (int q = 0; q < M * lanes; ++q) acc[q] = A(0);
  for (int k = 0; k < n; ++k) {
    const T* wk = w + k * ld;
    for (int a = 0; a < M; ++a) {
      const V wa = Splat(double(wk[a]));
      for (int g = 0; g < groups; ++g) {
        A* q = acc + a * lanes + W * g;
        StoreT(q, LoadT(q) + wa * LoadT(wk + W * g));
      }
    }
  }
}

// G: the single-precision sums.
template <class T>
void Gram(const T* w, int ld, int n, int M, int lanes, float* G) {
  SumProducts(w, ld, n, M, lanes, G);
}

// S[a*lanes + c] = (the sum in double) / dn, rounded to float; acc holds
// M*lanes doubles of work.
template <class T>
void Moments(const T* w, int ld, int n, int M, int lanes, double dn, double* acc, float* S) {
  SumProducts(w, ld, n, M, lanes, acc);
  const int groups = lanes / W;
  for (int a = 0; a < M; ++a)
    for (int g = 0; g < groups; ++g)
      StoreF(S + a * lanes + W * g, Load(acc + a * lanes + W * g) / Splat(dn));
}

void GramFloat(const double* w, int ld, int n, int M, int lanes, float* G) {
  Gram(w, ld, n, M, lanes, G);
}
void GramFloat(const float* w, int ld, int n, int M, int lanes, float* G) {
  Gram(w, ld, n, M, lanes, G);
}
void SecondMoments(const double* w, int ld, int n, int M, int lanes, double dn, double* acc,
                   float* S) {
  Moments(w, ld, n, M, lanes, dn, acc, S);
}
void SecondMoments(const float* w, int ld, int n, int M, int lanes, double dn, double* acc,
                   float* S) {
  Moments(w, ld, n, M, lanes, dn, acc, S);
}
