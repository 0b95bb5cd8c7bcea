// Robust regression of each channel of a window on the other channels, with
// the work of the plain form (mregr_plain.cpp) that repeats itself done once:
//  - the winsorised copy of a channel does not depend on which channel is the
//    response, so each channel is winsorised once per window;
//  - every element of one channel's normal equations is an element of the
//    single-precision Gram matrix of all winsorised channels, summed term by
//    term in the same order of positions (a product of two floats is exact in
//    double and commutes);
//  - the descents of the M channels run side by side, one lane each, and
//    those of several windows of a level together (MREGRWindows): every line
//    search makes the same number of passes whatever the data, so the lanes
//    stay in step, and their single-precision running sums, each a chain of
//    dependent roundings, overlap instead of leaving the core idle;
//  - the columns of a level are widened (and divided by n) once for all the
//    windows that read them;
//  - nothing unread is formed: without a score, the fitted values only at
//    the positions the predictions take.
// Every lane does the arithmetic of the plain form in its order.
#include "mregr.h"

#include <algorithm>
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

// Lane b*Mp + i is the regression of channel i of window b (lanes i >= M of a
// window idle; Mp: M rounded up to whole lane groups of the kernels, so that
// no group spans two windows); ld lanes in all. The winsorised channels stand
// in rows of ld values in the same places.
//
// The columns of the windows are stored widened, one row each: the Mp
// channels, and, where the rows of a window are few enough to stay in the
// nearer caches, each lane's regressors after them in their order (m rows of
// Mp), so that the criterion loads them instead of choosing them.
constexpr long kGatheredBytes = 512 * 1024;

struct Shape {
  Isa isa;  // of the kernels
  int M, m, n, B, Mp, ld;
  bool gathered;
  bool narrow;  // the winsorised copy in floats
  int row;  // doubles of a stored column
  double dn;
};

Shape ShapeOf(Isa isa, int M, int NWIN, int B) {
  Shape s;
  s.isa = klanes::KernelIsa(isa, M, NWIN);
  s.M = M;
  s.m = M - 1;
  s.n = NWIN;
  s.B = B;
  s.Mp = klanes::PaddedChannels(s.isa, M);
  s.ld = B * s.Mp;
  s.gathered = 2L * NWIN * s.m * s.Mp * long(sizeof(double)) <= kGatheredBytes;
  s.row = s.gathered ? (1 + s.m) * s.Mp : s.Mp;
  s.narrow = NarrowWindow(NWIN, s.ld);
  s.dn = double(NWIN);
  return s;
}

void GrowFor(const Shape& s, Workspace& ws) {
  const std::size_t nld = std::size_t(s.n) * s.ld, mld = std::size_t(s.m) * s.ld;
  if (s.narrow)
    wv::Grow(ws.winsorisedNarrow, nld);
  else
    wv::Grow(ws.winsorised, nld);
  wv::Grow(ws.gram, std::size_t(s.M) * s.Mp);
  wv::Grow(ws.normalG, std::size_t(s.B) * s.M * s.m * s.m);
  wv::Grow(ws.normalB, std::size_t(s.B) * s.M * s.m);
  wv::Grow(ws.normalPtr, std::size_t(s.B) * s.M);
  wv::Grow(ws.coef, mld);
  wv::Grow(ws.slope, mld);
  wv::Grow(ws.coefWide, mld);
  wv::Grow(ws.slopeWide, mld);
  wv::Grow(ws.probeCoef, 2 * mld);
  wv::Grow(ws.critAtCoef, std::size_t(s.ld));
  wv::Grow(ws.probeCrit, 2 * std::size_t(s.ld));
  wv::Grow(ws.probePoints, 2 * std::size_t(s.ld));
  wv::Grow(ws.slopeSums, 32 * std::size_t(s.m));
  wv::Grow(ws.scoreResponse, std::size_t(s.n));
  wv::Grow(ws.scoreFitted, std::size_t(s.n));
  wv::Grow(ws.laneOn, std::size_t(s.ld));
  wv::Grow(ws.lanes, std::size_t(s.ld));
  for (auto* v : {&ws.groupX, &ws.groupXdn}) wv::Grow(*v, std::size_t(s.ld / 4));
  wv::Grow(ws.groupLane, std::size_t(s.ld / 4));
}

// Copies the columns of X from `from` to `to` into the store, widened and
// divided by n (each column of a level is copied once, whichever windows
// read it), with the lanes' regressors where they are gathered.
void Store(const float* X, int from, int to, const Shape& s, Workspace& ws) {
  const int M = s.M, Mp = s.Mp;
  for (int j = from; j <= to; ++j) {
    const float* col = X + static_cast<long>(j - 1) * M;
    double* x = ws.columns.data() + long(j - ws.columnsFrom) * s.row;
    for (int c = 0; c < Mp; ++c) x[c] = c < M ? double(col[c]) : 0.0;
    if (!s.gathered) continue;
    double* d = ws.columnsByN.data() + long(j - ws.columnsFrom) * s.row;
    for (int c = 0; c < Mp; ++c) d[c] = x[c] / s.dn;
    for (int l = 0; l < s.m; ++l)
      for (int i = 0; i < Mp; ++i) {
        const int c = i < M ? Regressor(i, l) : M;  // an idle lane reads a padding zero
        x[(1 + l) * Mp + i] = x[c];
        d[(1 + l) * Mp + i] = d[c];
      }
  }
}

// Makes sure the store holds the columns of the windows from J[0..B)
// (consecutive); with `following`, the columns copied for the previous
// windows of the same level are kept (moved to the front when the store is
// full). Then points every four lanes at their window's columns.
void Columns(const float* X, const int* J, bool following, const Shape& s, Workspace& ws) {
  const int first = J[0], last = J[s.B - 1] + s.n - 1;
  const bool keep = following && ws.columnsM == s.M && ws.columnsN == s.n &&
                    ws.columnsRow == s.row &&
                    first >= ws.columnsFrom && first <= ws.columnsNext &&
                    last - first + 1 <= ws.columnsCap;
  if (!keep) {
    ws.columnsM = s.M;
    ws.columnsN = s.n;
    ws.columnsRow = s.row;
    ws.columnsCap = last - first + 1 + 128;
    wv::Grow(ws.columns, std::size_t(ws.columnsCap) * s.row);
    if (s.gathered) wv::Grow(ws.columnsByN, std::size_t(ws.columnsCap) * s.row);
    ws.columnsFrom = ws.columnsNext = first;
  } else if (last >= ws.columnsFrom + ws.columnsCap) {
    const long drop = long(first - ws.columnsFrom) * s.row;
    const long kept = long(ws.columnsNext - first) * s.row;
    for (auto* v : {&ws.columns, &ws.columnsByN})
      if (!v->empty()) std::copy(v->begin() + drop, v->begin() + drop + kept, v->begin());
    ws.columnsFrom = first;
  }
  if (last >= ws.columnsNext) {
    Store(X, ws.columnsNext, last, s, ws);
    ws.columnsNext = last + 1;
  }
  for (int g4 = 0; g4 < s.ld / 4; ++g4) {
    const int b = 4 * g4 / s.Mp;
    const long row = long(J[b] - ws.columnsFrom) * s.row;
    ws.groupX[g4] = ws.columns.data() + row;
    ws.groupXdn[g4] = s.gathered ? ws.columnsByN.data() + row : nullptr;
    ws.groupLane[g4] = 4 * g4 - b * s.Mp;
  }
}

// Winsorises every channel of every window once and forms the start of every
// lane from its window's Gram matrix.
void Starts(const float* X, const int* J, const Shape& s, Workspace& ws) {
  const int M = s.M, m = s.m, n = s.n, ld = s.ld;
  // Floats where the window is large, else doubles that hold them (no
  // conversions in the winsorisation's passes).
  auto winsorise = [&](auto* winz) {
    for (int k = 0; k < n; ++k) {
      auto* wk = winz + long(k) * ld;
      for (int b = 0; b < s.B; ++b) {
        const float* col = X + static_cast<long>(J[b] - 1 + k) * M;
        for (int i = 0; i < M; ++i) wk[b * s.Mp + i] = col[i];
        for (int i = M; i < s.Mp; ++i) wk[b * s.Mp + i] = 0.0f;
      }
    }
    klanes::Vinzor(s.isa, winz, ld, n, s.dn);
  };
  auto gramOf = [&](int b) {
    if (s.narrow)
      klanes::GramFloat(s.isa, ws.winsorisedNarrow.data() + b * s.Mp, ld, n, M, s.Mp,
                        ws.gram.data());
    else
      klanes::GramFloat(s.isa, ws.winsorised.data() + b * s.Mp, ld, n, M, s.Mp, ws.gram.data());
  };
  if (s.narrow)
    winsorise(ws.winsorisedNarrow.data());
  else
    winsorise(ws.winsorised.data());

  // The normal equations of every lane from its window's Gram matrix, all
  // inverted side by side, each as MATRINV inverts it alone.
  const float* gram = ws.gram.data();
  const long mm = long(m) * m;
  float* e = ws.coef.data();
  for (int q = 0; q < m * ld; ++q) e[q] = 0.0f;
  for (int b = 0; b < s.B; ++b) {
    gramOf(b);
    for (int i = 0; i < M; ++i) {
      const int lane = b * M + i;
      float* G = ws.normalG.data() + lane * mm;
      float* B = ws.normalB.data() + long(lane) * m;
      for (int j = 0; j < m; ++j) {
        const int cj = Regressor(i, j);
        B[j] = gram[i * s.Mp + cj];
        for (int l = 0; l < m; ++l) G[j + l * m] = gram[cj * s.Mp + Regressor(i, l)];
      }
      ws.normalPtr[lane] = G;
    }
  }
  ws.matinv.isa = ws.isa;
  wv::MATRINVBatch(s.B * M, m, ws.normalPtr.data(), ws.matinv);
  for (int b = 0; b < s.B; ++b)
    for (int i = 0; i < M; ++i) {
      const int lane = b * M + i;
      const float* GI = ws.normalG.data() + lane * mm;
      const float* B = ws.normalB.data() + long(lane) * m;
      for (int j = 0; j < m; ++j) {
        double acc = 0.0;
        for (int l = 0; l < m; ++l) acc += double(GI[j + l * m]) * double(B[l]);
        e[j * ld + b * s.Mp + i] = float(acc);
      }
    }
}

// Flags the lanes for which `want` holds; false when there is none.
template <class Want>
bool FlagLanes(const Shape& s, Workspace& ws, Want want) {
  bool any = false;
  for (int q = 0; q < s.ld; ++q) {
    const bool on = q % s.Mp < s.M && want(ws.lanes[q]);
    ws.laneOn[q] = on;
    any |= on;
  }
  return any;
}

// Golden-section searches of every active lane along -SG, side by side.
void LineSearches(const Shape& s, Workspace& ws) {
  const int ld = s.ld;
  float* crit = ws.probeCrit.data();
  // Each lane's probe points (P sets of ld). The kernel forms coefficients
  // for whole groups of lanes; those of lanes not searching (at a point of
  // theirs, or 0) are never read.
  double* points = ws.probePoints.data();
  for (int q = 0; q < 2 * ld; ++q) points[q] = 0.0;
  for (int i = 0; i < s.ld; ++i) {
    LaneSearch& L = ws.lanes[i];
    L.searching = L.active;
    L.search = RegressionSearch{};
  }
  while (FlagLanes(s, ws, [](const LaneSearch& L) { return L.searching; })) {
    // Every lane still searching is in the same pass: the first pass needs
    // both points, each later one a single point.
    int P = 1;
    for (int i = 0; i < s.ld; ++i) {
      LaneSearch& L = ws.lanes[i];
      if (!L.searching) continue;
      RegressionSearch& S = L.search;
      S.Pass();
      int p = 0;
      if (S.need1) points[p++ * ld + i] = L.xv1 = S.Point1();
      if (S.need2) points[p++ * ld + i] = L.xv2 = S.Point2();
      P = p;
    }
    klanes::ProbeCoefficients(s.isa, ld, s.m, P, ws.laneOn.data(), ws.coef.data(),
                              ws.slope.data(), points, ws.probeCoef.data());
    klanes::RegressionProbe(s.isa, ws.groupX.data(), ws.groupLane.data(), s.row, s.gathered,
                            ld, s.n, s.m, P, ws.laneOn.data(), ws.probeCoef.data(), s.dn, crit);
    for (int i = 0; i < s.ld; ++i) {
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
  const int m = s.m, ld = s.ld;
  float* e = ws.coef.data();
  float* sg = ws.slope.data();
  double* coefW = ws.coefWide.data();
  double* slopeW = ws.slopeWide.data();
  for (int q = 0; q < m * ld; ++q) {
    coefW[q] = double(e[q]);
    sg[q] = 0.0f;
  }
  for (int i = 0; i < s.ld; ++i) {
    ws.lanes[i] = LaneSearch{};
    ws.lanes[i].active = true;
  }
  while (FlagLanes(s, ws, [](const LaneSearch& L) { return L.active; })) {
    klanes::RegressionGradient(s.isa, ws.groupX.data(), ws.groupXdn.data(),
                               ws.groupLane.data(), s.row, s.gathered, ld, s.n, m,
                               ws.laneOn.data(), coefW, s.dn, ws.critAtCoef.data(), slopeW,
                               ws.slopeSums.data());
    for (int i = 0; i < s.ld; ++i) {
      LaneSearch& L = ws.lanes[i];
      if (!L.active) continue;
      L.F = ws.critAtCoef[i];
      for (int j = 0; j < m; ++j) sg[j * ld + i] = float(slopeW[j * ld + i]);
    }

    LineSearches(s, ws);

    for (int i = 0; i < s.ld; ++i) {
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

// The regressions of the windows from columns J[0..count).
void Regressions(const float* X, int M, int NWIN, const int* J, int count, bool following,
                 Workspace& ws, Shape& s) {
  s = ShapeOf(ws.isa, M, NWIN, count);
  GrowFor(s, ws);
  Columns(X, J, following, s, ws);
  Starts(X, J, s, ws);
  Descents(s, ws);
}

// The fitted values from position k0 on, `chunk` positions at a time, and
// the predictions of the windows: all positions of a level's first window,
// only the newest of every later one. The last chunk stays in ws.fitted.
void Predictions(const float* X, float* XPRED, int JFIRST, const int* J, int k0, int chunk,
                 const Shape& s, Workspace& ws) {
  (void)X;
  wv::Grow(ws.fitted, std::size_t(chunk) * s.ld);
  const float* fit = ws.fitted.data();
  const int M = s.M;
  for (int c0 = k0; c0 < s.n; c0 += chunk) {
    const int c1 = c0 + chunk < s.n ? c0 + chunk : s.n;
    klanes::RegressionFit(s.isa, ws.groupX.data(), ws.groupLane.data(), s.row, s.gathered,
                          s.ld, c0, c1, s.m, ws.coefWide.data(), ws.fitted.data());
    for (int b = 0; b < s.B; ++b)
      for (int k = J[b] == JFIRST ? c0 : (c1 == s.n ? s.n - 1 : c1); k < c1; ++k)
        for (int i = 0; i < M; ++i)
          XPRED[static_cast<long>(J[b] - 1 + k) * M + i] =
              fit[static_cast<long>(k - c0) * s.ld + b * s.Mp + i];
  }
}

}  // namespace

// Enough lanes for the criterion kernels to keep several lane groups' chains
// of additions going: 16, or 32 with eight-lane groups where the windows stay
// in the caches (larger ones wait on memory, and would take twice as much).
int WindowsSideBySide(Isa isa, int M, int n) {
  const bool wide = klanes::KernelIsa(isa, M, n) == Isa::kAvx512 && klanes::CacheSized(M, n);
  const int lanes = wide ? 32 : 16;
  return M >= lanes ? 1 : lanes / M;
}

void MREGRWindows(const float* X, float* XPRED, int JFIRST, int M, int L, int NWIN,
                  const int* JSTART, int count, bool following, Workspace& ws) {
  if (M < 2 || NWIN < 1) {
    for (int b = 0; b < count; ++b)
      MREGR(X, XPRED, JFIRST, M, L, NWIN, JSTART[b], nullptr, ws);
    return;
  }
  // Fitted values only where a prediction takes them: all positions of a
  // level's first window, the newest one of every later window.
  bool anyFirst = false;
  for (int b = 0; b < count; ++b) anyFirst |= JSTART[b] == JFIRST;
  Shape s;
  Regressions(X, M, NWIN, JSTART, count, following, ws, s);
  Predictions(X, XPRED, JFIRST, JSTART, anyFirst ? 0 : NWIN - 1, 256, s, ws);
  ReleaseLarge(ws);
}

void MREGR(const float* X, float* XPRED, int JFIRST, int M, int L, int NWIN, int JSTART,
           float* RSQ, Workspace& ws) {
  // Shapes the program never passes keep the plain form.
  if (M < 2 || NWIN < 1) {
    std::vector<float> unread(RSQ ? 0 : std::size_t(M > 0 ? M : 0));
    plain::MREGR(X, XPRED, JFIRST, M, L, NWIN, JSTART, RSQ ? RSQ : unread.data());
    return;
  }
  // Fitted values on the raw window, only at the positions that are read: the
  // score reads all of them, the predictions all positions of a level's first
  // window and the newest one of every later window.
  const bool first = (JSTART == JFIRST);
  Shape s;
  Regressions(X, M, NWIN, &JSTART, 1, false, ws, s);
  Predictions(X, XPRED, JFIRST, &JSTART, (RSQ || first) ? 0 : NWIN - 1, RSQ ? NWIN : 256, s, ws);
  if (!RSQ) return ReleaseLarge(ws);
  const float* fit = ws.fitted.data();
  float* yrow = ws.scoreResponse.data();
  float* fitrow = ws.scoreFitted.data();
  for (int i = 0; i < M; ++i) {
    for (int k = 0; k < s.n; ++k) {
      yrow[k] = X[static_cast<long>(JSTART - 1 + k) * M + i];
      fitrow[k] = fit[static_cast<long>(k) * s.ld + i];
    }
    float R = 0.0f;
    ROBCORRCOEFF(NWIN, yrow, fitrow, R, ws.est);
    RSQ[i] = float(double(R) * double(R));
  }
  ReleaseLarge(ws);
}

}  // namespace rb
