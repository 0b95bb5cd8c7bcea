// Kernels of the regression descents: the criterion at probe points, the
// criterion with the sign gradient, and the fitted values. Lane q is one
// regression (one channel of one window on the other channels); its regressor
// values are gathered once per window, so that every lane loads its own
// operands. Every lane computes exactly what the scalar code computes for its
// regression: the same operations on the same operands in the same order,
// rounding to float where the scalar code stores; nothing is reassociated or
// fused. A quotient by the window length n is a product with 1/n only where n
// is a power of two: 1/n is then exact, and x * (1/n) and x / n are the same
// real number, rounded alike. Included into the namespace of one instruction
// set.
//
// Layout: the data of every four lanes f (lanes 4f ..) stand in rows of ldx
// lanes: ys[f][k*ldx + q] is the response of its lane q at position k,
// xs[f][(k*m + l)*ldx + q] its regressor l there (ds: the same divided by n).
// Coefficients and results stand in rows of ld lanes: D[(p*m + l)*ld + lane].
#pragma once

#include "klanes_prims.h"

namespace {

// Fitted values of the W lanes from lane0 at K consecutive positions from
// xk (the gathered rows of the first), for P coefficient sets D + p*dstride,
// each summed in double from 0 in the order of the regressors. The K
// positions and P sets are independent sums, formed side by side so that
// their chains of additions overlap.
template <int K, int P>
KL_INLINE void Fitted(const double* xk, int ldx, int m, const double* D, int ld, int dstride,
                      V (&acc)[K][P]) {
  KL_UNROLL
  for (int q = 0; q < K; ++q)
    KL_UNROLL
    for (int p = 0; p < P; ++p) acc[q][p] = Splat(0.0);
  for (int l = 0; l < m; ++l) {
    KL_UNROLL
    for (int q = 0; q < K; ++q) {
      const V v = Load(xk + (q * m + l) * ldx);
      KL_UNROLL
      for (int p = 0; p < P; ++p) acc[q][p] += Load(D + p * dstride + l * ld) * v;
    }
  }
}

// The data of lane group g (W lanes from W*g) within those of its four lanes.
KL_INLINE const double* Group(const double* const* p, int g) { return p[W * g / 4] + W * g % 4; }

// Where a kernel finds its data: see the layout above.
struct Sources {
  const double* const* ys;
  const double* const* xs;
  int ldx;
};

// K positions from row k of the probe sums of G lane groups from group g0:
// each term is added to the single-precision running sum in the order of
// positions. The fitted values of the G groups, K positions and P sets are
// independent sums; their chains of additions run side by side, the loop
// over the regressors outermost.
template <bool kExact, int K, int G, int P>
KL_INLINE void ProbeStep(const Sources& src, int ld, int m, int g0, const double* D,
                         const PerN& dn, int k, V (&f)[G][P]) {
  const double* xk[G];
  V acc[G][K][P];
  KL_UNROLL
  for (int g = 0; g < G; ++g) {
    xk[g] = Group(src.xs, g0 + g) + long(k) * m * src.ldx;
    KL_UNROLL
    for (int q = 0; q < K; ++q)
      KL_UNROLL
      for (int p = 0; p < P; ++p) acc[g][q][p] = Splat(0.0);
  }
  for (int l = 0; l < m; ++l) {
    KL_UNROLL
    for (int g = 0; g < G; ++g) {
      const double* d = D + l * ld + W * (g0 + g);
      V dp[P];
      KL_UNROLL
      for (int p = 0; p < P; ++p) dp[p] = Load(d + p * m * ld);
      KL_UNROLL
      for (int q = 0; q < K; ++q) {
        const V v = Load(xk[g] + (q * m + l) * src.ldx);
        KL_UNROLL
        for (int p = 0; p < P; ++p) acc[g][q][p] += dp[p] * v;
      }
    }
  }
  KL_UNROLL
  for (int g = 0; g < G; ++g)
    KL_UNROLL
    for (int q = 0; q < K; ++q) {
      const V yk = Load(Group(src.ys, g0 + g) + (k + q) * src.ldx);
      KL_UNROLL
      for (int p = 0; p < P; ++p)
        f[g][p] = ToFloat(f[g][p] + Per<kExact>(Abs(yk - acc[g][q][p]), dn));
    }
}

// Mean absolute residuals of P coefficient sets for G lane groups from group
// g0, as single-precision running sums.
template <bool kExact, int G, int P>
KL_NOINLINE void ProbeChunk(const Sources& src, int ld, int n, int m, int g0, const double* D,
                            const PerN& dn, float* F) {
  V f[G][P];
  KL_UNROLL
  for (int g = 0; g < G; ++g)
    KL_UNROLL
    for (int p = 0; p < P; ++p) f[g][p] = Splat(0.0);
  int k = 0;
  for (; k + 2 <= n; k += 2) ProbeStep<kExact, 2, G, P>(src, ld, m, g0, D, dn, k, f);
  if (k < n) ProbeStep<kExact, 1, G, P>(src, ld, m, g0, D, dn, k, f);
  KL_UNROLL
  for (int g = 0; g < G; ++g)
    KL_UNROLL
    for (int p = 0; p < P; ++p) StoreF(F + p * ld + W * (g0 + g), f[g][p]);
}

// The active groups, runs of up to four (two for P = 2) side by side.
template <bool kExact, int P>
void ProbeAll(const Sources& src, int ld, int n, int m, const unsigned char* active,
              const double* D, const PerN& dn, float* F) {
  constexpr int kChunk = P == 1 ? 4 : 2;
  const int groups = ld / W;
  int g = 0;
  while (g < groups) {
    while (g < groups && !GroupActive(active, g)) ++g;
    const int g0 = g;
    while (g < groups && g - g0 < kChunk && GroupActive(active, g)) ++g;
    switch (g - g0) {
      case 4: ProbeChunk<kExact, kChunk == 4 ? 4 : 1, P>(src, ld, n, m, g0, D, dn, F); break;
      case 3: ProbeChunk<kExact, 2, P>(src, ld, n, m, g0, D, dn, F);
              ProbeChunk<kExact, 1, P>(src, ld, n, m, g0 + 2, D, dn, F); break;
      case 2: ProbeChunk<kExact, 2, P>(src, ld, n, m, g0, D, dn, F); break;
      case 1: ProbeChunk<kExact, 1, P>(src, ld, n, m, g0, D, dn, F); break;
      default: break;
    }
  }
}

// K consecutive positions from k.
template <int K>
struct Positions {
  static constexpr int value = K;
  int k;
};

template <bool kExact>
void Gradient(const Sources& src, const double* const* ds, int ld, int n, int m,
              const unsigned char* active, const double* E, const PerN& dn, double* F,
              double* SG, double* sg) {
  const int groups = ld / W;
  const int ldx = src.ldx;
  for (int g = 0; g < groups; ++g) {
    if (!GroupActive(active, g)) continue;
    const int lane0 = W * g;
    V f = Splat(0.0);
    for (int l = 0; l < m; ++l) Store(sg + W * l, Splat(0.0));
    // Two positions at a time, their terms subtracted in the order of
    // positions; each term s * x / n is formed as s * (x / n), the same value.
    auto step = [&](auto kk) {
      constexpr int K = decltype(kk)::value;
      const int k = kk.k;
      V acc[K][1];
      Fitted<K, 1>(Group(src.xs, g) + long(k) * m * ldx, ldx, m, E + lane0, ld, 0, acc);
      V s[K];
      KL_UNROLL
      for (int q = 0; q < K; ++q) {
        const V r = Load(Group(src.ys, g) + (k + q) * ldx) - acc[q][0];
        f += Per<kExact>(Abs(r), dn);
        s[q] = Select(r < Splat(0.0), Splat(-1.0), Splat(1.0));
      }
      const double* dk = Group(ds, g) + long(k) * m * ldx;
      for (int l = 0; l < m; ++l) {
        V a = Load(sg + W * l);
        KL_UNROLL
        for (int q = 0; q < K; ++q) a = a - s[q] * Load(dk + (q * m + l) * ldx);
        Store(sg + W * l, a);
      }
    };
    int k = 0;
    for (; k + 2 <= n; k += 2) step(Positions<2>{k});
    if (k < n) step(Positions<1>{k});
    Store(F + lane0, f);
    for (int l = 0; l < m; ++l) Store(SG + l * ld + lane0, Load(sg + W * l));
  }
}

}  // namespace

// Criterion of the regression descent at P (1 or 2) coefficient sets per
// lane: F[p*ld + lane]. Groups of lanes none of whose flags in `active` (ld
// flags) is set are skipped; their results are left as they were.
void RegressionProbe(const double* const* ys, const double* const* xs, int ldx, int ld, int n,
                     int m, int P, const unsigned char* active, const double* D, double dn,
                     float* F) {
  const Sources src{ys, xs, ldx};
  const PerN per(dn);
  if (per.exact) {
    if (P == 2)
      ProbeAll<true, 2>(src, ld, n, m, active, D, per, F);
    else
      ProbeAll<true, 1>(src, ld, n, m, active, D, per, F);
  } else {
    if (P == 2)
      ProbeAll<false, 2>(src, ld, n, m, active, D, per, F);
    else
      ProbeAll<false, 1>(src, ld, n, m, active, D, per, F);
  }
}

// At the current coefficients E (m rows of ld lanes): the double mean absolute
// residual F and the sign gradient SG (m rows of ld). sg holds W*m doubles of
// work.
void RegressionGradient(const double* const* ys, const double* const* xs,
                        const double* const* ds, int ldx, int ld, int n, int m,
                        const unsigned char* active, const double* E, double dn, double* F,
                        double* SG, double* sg) {
  const Sources src{ys, xs, ldx};
  const PerN per(dn);
  if (per.exact)
    Gradient<true>(src, ds, ld, n, m, active, E, per, F, SG, sg);
  else
    Gradient<false>(src, ds, ld, n, m, active, E, per, F, SG, sg);
}

// Fitted values at E for every lane at positions k0..n-1: fit[k*ld + lane],
// rounded to float.
void RegressionFit(const double* const* xs, int ldx, int ld, int k0, int n, int m,
                   const double* E, float* fit) {
  const int groups = ld / W;
  for (int k = k0; k < n; ++k) {
    for (int g = 0; g < groups; ++g) {
      const int lane0 = W * g;
      V acc[1][1];
      Fitted<1, 1>(Group(xs, g) + long(k) * m * ldx, ldx, m, E + lane0, ld, 0, acc);
      StoreF(fit + k * ld + lane0, acc[0][0]);
    }
  }
}
