// Step 1 of the square decomposition (the Householder bidiagonalisation) for
// W matrices at once, matrix w in lane w of W-lane registers of doubles, and
// the rotations of U W rows at a time: two lanes in every x86-64 build
// (rsvd_lanes_sse2.cpp), four with AVX2 (rsvd_lanes_avx2.cpp). Included into
// one namespace per instruction set, with the lane primitives L of that set:
//
//   L::W                 lanes
//   L::V, L::M, L::F     W doubles, W 64-bit masks, W floats
//   L::Splat(x)          x in every lane
//   L::Load(p)           the W floats at p, widened; L::Store(p, v): v rounded to floats at p
//   L::Sqrt(v)           square roots (arguments here are sums of squares, never negative)
//   L::All(m), L::Any(m) whether every / some lane of m is set
//   L::RotatePair(y, z, cs, sn)  (W = 4) the rotation of two rows
//
// and defines the routines of rsvd_lanes.h with them.
//
// The matrices are stored element by element side by side: element (i, j)
// of lane w at m[W*((i-1) + (j-1)*n) + w]. Lane w makes exactly the
// operations of ColumnStep and RowStep (rsvd_square_steps.cpp) for its own
// matrix, on the same operands in the same order, rounding to float where
// they store; lanes only put independent matrices side by side, so the bits
// are those of one matrix at a time. Where one lane skips a reflector (a norm
// at or below NORMTOL) and another does not, the skipping lane keeps its
// stored values; a lane with no matrix holds zeros and skips every
// reflector. sgn(x) = x/|x| (+1 for 0) is exactly +1 or -1 for finite x, so
// only non-finite x are divided.
//
// Only compiler built-ins and the primitives here: no inline library
// function may be compiled for the wider instruction set and shared with
// baseline code. The including file includes rsvd_constants.h and
// <type_traits> first.

namespace {

#define RL_INLINE inline __attribute__((always_inline))

template <class L>
struct LaneStep {
  using V = typename L::V;
  using M = typename L::M;
  static constexpr int W = L::W;

  int n;
  float* m;
  double* f;  // n*W: one factor per row and lane
  float* const* colnrm;
  float* const* rownrm;

  static RL_INLINE V Splat(double x) { return L::Splat(x); }
  static RL_INLINE V Abs(V x) { return V(M(x) & ~(M{} + (1LL << 63))); }
  static RL_INLINE V Sgn(V x) {
    const V one = Splat(1.0);
    V s = V(M(one) | (M(x) & (M{} + (1LL << 63))));
    s = x == Splat(0.0) ? one : s;
    const M finite = Abs(x) <= Splat(1.7976931348623157e308);  // the largest finite double
    if (!L::All(finite)) s = finite ? s : x / Abs(x);
    return s;
  }
  // Stores v where `keep` is false, leaves p where it is true; SKIPS false:
  // no lane keeps its values.
  template <bool SKIPS>
  static RL_INLINE void StoreUnless(float* p, M keep, V v) {
    if (SKIPS) {
      L::Store(p, keep ? L::Load(p) : v);
    } else {
      L::Store(p, v);
    }
  }

  float* at(int i, int j) const { return m + W * ((i - 1) + (j - 1) * n); }

  static void StoreNorms(float* const* norms, int k, M skip, V r) {
    for (int w = 0; w < W; ++w) {
      if (norms[w] != nullptr) norms[w][k - 1] = skip[w] ? 0.0f : float(r[w]);
    }
  }

  // A reflector of squared norm z: its norm stored in norms(at) (0 where a
  // lane skips it), then reflect(SKIPS, skip, norm) unless every lane skips;
  // SKIPS (a compile-time true or false) says whether some lane does.
  template <class Reflect>
  static RL_INLINE void Reflector(V z, float* const* norms, int at, Reflect reflect) {
    const M skip = z <= Splat(double(wv::svd::kNormTol));  // a NaN counts as larger
    const V r = L::Sqrt(z);
    StoreNorms(norms, at, skip, r);
    if (L::All(skip)) return;
    if (L::Any(skip)) {
      reflect(std::true_type{}, skip, r);
    } else {
      reflect(std::false_type{}, skip, r);
    }
  }

  void ColumnStep(int k) const {
    float* const ck = at(k, k);
    const int len = n - k + 1;
    V z = Splat(0.0);
    for (int e = 0; e < len; ++e) {
      const V v = L::Load(ck + W * e);
      z = z + v * v;
    }
    Reflector(z, colnrm, k,
              [&](auto skips, M skip, V r) { ColumnReflection<decltype(skips)::value>(k, skip, r); });
  }

  template <bool SKIPS>
  void ColumnReflection(int k, M skip, V r) const {
    float* const ck = at(k, k);
    const int len = n - k + 1;
    const V old = L::Load(ck);
    StoreUnless<SKIPS>(ck, skip, Sgn(old) * (r + Abs(old)));
    if (k == n) return;
    const V h = r * (r + Abs(old));
    for (int j = k + 1; j <= n; ++j) {
      float* const cj = at(k, j);
      V d = Splat(0.0);
      for (int e = 0; e < len; ++e) d = d + L::Load(ck + W * e) * L::Load(cj + W * e);
      const V q = d / h;
      for (int e = 0; e < len; ++e) {
        StoreUnless<SKIPS>(cj + W * e, skip, L::Load(cj + W * e) - q * L::Load(ck + W * e));
      }
    }
    const V t = -Sgn(L::Load(ck));
    for (int j = k + 1; j <= n; ++j) StoreUnless<SKIPS>(at(k, j), skip, t * L::Load(at(k, j)));
  }

  void RowStep(int k) const {
    V z = Splat(0.0);
    for (int j = k + 1; j <= n; ++j) {
      const V v = L::Load(at(k, j));
      z = z + v * v;
    }
    Reflector(z, rownrm, k + 1,
              [&](auto skips, M skip, V r) { RowReflection<decltype(skips)::value>(k, skip, r); });
  }

  template <bool SKIPS>
  void RowReflection(int k, M skip, V r) const {
    const V old = L::Load(at(k, k + 1));
    StoreUnless<SKIPS>(at(k, k + 1), skip, Sgn(old) * (r + Abs(old)));
    const V h = r * (r + Abs(old));
    // The dot products of rows k+1..n with row k are separate sums, each over
    // ascending columns; no row's update touches another row's sum.
    for (int i = k + 1; i <= n; ++i) {
      V d = Splat(0.0);
      for (int j = k + 1; j <= n; ++j) d = d + L::Load(at(k, j)) * L::Load(at(i, j));
      const V q = d / h;
      __builtin_memcpy(f + W * (i - k - 1), &q, sizeof q);
    }
    for (int j = k + 1; j <= n; ++j) {
      const V akj = L::Load(at(k, j));
      for (int i = k + 1; i <= n; ++i) {
        V fi;
        __builtin_memcpy(&fi, f + W * (i - k - 1), sizeof fi);
        StoreUnless<SKIPS>(at(i, j), skip, L::Load(at(i, j)) - fi * akj);
      }
    }
    const V t = -Sgn(L::Load(at(k, k + 1)));
    for (int i = k + 1; i <= n; ++i) StoreUnless<SKIPS>(at(i, k + 1), skip, t * L::Load(at(i, k + 1)));
  }
};

// Step 1 for the n by n matrices a[0..W-1] (a null a[w]: a lane with no
// matrix); colnrm[w] and rownrm[w] receive lane w's n norms (rownrm[w][0] =
// 0). `m` is room for W*n*n floats, `f` for W*n doubles.
template <class L>
void BidiagonaliseLanes(int n, float* const* a, float* const* colnrm, float* const* rownrm, float* m,
                        double* f) {
  constexpr int W = L::W;
  const int size = n * n;
  // Each element's lanes are put together in a register and stored at once:
  // separate stores read back as one would wait for the cache.
  const float zero = 0.0f;
  const float* from[W];
  int step[W];
  for (int w = 0; w < W; ++w) {
    from[w] = a[w] != nullptr ? a[w] : &zero;
    step[w] = a[w] != nullptr;
  }
  for (int e = 0; e < size; ++e) {
    typename L::F x;
    if constexpr (W == 4) {
      x = typename L::F{from[0][e * step[0]], from[1][e * step[1]], from[2][e * step[2]],
                        from[3][e * step[3]]};
    } else {
      x = typename L::F{from[0][e * step[0]], from[1][e * step[1]]};
    }
    __builtin_memcpy(m + W * e, &x, sizeof x);
  }
  for (int w = 0; w < W; ++w) {
    if (rownrm[w] != nullptr) rownrm[w][0] = 0.0f;  // no row step belongs to it
  }
  const LaneStep<L> q{n, m, f, colnrm, rownrm};
  for (int k = 1; k <= n; ++k) {
    q.ColumnStep(k);
    if (k == n) break;
    q.RowStep(k);
  }
  for (int e = 0; e < size; ++e) {
    for (int w = 0; w < W; ++w) {
      if (a[w] != nullptr) a[w][e] = m[W * e + w];
    }
  }
}

// The plane rotations r[c][0..steps[c]-1] of the columns of u[c] (columns ld
// floats apart), c = 0..count-1: (y, z) -> (y*cs + z*sn, z*cs - y*sn) in each
// of the n rows, each rounded to float; W rows at a time, then a pair, then
// a single row. Each row is its own rotation, so rows side by side give the
// bits of one row at a time. N > 0: n is N, known when compiled, so that the
// loops over the rows unroll.
template <class L, int N>
void ApplyRotationsOf(int n, int count, float* const* u, long ld, const wv::RsvdWork::Rotation* const* r,
                      const int* steps) {
  using V = typename L::V;
  constexpr int W = L::W;
  if (N > 0) n = N;
  const int whole = n / W;
  int longest = 0;
  for (int c = 0; c < count; ++c) longest = steps[c] > longest ? steps[c] : longest;
  // Rotation t of every matrix in turn: the rotations of one matrix are a
  // chain through its columns, those of different matrices are not.
  for (int t = 0; t < longest; ++t) {
    for (int c = 0; c < count; ++c) {
      if (t >= steps[c]) continue;
      const wv::RsvdWork::Rotation& rt = r[c][t];
      float* const y = u[c] + (rt.first - 1) * ld;
      float* const z = u[c] + (rt.second - 1) * ld;
      const double cs = rt.cs;
      const double sn = rt.sn;
      const V vc = L::Splat(cs);
      const V vs = L::Splat(sn);
#pragma GCC unroll 4
      for (int q = 0; q < whole; ++q) {
        const V yy = L::Load(y + W * q);
        const V zz = L::Load(z + W * q);
        L::Store(y + W * q, yy * vc + zz * vs);
        L::Store(z + W * q, zz * vc - yy * vs);
      }
      int e = W * whole;
      if constexpr (W > 2) {
        if (n - e >= 2) {
          L::RotatePair(y + e, z + e, cs, sn);
          e += 2;
        }
      }
      if (e < n) {
        const double yy = y[e];
        const double zz = z[e];
        y[e] = float(yy * cs + zz * sn);
        z[e] = float(zz * cs - yy * sn);
      }
    }
  }
}

template <class L>
void ApplyRotationsLanes(int n, int count, float* const* u, long ld, const wv::RsvdWork::Rotation* const* r,
                         const int* steps) {
  switch (n) {
    case 3: ApplyRotationsOf<L, 3>(n, count, u, ld, r, steps); break;
    case 4: ApplyRotationsOf<L, 4>(n, count, u, ld, r, steps); break;
    case 5: ApplyRotationsOf<L, 5>(n, count, u, ld, r, steps); break;
    case 6: ApplyRotationsOf<L, 6>(n, count, u, ld, r, steps); break;
    case 7: ApplyRotationsOf<L, 7>(n, count, u, ld, r, steps); break;
    case 8: ApplyRotationsOf<L, 8>(n, count, u, ld, r, steps); break;
    default: ApplyRotationsOf<L, 0>(n, count, u, ld, r, steps); break;
  }
}

#undef RL_INLINE

}  // namespace

void Bidiagonalise(int n, float* const* a, float* const* colnrm, float* const* rownrm, float* m,
                   double* f) {
  BidiagonaliseLanes<Lanes>(n, a, colnrm, rownrm, m, f);
}

void ApplyRotations(int n, int count, float* const* u, long ld, const wv::RsvdWork::Rotation* const* r,
                    const int* steps) {
  ApplyRotationsLanes<Lanes>(n, count, u, ld, r, steps);
}
