// Robust principal direction of a window: from the leading singular vector of
// the winsorised second-moment matrix, climb the mean absolute projection of
// the raw columns along the tangent part of its gradient, with a golden-section
// search over the normalised points of each step. This is the plain form:
// every sum is written in the order and precision the results depend on.
#include "robprinc_plain.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "matrix.h"
#include "robust_plain.h"
#include "rsvd_plain.h"
#include "runtime.h"
#include "searches.h"

namespace rb::plain {

namespace {

struct Data {
  int M;
  int I1, I2;
  double dn;  // N as a floating-point divisor
  wv::Mat x;
};

// Projection of column k on w, in double from 0.
double Projection(const Data& d, const wv::Vec& w, int k) {
  double p = 0.0;
  for (int i = 1; i <= d.M; ++i) p += double(w(i)) * double(d.x(i, k));
  return p;
}

// Mean absolute projection on w as a single-precision running sum.
float Criterion(const Data& d, const wv::Vec& w) {
  float f = 0.0f;
  for (int k = d.I1; k <= d.I2; ++k)
    f = float(double(f) + std::fabs(Projection(d, w, k)) / d.dn);
  return f;
}

}  // namespace

void ROBPRINC(const float* X, int M, int L, int I1, int I2, int N, float* Y) {
  ROBPRINC(X, M, L, I1, I2, N, Y, nullptr);
}

void ROBPRINC(const float* X, int M, int L, int I1, int I2, int N, float* Y,
              SearchTrace* trace) {
  (void)L;  // only bounds the column index
  const int m = M > 0 ? M : 0;
  const int n = N > 0 ? N : 0;
  std::vector<float> secMomBuf = rt::AllocReals(std::int64_t(m) * m);
  std::vector<float> svUBuf = rt::AllocReals(std::int64_t(m) * m);
  std::vector<float> svVBuf = rt::AllocReals(std::int64_t(m) * m);
  std::vector<float> svSBuf = rt::AllocReals(m);
  std::vector<float> dirBuf = rt::AllocReals(m), gradBuf = rt::AllocReals(m);
  std::vector<float> tangBuf = rt::AllocReals(m);
  std::vector<float> rowWinBuf = rt::AllocReals(n);
  std::vector<float> winZBuf = rt::AllocReals(std::int64_t(m) * n);
  const int cols = I2 >= I1 ? I2 - I1 + 1 : 0;
  std::vector<double> sign(std::size_t(cols), 1.0);

  // X is only read through this view.
  const wv::Mat x{const_cast<float*>(X), M};
  const wv::Mat secMom{secMomBuf.data(), m}, svU{svUBuf.data(), m};
  const wv::Mat winZ{winZBuf.data(), m};
  const wv::Vec dir{dirBuf.data()}, grad{gradBuf.data()};
  const wv::Vec rowWin{rowWinBuf.data()}, y{Y};
  const Data data{M, I1, I2, double(N), x};

  // 1. Winsorised copy of the N columns from I1.
  for (int j = 1; j <= M; ++j) {
    for (int k = 1; k <= N; ++k) rowWin(k) = x(j, I1 + k - 1);
    VINZOR(N, rowWinBuf.data());
    for (int k = 1; k <= N; ++k) winZ(j, k) = rowWin(k);
  }

  // 2. Second moments, means not removed.
  for (int i = 1; i <= M; ++i) {
    for (int j = 1; j <= i; ++j) {
      double s = 0.0;
      for (int k = 1; k <= N; ++k) s += double(winZ(i, k)) * double(winZ(j, k));
      const float q = float(s / double(N));
      secMom(i, j) = q;
      secMom(j, i) = q;
    }
  }

  // 3. Start from the leading left singular vector, sign as delivered.
  wv::plain::RSVD(secMomBuf.data(), M, M, M, M, 0, M, M, svSBuf.data(), svUBuf.data(), svVBuf.data());
  for (int i = 1; i <= M; ++i) dir(i) = svU(i, 1);

  // 4-5. Climb; the result is left in Y.
  DirectionClimb climb;
  climb.Start(M, dirBuf.data(), gradBuf.data(), tangBuf.data(), Y, trace);
  for (;;) {
    switch (climb.need) {
      case DirectionClimb::Need::kGradient: {
        // a. Criterion at Dir, with the projection signs for the gradient; a
        //    zero or undefined projection counts +1.
        float F0 = 0.0f;
        for (int k = I1; k <= I2; ++k) {
          const double p = Projection(data, dir, k);
          F0 = float(double(F0) + std::fabs(p) / data.dn);
          sign[std::size_t(k - I1)] = (p < 0.0) ? -1.0 : 1.0;
        }
        // b. Gradient, not divided by N.
        for (int j = 1; j <= M; ++j) {
          double s = 0.0;
          for (int k = I1; k <= I2; ++k) s += sign[std::size_t(k - I1)] * double(x(j, k));
          grad(j) = float(s);
        }
        climb.Gradient(F0);
        break;
      }
      case DirectionClimb::Need::kProbe:
        climb.Probed(Criterion(data, y));
        break;
      case DirectionClimb::Need::kDone:
        return;
    }
  }
}

}  // namespace rb::plain
