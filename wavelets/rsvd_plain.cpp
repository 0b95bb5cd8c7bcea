// Singular value decomposition by Householder bidiagonalisation and
// implicit-shift QR, in its plain form. The callers use the singular vectors as delivered, so the
// signs of their results rest on this exact sequence of reflections, sign
// changes, rotations and exchanges, and on the points where values are stored
// as floats: every element of A, U, V, S and the work vectors is a float, and
// rotation cosines and sines, reflector scales and sums stay in double.
#include "rsvd_plain.h"

#include <cmath>
#include <vector>

#include "matrix.h"
#include "rsvd_steps.h"
#include "runtime.h"

namespace wv::plain {
namespace {

using svd::kMaxSweeps;
using svd::kNormTol;
using svd::Sgn;

// Dimensions and arrays of one call, so that the stages can be separate
// functions.
struct Problem {
  Mat a, u, v;
  Vec s, colnrm, rownrm, offdiag;
  int m, n, nextra, nu, nv;
};

// Rotation of a pair of stored values: (y, z) -> (y*cs + z*sn, z*cs - y*sn).
void Rotate(float& y, float& z, double cs, double sn) {
  const double yy = y;
  const double zz = z;
  y = float(yy * cs + zz * sn);
  z = float(zz * cs - yy * sn);
}

void Bidiagonalise(const Problem& p) {
  const Mat& a = p.a;
  const int last = p.n + p.nextra;
  for (int k = 1; k <= p.n; ++k) {
    // Column step.
    double z = 0.0;
    for (int i = k; i <= p.m; ++i) z += double(a(i, k)) * double(a(i, k));
    p.colnrm(k) = 0.0f;
    if (!(z <= double(kNormTol))) {
      const double r = rt::CheckedSqrt(z);
      p.colnrm(k) = float(r);
      const double old = a(k, k);
      a(k, k) = float(Sgn(old) * (r + std::fabs(old)));
      if (k < last) {
        const double h = r * (r + std::fabs(old));
        for (int j = k + 1; j <= last; ++j) {
          double d = 0.0;
          for (int i = k; i <= p.m; ++i) d += double(a(i, k)) * double(a(i, j));
          const double f = d / h;
          for (int i = k; i <= p.m; ++i) a(i, j) = float(double(a(i, j)) - f * double(a(i, k)));
        }
        const double t = -Sgn(a(k, k));
        for (int j = k + 1; j <= last; ++j) a(k, j) = float(t * double(a(k, j)));
      }
    }
    if (k == p.n) break;

    // Row step; it never touches the extra columns.
    z = 0.0;
    for (int j = k + 1; j <= p.n; ++j) z += double(a(k, j)) * double(a(k, j));
    p.rownrm(k + 1) = 0.0f;
    if (z <= double(kNormTol)) continue;
    const double r = rt::CheckedSqrt(z);
    p.rownrm(k + 1) = float(r);
    const double old = a(k, k + 1);
    a(k, k + 1) = float(Sgn(old) * (r + std::fabs(old)));
    if (k < p.m) {
      const double h = r * (r + std::fabs(old));
      for (int i = k + 1; i <= p.m; ++i) {
        double d = 0.0;
        for (int j = k + 1; j <= p.n; ++j) d += double(a(k, j)) * double(a(i, j));
        const double f = d / h;
        for (int j = k + 1; j <= p.n; ++j) a(i, j) = float(double(a(i, j)) - f * double(a(k, j)));
      }
    }
    const double t = -Sgn(a(k, k + 1));
    for (int i = k + 1; i <= p.m; ++i) a(i, k + 1) = float(t * double(a(i, k + 1)));
  }
}

// Step 2: working diagonal and superdiagonal, tolerance, unit U and V.
float SetUp(const Problem& p) {
  return svd::SetUp(p.n, p.colnrm, p.rownrm, p.s, p.offdiag, p.u, p.m, p.nu, p.v, p.nv);
}

// The literal form checks every root's argument, as the run-time library does.
double Root(double x) { return rt::CheckedSqrt(x); }

// Step 3 item 2: S(L-1) is negligible; cancel OFFDIAG(L..K) by rotations
// against row L-1.
void Cancel(const Problem& p, int l, int k, float eps) {
  svd::Cancel(p.s, p.offdiag, l, k, eps, Root, [&](int y, int z, double cs, double sn) {
    if (p.nu != 0) {
      for (int j = 1; j <= p.n; ++j) Rotate(p.u(j, y), p.u(j, z), cs, sn);
    }
    for (int j = p.n + 1; j <= p.n + p.nextra; ++j) Rotate(p.a(y, j), p.a(z, j), cs, sn);
  });
}

// Cosine and sine that rotate (f, h) onto (z, 0); z = 0 would give 0/0 and
// there any rotation does, so the identity is used.
void Givens(float f, float h, double z, double& cs, double& sn) {
  if (z == 0.0) {
    cs = 1.0;
    sn = 0.0;
  } else {
    cs = double(f) / z;
    sn = double(h) / z;
  }
}

// Step 3 item 4: one implicit-shift QR sweep over L..K.
void Sweep(const Problem& p, int l, int k) {
  float x = p.s(l);
  float f = svd::SweepStart(x, p.s(k - 1), p.s(k), p.offdiag(k - 1), p.offdiag(k), Root);
  double cs = 1.0;
  double sn = 1.0;
  for (int i = l + 1; i <= k; ++i) {
    float g = p.offdiag(i);
    float y = p.s(i);
    float h = float(sn * double(g));
    g = float(cs * double(g));
    double z = Root(double(f) * double(f) + double(h) * double(h));
    p.offdiag(i - 1) = float(z);
    Givens(f, h, z, cs, sn);
    f = float(double(x) * cs + double(g) * sn);
    g = float(double(g) * cs - double(x) * sn);
    h = float(double(y) * sn);
    y = float(double(y) * cs);
    if (p.nv != 0) {
      for (int j = 1; j <= p.n; ++j) Rotate(p.v(j, i - 1), p.v(j, i), cs, sn);
    }
    z = Root(double(f) * double(f) + double(h) * double(h));
    p.s(i - 1) = float(z);
    Givens(f, h, z, cs, sn);
    f = float(cs * double(g) + sn * double(y));
    x = float(cs * double(y) - sn * double(g));
    if (p.nu != 0) {
      for (int j = 1; j <= p.n; ++j) Rotate(p.u(j, i - 1), p.u(j, i), cs, sn);
    }
    for (int j = p.n + 1; j <= p.n + p.nextra; ++j) Rotate(p.a(i - 1, j), p.a(i, j), cs, sn);
  }
  p.offdiag(l) = 0.0f;
  p.offdiag(k) = f;
  p.s(k) = x;
}

// Step 3. Returns false when a singular value does not converge.
bool Diagonalise(const Problem& p, float eps) {
  for (int k = p.n; k >= 1; --k) {
    for (int sweeps = 0;; ++sweeps) {
      int l = k;
      for (; l >= 1; --l) {
        if (std::fabs(p.offdiag(l)) <= eps) break;
        if (std::fabs(p.s(l - 1)) <= eps) {
          Cancel(p, l, k, eps);
          break;
        }
      }
      if (l == k) {
        if (p.s(k) < 0.0f) {
          p.s(k) = -p.s(k);
          if (p.nv != 0) {
            for (int j = 1; j <= p.n; ++j) p.v(j, k) = -p.v(j, k);
          }
        }
        break;
      }
      if (sweeps == kMaxSweeps) return false;
      Sweep(p, l, k);
    }
  }
  return true;
}

// Step 4: selection sort into descending order; the lowest index wins among
// equal values, and a NaN counts as greater than anything.
void Sort(const Problem& p) {
  svd::Sort(p.n, p.s, [&](int jmax, int k) {
    if (p.nv != 0) svd::SwapColumns(p.v, p.n, jmax, k);
    if (p.nu != 0) svd::SwapColumns(p.u, p.n, jmax, k);
    for (int j = p.n + 1; j <= p.n + p.nextra; ++j) {
      const float t = p.a(jmax, j);
      p.a(jmax, j) = p.a(k, j);
      p.a(k, j) = t;
    }
  });
}

// Step 5: apply the stored reflectors to U, then to V.
void BackTransform(const Problem& p) {
  const Mat& a = p.a;
  if (p.nu != 0) {
    for (int k = p.n; k >= 1; --k) {
      if (p.colnrm(k) == 0.0f) continue;
      const double t = -Sgn(a(k, k));
      for (int j = 1; j <= p.nu; ++j) p.u(k, j) = float(t * double(p.u(k, j)));
      const double h = double(p.colnrm(k)) * std::fabs(double(a(k, k)));
      for (int j = 1; j <= p.nu; ++j) {
        double d = 0.0;
        for (int i = k; i <= p.m; ++i) d += double(a(i, k)) * double(p.u(i, j));
        const double f = d / h;
        for (int i = k; i <= p.m; ++i) p.u(i, j) = float(double(p.u(i, j)) - f * double(a(i, k)));
      }
    }
  }
  if (p.nv != 0 && p.n >= 2) svd::BackTransformV(p.n, a, p.rownrm, p.v, p.nv);
}

void FillNaN(const Problem& p) { svd::FillNaN(p.n, p.s, p.u, p.m, p.nu, p.v, p.nv); }

}  // namespace

void RSVD(float* A, int MDIM, int NDIM, int M, int N, int NEXTRA, int NU, int NV,
          float* S, float* U, float* V) {
  std::vector<float> colnrm(static_cast<std::size_t>(MDIM > 0 ? MDIM : 0), 0.0f);
  std::vector<float> rownrm(colnrm.size(), 0.0f);
  std::vector<float> offdiag(colnrm.size(), 0.0f);
  const Problem p{Mat{A, MDIM}, Mat{U, MDIM}, Mat{V, NDIM}, Vec{S},
                  Vec{colnrm.data()}, Vec{rownrm.data()}, Vec{offdiag.data()},
                  M, N, NEXTRA, NU, NV};

  // A NaN would keep the sweeps from ending and an infinity yields NaNs: such
  // input gets NaN results at once.
  for (int j = 1; j <= N + NEXTRA; ++j) {
    for (int i = 1; i <= M; ++i) {
      if (!std::isfinite(p.a(i, j))) {
        FillNaN(p);
        return;
      }
    }
  }

  Bidiagonalise(p);
  const float eps = SetUp(p);
  if (!Diagonalise(p, eps)) {
    FillNaN(p);
    return;
  }
  Sort(p);
  BackTransform(p);
}

}  // namespace wv::plain
