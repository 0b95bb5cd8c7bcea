// Robust regression of each channel of a window on the other channels, with
// the work of the plain form (mregr_plain.cpp) that repeats itself done once:
//  - the winsorised copy of a channel does not depend on which channel is the
//    response, so each channel is winsorised once per window;
//  - every element of one channel's normal equations is an element of the
//    single-precision Gram matrix of all winsorised channels, summed term by
//    term in the same order of positions (a product of two floats is exact in
//    double and commutes);
//  - the descents of the M channels run side by side, one lane each: every
//    line search makes the same number of passes whatever the data, so the
//    lanes stay in step, and their single-precision running sums, each a
//    chain of dependent roundings, overlap instead of leaving the core idle.
// Every lane does the arithmetic of the plain form in its order.
#include "mregr.h"

#include <cmath>

#include "klanes.h"
#include "matinv.h"
#include "mregr_plain.h"
#include "robust.h"
#include "searches.h"
#include "work.h"

namespace rb {

namespace {

// Channel (0-based) of regressor j of the regression of channel i: channel
// j+1, with channel 0 in channel i's place.
inline int Regressor(int i, int j) { return (i >= 1 && j == i - 1) ? 0 : j + 1; }

struct Shape {
  int M, m, n, ld;
  double dn;
};

// Copies the window, winsorises every channel once and forms the start of
// every lane from the common Gram matrix.
void Starts(const float* X, int J, const Shape& s, Workspace& ws) {
  const int M = s.M, m = s.m, n = s.n, ld = s.ld;
  double* win = ws.window.data();
  double* winByN = ws.windowByN.data();
  float* winz = ws.winsorised.data();
  for (int k = 0; k < n; ++k) {
    const float* col = X + static_cast<long>(J - 1 + k) * M;
    for (int c = 0; c < ld; ++c) {
      const float v = c < M ? col[c] : 0.0f;
      win[k * ld + c] = double(v);
      winByN[k * ld + c] = double(v) / s.dn;
      winz[k * ld + c] = v;
    }
  }
  klanes::Vinzor(ws.isa, winz, ld, n, s.dn);
  klanes::GramFloat(ws.isa, winz, ld, n, M, ws.gram.data());

  const float* gram = ws.gram.data();
  float* G = ws.normalG.data();
  float* GI = ws.normalGI.data();
  float* B = ws.normalB.data();
  float* e = ws.coef.data();
  for (int q = 0; q < m * ld; ++q) e[q] = 0.0f;
  for (int i = 0; i < M; ++i) {
    for (int j = 0; j < m; ++j) {
      const int cj = Regressor(i, j);
      B[j] = gram[i * ld + cj];
      for (int l = 0; l < m; ++l) G[j + l * m] = gram[cj * ld + Regressor(i, l)];
    }
    wv::MATRINV(m, G, GI, ws.matinv);
    for (int j = 0; j < m; ++j) {
      double acc = 0.0;
      for (int l = 0; l < m; ++l) acc += double(GI[j + l * m]) * double(B[l]);
      e[j * ld + i] = float(acc);
    }
  }
}

// Flags the lanes for which `want` holds; false when there is none.
template <class Want>
bool FlagLanes(const Shape& s, Workspace& ws, Want want) {
  bool any = false;
  for (int q = 0; q < s.ld; ++q) {
    const bool on = q < s.M && want(ws.lanes[q]);
    ws.laneOn[q] = on;
    any |= on;
  }
  return any;
}

// Probe coefficients D = E - x SG of lane i at its unrounded point x, as set p.
inline void ProbePoint(const Shape& s, Workspace& ws, int i, int p, double x) {
  const int m = s.m, ld = s.ld;
  const float* e = ws.coef.data();
  const float* sg = ws.slope.data();
  double* probe = ws.probeCoef.data();
  for (int j = 0; j < m; ++j)
    probe[(p * m + j) * ld + i] = double(float(double(e[j * ld + i]) - x * double(sg[j * ld + i])));
}

// Golden-section searches of every active lane along -SG, side by side.
void LineSearches(const Shape& s, Workspace& ws) {
  const int M = s.M, ld = s.ld;
  float* crit = ws.probeCrit.data();
  for (int i = 0; i < M; ++i) {
    LaneSearch& L = ws.lanes[i];
    L.searching = L.active;
    L.search = RegressionSearch{};
  }
  while (FlagLanes(s, ws, [](const LaneSearch& L) { return L.searching; })) {
    // Every lane still searching is in the same pass: the first pass needs
    // both points, each later one a single point.
    int P = 1;
    for (int i = 0; i < M; ++i) {
      LaneSearch& L = ws.lanes[i];
      if (!L.searching) continue;
      RegressionSearch& S = L.search;
      S.Pass();
      int p = 0;
      if (S.need1) ProbePoint(s, ws, i, p++, L.xv1 = S.Point1());
      if (S.need2) ProbePoint(s, ws, i, p++, L.xv2 = S.Point2());
      P = p;
    }
    klanes::RegressionProbe(ws.isa, ws.window.data(), ld, s.n, s.m, P, ws.laneOn.data(),
                            ws.probeCoef.data(), s.dn, crit);
    for (int i = 0; i < M; ++i) {
      LaneSearch& L = ws.lanes[i];
      if (!L.searching) continue;
      RegressionSearch& S = L.search;
      int p = 0;
      if (S.need1) S.Probed1(L.xv1, crit[p++ * ld + i]);
      if (S.need2) S.Probed2(L.xv2, crit[p * ld + i]);
      if (S.EndPass()) L.searching = false;
    }
  }
}

// The least-absolute-deviation descents of all lanes from their starts.
void Descents(const Shape& s, Workspace& ws) {
  const int M = s.M, m = s.m, ld = s.ld;
  float* e = ws.coef.data();
  float* sg = ws.slope.data();
  double* coefW = ws.coefWide.data();
  double* slopeW = ws.slopeWide.data();
  for (int q = 0; q < m * ld; ++q) {
    coefW[q] = double(e[q]);
    sg[q] = 0.0f;
  }
  for (int i = 0; i < M; ++i) {
    ws.lanes[i] = LaneSearch{};
    ws.lanes[i].active = true;
  }
  while (FlagLanes(s, ws, [](const LaneSearch& L) { return L.active; })) {
    klanes::RegressionGradient(ws.isa, ws.window.data(), ws.windowByN.data(), ld, s.n, m,
                               ws.laneOn.data(), coefW, s.dn, ws.critAtCoef.data(), slopeW,
                               ws.slopeSums.data());
    for (int i = 0; i < M; ++i) {
      LaneSearch& L = ws.lanes[i];
      if (!L.active) continue;
      L.F = ws.critAtCoef[i];
      for (int j = 0; j < m; ++j) sg[j * ld + i] = float(slopeW[j * ld + i]);
    }

    LineSearches(s, ws);

    for (int i = 0; i < M; ++i) {
      LaneSearch& L = ws.lanes[i];
      if (!L.active) continue;
      const Descent next = DescentStep(++L.iter, L.F, L.search.Fnew);
      if (next == Descent::kStop) {  // no promised decrease: no step
        L.active = false;
        continue;
      }
      for (int j = 0; j < m; ++j) {
        float& ej = e[j * ld + i];
        ej = float(double(ej) - L.search.t * double(sg[j * ld + i]));
        coefW[j * ld + i] = double(ej);
      }
      if (next == Descent::kLast) L.active = false;
    }
  }
}

}  // namespace

void MREGR(const float* X, float* XPRED, int JFIRST, int M, int L, int NWIN, int JSTART,
           float* RSQ, Workspace& ws) {
  // Shapes the program never passes keep the plain form.
  if (M < 2 || NWIN < 1) {
    std::vector<float> unread(RSQ ? 0 : std::size_t(M > 0 ? M : 0));
    plain::MREGR(X, XPRED, JFIRST, M, L, NWIN, JSTART, RSQ ? RSQ : unread.data());
    return;
  }
  Shape s;
  s.M = M;
  s.m = M - 1;
  s.n = NWIN;
  s.ld = (M + 3) / 4 * 4;
  s.dn = double(NWIN);
  const long nld = long(s.n) * s.ld, mld = long(s.m) * s.ld;
  wv::Grow(ws.window, std::size_t(nld));
  wv::Grow(ws.windowByN, std::size_t(nld));
  wv::Grow(ws.winsorised, std::size_t(nld));
  wv::Grow(ws.fitted, std::size_t(nld));
  wv::Grow(ws.gram, std::size_t(long(M) * s.ld));
  wv::Grow(ws.normalG, std::size_t(long(s.m) * s.m));
  wv::Grow(ws.normalGI, std::size_t(long(s.m) * s.m));
  wv::Grow(ws.normalB, std::size_t(s.m));
  wv::Grow(ws.coef, std::size_t(mld));
  wv::Grow(ws.slope, std::size_t(mld));
  wv::Grow(ws.coefWide, std::size_t(mld));
  wv::Grow(ws.slopeWide, std::size_t(mld));
  wv::Grow(ws.probeCoef, std::size_t(2 * mld));
  wv::Grow(ws.critAtCoef, std::size_t(s.ld));
  wv::Grow(ws.probeCrit, std::size_t(2 * s.ld));
  wv::Grow(ws.slopeSums, std::size_t(4L * s.m));
  wv::Grow(ws.scoreResponse, std::size_t(s.n));
  wv::Grow(ws.scoreFitted, std::size_t(s.n));
  wv::Grow(ws.laneOn, std::size_t(s.ld));
  wv::Grow(ws.lanes, std::size_t(M));

  const int J = JSTART;
  Starts(X, J, s, ws);
  Descents(s, ws);

  // Fitted values on the raw window, only at the positions that are read: the
  // score reads all of them, the predictions all positions of a level's first
  // window and the newest one of every later window.
  const bool firstWindow = (JSTART == JFIRST);
  const int k0 = (RSQ || firstWindow) ? 0 : s.n - 1;
  const long row0 = long(k0) * s.ld;
  klanes::RegressionFit(ws.isa, ws.window.data() + row0, s.ld, s.n - k0, s.m, ws.coefWide.data(),
                        ws.fitted.data() + row0);
  const float* fit = ws.fitted.data();
  for (int i = 0; i < M; ++i) {
    if (firstWindow) {
      for (int k = 0; k < s.n; ++k)
        XPRED[static_cast<long>(J - 1 + k) * M + i] = fit[static_cast<long>(k) * s.ld + i];
    } else {
      XPRED[static_cast<long>(J - 1 + s.n - 1) * M + i] =
          fit[static_cast<long>(s.n - 1) * s.ld + i];
    }
  }
  if (!RSQ) return;
  float* yrow = ws.scoreResponse.data();
  float* fitrow = ws.scoreFitted.data();
  for (int i = 0; i < M; ++i) {
    for (int k = 0; k < s.n; ++k) {
      yrow[k] = X[static_cast<long>(J - 1 + k) * M + i];
      fitrow[k] = fit[static_cast<long>(k) * s.ld + i];
    }
    float R = 0.0f;
    ROBCORRCOEFF(NWIN, yrow, fitrow, R, ws.est);
    RSQ[i] = float(double(R) * double(R));
  }
}

}  // namespace rb
