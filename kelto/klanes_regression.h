// Kernels of the regression descents: the criterion at probe points, the
// criterion with the sign gradient, and the fitted values. Lane q is one
// regression, of channel c of one window on the other channels in their
// order: regressor l is channel l+1, except that channel 0 stands in channel
// c's place (l = c-1). Every lane computes exactly what the scalar code
// computes for its regression: the same operations on the same operands in
// the same order, rounding to float where the scalar code stores; nothing is
// reassociated or fused. A quotient by the window length n is a product with
// 1/n only where n is a power of two: 1/n is then exact, and x * (1/n) and
// x / n are the same real number, rounded alike. Included into the namespace
// of one instruction set.
//
// Layout: the window of every four lanes f stands in rows of ldx doubles,
// xs[f][k*ldx + c] channel c at position k (ds: the same divided by n); its
// lanes are the regressions of channels lane[f], lane[f]+1, ... Where the
// regressors are gathered (kGathered), the row holds after its M4 channels
// (M4 = ldx / (m + 1)) regressor l of the regression of channel c at
// (1 + l)*M4 + c. Coefficients and results stand in rows of ld lanes:
// D[(p*m + l)*ld + lane].
#pragma once

#include "klanes_prims.h"

namespace {

// Where a kernel finds the data of lane group g (W lanes from W*g): the
// rows of its window and the channel of its first lane.
struct Sources {
  const double* const* xs;
  const int* lane;
  int ldx;
  int M4;  // where the regressors are gathered: the stride of their rows
  KL_INLINE const double* Rows(const double* const* p, int g) const { return p[W * g / 4]; }
  KL_INLINE int Lane(int g) const { return lane[W * g / 4] + W * g % 4; }
};

// Regressor l of the W lanes from channel c0 at the position of row xk.
template <bool kGathered>
KL_INLINE V Regressor(const double* xk, int l, int c0, int M4) {
  if (kGathered) return Load(xk + (1 + l) * M4 + c0);
  const int t = l + 1 - c0;
  if (static_cast<unsigned>(t) < static_cast<unsigned>(W))
    return Select(LaneMask(t), Splat(xk[0]), Splat(xk[l + 1]));
  return Splat(xk[l + 1]);
}

// Fitted values of the G lane groups gs[0..G) at K positions from row k,
// for P coefficient sets D + p*dstride; xk and c0 are set to each group's
// row k and first channel. The G groups, K positions and P sets are
// independent sums; their chains of additions run side by side, the loop
// over the regressors outermost.
template <bool kGathered, int K, int G, int P>
KL_INLINE void FittedGroups(const Sources& src, int ld, int m, const int* gs, const double* D,
                            int dstride, int k, const double* (&xk)[G], int (&c0)[G],
                            V (&acc)[G][K][P]) {
  KL_UNROLL
  for (int g = 0; g < G; ++g) {
    xk[g] = src.Rows(src.xs, gs[g]) + long(k) * src.ldx;
    c0[g] = src.Lane(gs[g]);
    KL_UNROLL
    for (int q = 0; q < K; ++q)
      KL_UNROLL
      for (int p = 0; p < P; ++p) acc[g][q][p] = Splat(0.0);
  }
  for (int l = 0; l < m; ++l) {
    KL_UNROLL
    for (int g = 0; g < G; ++g) {
      const double* d = D + l * ld + W * gs[g];
      V dp[P];
      KL_UNROLL
      for (int p = 0; p < P; ++p) dp[p] = Load(d + p * dstride);
      KL_UNROLL
      for (int q = 0; q < K; ++q) {
        const V v = Regressor<kGathered>(xk[g] + q * src.ldx, l, c0[g], src.M4);
        KL_UNROLL
        for (int p = 0; p < P; ++p) acc[g][q][p] += dp[p] * v;
      }
    }
  }
}

// K positions from row k of the probe sums of the G lane groups gs[0..G):
// each term is added to the single-precision running sum in the order of
// positions.
template <bool kExact, bool kGathered, int K, int G, int P>
KL_INLINE void ProbeStep(const Sources& src, int ld, int m, const int* gs, const double* D,
                         const PerN& dn, int k, V (&f)[G][P]) {
  const double* xk[G];
  int c0[G];
  V acc[G][K][P];
  FittedGroups<kGathered, K, G, P>(src, ld, m, gs, D, m * ld, k, xk, c0, acc);
  KL_UNROLL
  for (int g = 0; g < G; ++g)
    KL_UNROLL
    for (int q = 0; q < K; ++q) {
      const V yk = Load(xk[g] + q * src.ldx + c0[g]);
      KL_UNROLL
      for (int p = 0; p < P; ++p)
        f[g][p] = ToFloat(f[g][p] + Per<kExact>(Abs(yk - acc[g][q][p]), dn));
    }
}

// Mean absolute residuals of P coefficient sets for the G lane groups
// gs[0..G), as single-precision running sums.
template <bool kExact, bool kGathered, int G, int P>
KL_NOINLINE void ProbeChunk(const Sources& src, int ld, int n, int m, const int* gs, const double* D,
                            const PerN& dn, float* F) {
  V f[G][P];
  KL_UNROLL
  for (int g = 0; g < G; ++g)
    KL_UNROLL
    for (int p = 0; p < P; ++p) f[g][p] = Splat(0.0);
  int k = 0;
  for (; k + 2 <= n; k += 2) ProbeStep<kExact, kGathered, 2, G, P>(src, ld, m, gs, D, dn, k, f);
  if (k < n) ProbeStep<kExact, kGathered, 1, G, P>(src, ld, m, gs, D, dn, k, f);
  KL_UNROLL
  for (int g = 0; g < G; ++g)
    KL_UNROLL
    for (int p = 0; p < P; ++p) StoreF(F + p * ld + W * gs[g], f[g][p]);
}

// The active lane groups in ascending order, kChunk at a time (fewer only
// at the end): fn(gs, count) with gs the groups' numbers. Groups need not be
// adjacent to share a chunk: as the lanes' descents end at different
// iterations the active groups scatter, and chunks of one or two groups
// leave the chains of their sums waiting on latency.
template <int kChunk, class Fn>
KL_INLINE void ActiveRuns(const unsigned char* active, int groups, Fn fn) {
  int gs[kChunk];
  int count = 0;
  for (int g = 0; g < groups; ++g) {
    if (!GroupActive(active, g)) continue;
    gs[count++] = g;
    if (count == kChunk) {
      fn(gs, count);
      count = 0;
    }
  }
  if (count > 0) fn(gs, count);
}

// The active groups, runs of up to four (two for P = 2) side by side.
template <bool kExact, bool kGathered, int P>
void ProbeAll(const Sources& src, int ld, int n, int m, const unsigned char* active,
              const double* D, const PerN& dn, float* F) {
  constexpr int kChunk = P == 1 ? 4 : 2;
  constexpr int G4 = kChunk == 4 ? 4 : 1, G3 = kChunk == 4 ? 3 : 1;  // (no chunk of 3, 4 for P = 2)
  ActiveRuns<kChunk>(active, ld / W, [&](const int* gs, int count) {
    switch (count) {
      case 4: ProbeChunk<kExact, kGathered, G4, P>(src, ld, n, m, gs, D, dn, F); break;
      case 3: ProbeChunk<kExact, kGathered, G3, P>(src, ld, n, m, gs, D, dn, F); break;
      case 2: ProbeChunk<kExact, kGathered, 2, P>(src, ld, n, m, gs, D, dn, F); break;
      default: ProbeChunk<kExact, kGathered, 1, P>(src, ld, n, m, gs, D, dn, F); break;
    }
  });
}

template <bool kValue>
struct Flag {
  static constexpr bool value = kValue;
};

// K consecutive positions from k.
template <int K>
struct Positions {
  static constexpr int value = K;
  int k;
};

// The criterion and sign gradient of the G lane groups gs[0..G), the
// groups side by side. sg holds G*m*W doubles of work.
template <bool kExact, bool kGathered, int G>
KL_NOINLINE void GradientChunk(const Sources& src, const double* const* ds, int ld, int n, int m,
                               const int* gs, const double* E, const PerN& dn, double* F, double* SG,
                               double* sg) {
  V f[G];
  KL_UNROLL
  for (int g = 0; g < G; ++g) f[g] = Splat(0.0);
  for (int q = 0; q < G * m; ++q) Store(sg + W * q, Splat(0.0));
  // Two positions at a time, their terms subtracted in the order of
  // positions; each term s * x / n is formed as s * (x / n), the same value.
  auto step = [&](auto kk) {
    constexpr int K = decltype(kk)::value;
    const int k = kk.k;
    const double* xk[G];
    int c0[G];
    V acc[G][K][1];
    FittedGroups<kGathered, K, G, 1>(src, ld, m, gs, E, 0, k, xk, c0, acc);
    V s[G][K];
    KL_UNROLL
    for (int g = 0; g < G; ++g)
      KL_UNROLL
      for (int q = 0; q < K; ++q) {
        const V r = Load(xk[g] + q * src.ldx + c0[g]) - acc[g][q][0];
        f[g] += Per<kExact>(Abs(r), dn);
        s[g][q] = Select(r < Splat(0.0), Splat(-1.0), Splat(1.0));
      }
    KL_UNROLL
    for (int g = 0; g < G; ++g) {
      const double* dk = (kGathered ? src.Rows(ds, gs[g]) : xk[g] - long(k) * src.ldx) +
                         long(k) * src.ldx;
      for (int l = 0; l < m; ++l) {
        double* a = sg + W * (g * m + l);
        V t = Load(a);
        KL_UNROLL
        for (int q = 0; q < K; ++q) {
          // The regressor divided by n: gathered as such, or formed here (a
          // choice between two quotients is the quotient of the choice).
          const V v = Regressor<kGathered>(dk + q * src.ldx, l, c0[g], src.M4);
          t = t - s[g][q] * (kGathered ? v : Per<kExact>(v, dn));
        }
        Store(a, t);
      }
    }
  };
  int k = 0;
  for (; k + 2 <= n; k += 2) step(Positions<2>{k});
  if (k < n) step(Positions<1>{k});
  KL_UNROLL
  for (int g = 0; g < G; ++g) {
    const int lane0 = W * gs[g];
    Store(F + lane0, f[g]);
    for (int l = 0; l < m; ++l) Store(SG + l * ld + lane0, Load(sg + W * (g * m + l)));
  }
}

template <bool kExact, bool kGathered>
void Gradient(const Sources& src, const double* const* ds, int ld, int n, int m,
              const unsigned char* active, const double* E, const PerN& dn, double* F,
              double* SG, double* sg) {
  ActiveRuns<4>(active, ld / W, [&](const int* gs, int count) {
    switch (count) {
      case 4: GradientChunk<kExact, kGathered, 4>(src, ds, ld, n, m, gs, E, dn, F, SG, sg); break;
      case 3: GradientChunk<kExact, kGathered, 3>(src, ds, ld, n, m, gs, E, dn, F, SG, sg); break;
      case 2: GradientChunk<kExact, kGathered, 2>(src, ds, ld, n, m, gs, E, dn, F, SG, sg); break;
      default: GradientChunk<kExact, kGathered, 1>(src, ds, ld, n, m, gs, E, dn, F, SG, sg); break;
    }
  });
}

}  // namespace

// Criterion of the regression descent at P (1 or 2) coefficient sets per
// lane: F[p*ld + lane]. Groups of lanes none of whose flags in `active` (ld
// flags) is set are skipped; their results are left as they were.
void RegressionProbe(const double* const* xs, const int* lane, int ldx, bool gathered, int ld,
                     int n, int m, int P, const unsigned char* active, const double* D,
                     double dn, float* F) {
  const Sources src{xs, lane, ldx, ldx / (1 + m)};
  const PerN per(dn);
  // Every combination of the quotient's form, the regressors' layout and the
  // number of sets has its own loops.
  auto run = [&](auto exact, auto gath) {
    constexpr bool kE = decltype(exact)::value, kG = decltype(gath)::value;
    if (P == 2)
      ProbeAll<kE, kG, 2>(src, ld, n, m, active, D, per, F);
    else
      ProbeAll<kE, kG, 1>(src, ld, n, m, active, D, per, F);
  };
  using T = Flag<true>;
  using N = Flag<false>;
  if (per.exact)
    gathered ? run(T{}, T{}) : run(T{}, N{});
  else
    gathered ? run(N{}, T{}) : run(N{}, N{});
}

// At the current coefficients E (m rows of ld lanes): the double mean absolute
// residual F and the sign gradient SG (m rows of ld). ds serves only where
// the regressors are gathered. sg holds 16*m doubles of work.
void RegressionGradient(const double* const* xs, const double* const* ds, const int* lane,
                        int ldx, bool gathered, int ld, int n, int m,
                        const unsigned char* active, const double* E, double dn, double* F,
                        double* SG, double* sg) {
  const Sources src{xs, lane, ldx, ldx / (1 + m)};
  const PerN per(dn);
  if (per.exact)
    gathered ? Gradient<true, true>(src, ds, ld, n, m, active, E, per, F, SG, sg)
             : Gradient<true, false>(src, ds, ld, n, m, active, E, per, F, SG, sg);
  else
    gathered ? Gradient<false, true>(src, ds, ld, n, m, active, E, per, F, SG, sg)
             : Gradient<false, false>(src, ds, ld, n, m, active, E, per, F, SG, sg);
}

// Probe coefficients of P sets: D[(p*m + j)*ld + lane] = E - x SG, rounded to
// float, for every lane of the groups with a flag in `active`, at the lane's
// point x[p*ld + lane].
void ProbeCoefficients(int ld, int m, int P, const unsigned char* active, const float* E,
                       const float* SG, const double* x, double* D) {
  for (int g = 0; g < ld / W; ++g) {
    if (!GroupActive(active, g)) continue;
    const int lane0 = W * g;
    for (int p = 0; p < P; ++p) {
      const V xp = Load(x + p * ld + lane0);
      for (int j = 0; j < m; ++j) {
        const V v = LoadF(E + j * ld + lane0) - xp * LoadF(SG + j * ld + lane0);
        Store(D + (p * m + j) * ld + lane0, ToFloat(v));
      }
    }
  }
}

// Fitted values at E for every lane at positions k0..n-1: fit[(k-k0)*ld +
// lane], rounded to float. (The channels of a row serve both layouts.)
void RegressionFit(const double* const* xs, const int* lane, int ldx, bool gathered, int ld,
                   int k0, int n, int m, const double* E, float* fit) {
  (void)gathered;
  const Sources src{xs, lane, ldx, ldx / (1 + m)};
  const int groups = ld / W;
  for (int k = k0; k < n; ++k) {
    for (int g = 0; g < groups; ++g) {
      const int lane0 = W * g;
      const double* xk[1];
      int c0[1];
      V acc[1][1][1];
      FittedGroups<false, 1, 1, 1>(src, ld, m, &g, E, 0, k, xk, c0, acc);
      StoreF(fit + long(k - k0) * ld + lane0, acc[0][0][0]);
    }
  }
}
