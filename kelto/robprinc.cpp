// Robust principal direction of a window: the climb of the plain form
// (robprinc_plain.cpp, both drive searches.h's DirectionClimb) with its sums
// over the window's positions run as lane kernels, and the climbs of several
// windows of a level side by side (ROBPRINCWindows). The winsorisation
// handles all channels of all the windows side by side, projections are
// formed for four positions at a time (each position keeps its order of
// channels), and the gradient sums all channels side by side. The
// single-precision running sum of a criterion still adds its terms one by
// one in the order of positions; the probes that the windows' searches wait
// for are evaluated together, so that these chains of roundings overlap.
#include "robprinc.h"

#include <cmath>

#include "klanes.h"
#include "robprinc_plain.h"
#include "rsvd.h"
#include "searches.h"
#include "work.h"

namespace rb {

int DirectionsSideBySide() { return 8; }

void ROBPRINCWindows(const float* X, int M, int L, const int* I1, int count, int N, float* Y,
                     Workspace& ws) {
  // Shapes the program never passes keep the plain form.
  if (M < 1 || N < 1) {
    for (int b = 0; b < count; ++b) plain::ROBPRINC(X, M, L, I1[b], I1[b] + N - 1, N, Y + b * M);
    return;
  }
  // Window b in lanes from b*Mp: M rounded up to whole lane groups.
  const Isa isa = klanes::KernelIsa(ws.isa, M, N);
  const int Mp = klanes::PaddedChannels(isa, M);
  const int ld = count * Mp;
  const double dn = double(N);
  const std::size_t BM = std::size_t(count) * M;
  const bool narrow = NarrowWindow(N, ld);
  if (narrow)
    wv::Grow(ws.winsorisedNarrow, std::size_t(N) * ld);
  else
    wv::Grow(ws.winsorised, std::size_t(N) * ld);
  wv::Grow(ws.momentSums, std::size_t(M) * Mp);
  wv::Grow(ws.secMomLanes, std::size_t(M) * Mp);
  wv::Grow(ws.secMom, std::size_t(M) * M);
  wv::Grow(ws.svU, std::size_t(M) * M);
  wv::Grow(ws.svS, std::size_t(M));
  for (auto* v : {&ws.dir, &ws.grad, &ws.tang}) wv::Grow(*v, BM);
  for (auto* v : {&ws.dirWide, &ws.probeWide}) wv::Grow(*v, BM);
  wv::Grow(ws.gradSums, std::size_t(Mp));
  wv::Grow(ws.projSign, std::size_t(N));
  wv::Grow(ws.climbs, std::size_t(count));
  wv::Grow(ws.probeRows, 2 * std::size_t(count));
  wv::Grow(ws.probeOf, std::size_t(count));
  wv::Grow(ws.probeValues, std::size_t(count));

  // The columns the windows span by channels: channel c's row of span
  // values from column lo, which window b reads from I1[b].
  int lo = I1[0], hi = I1[0];
  for (int b = 1; b < count; ++b) lo = I1[b] < lo ? I1[b] : lo, hi = I1[b] > hi ? I1[b] : hi;
  const int span = hi - lo + N;
  wv::Grow(ws.channels, std::size_t(M) * span);
  double* rows = ws.channels.data();
  for (int c = 0; c < M; ++c)
    for (int t = 0; t < span; ++t) rows[long(c) * span + t] = double(X[long(lo - 1 + t) * M + c]);
  auto rowsOf = [&](int b) { return rows + (I1[b] - lo); };

  // 1-2. Winsorised copies by positions (window b in lanes from b*Mp; floats
  // where the windows are large, else doubles that hold them) and their
  // second moments, means not removed.
  auto winsorise = [&](auto* winz) {
    for (int k = 0; k < N; ++k)
      for (int b = 0; b < count; ++b) {
        const float* col = X + static_cast<long>(I1[b] - 1 + k) * M;
        auto* z = winz + long(k) * ld + b * Mp;
        for (int c = 0; c < Mp; ++c) z[c] = c < M ? col[c] : 0.0f;
      }
    klanes::Vinzor(isa, winz, ld, N, dn);
  };
  if (narrow)
    winsorise(ws.winsorisedNarrow.data());
  else
    winsorise(ws.winsorised.data());
  for (int b = 0; b < count; ++b) {
    if (narrow)
      klanes::SecondMoments(isa, ws.winsorisedNarrow.data() + b * Mp, ld, N, M, Mp, dn,
                            ws.momentSums.data(), ws.secMomLanes.data());
    else
      klanes::SecondMoments(isa, ws.winsorised.data() + b * Mp, ld, N, M, Mp, dn,
                            ws.momentSums.data(), ws.secMomLanes.data());
    float* secMom = ws.secMom.data();
    for (int i = 0; i < M; ++i)
      for (int j = 0; j < M; ++j) secMom[i + j * M] = ws.secMomLanes[i * Mp + j];

    // 3. Start from the leading left singular vector, sign as delivered.
    // Only the first column of U is read: the square decomposition computes
    // S and that column, bit for bit as RSVD delivers them.
    wv::RSVDSquare(secMom, M, wv::SvdParts::kFirstColumnOfU, ws.svS.data(), ws.svU.data(),
                   nullptr, ws.rsvd);
    float* dir = ws.dir.data() + b * M;
    for (int i = 0; i < M; ++i) dir[i] = ws.svU[i];
    ws.climbs[b].Start(M, dir, ws.grad.data() + b * M, ws.tang.data() + b * M, Y + b * M,
                       nullptr);
  }

  // 4-5. The climbs; each result is left in its Y.
  for (;;) {
    bool climbing = false;
    for (int b = 0; b < count; ++b) {
      DirectionClimb& climb = ws.climbs[b];
      if (climb.need != DirectionClimb::Need::kGradient) continue;
      // Criterion at Dir with the projection signs, and the gradient.
      const float* dir = ws.dir.data() + b * M;
      double* dirWide = ws.dirWide.data() + b * M;
      for (int i = 0; i < M; ++i) dirWide[i] = double(dir[i]);
      const float F0 = klanes::ProjectionCriterion(isa, rowsOf(b), span, N, M, dirWide, dn,
                                                   ws.projSign.data());
      klanes::SignedSums(isa, rowsOf(b), span, M, N, ws.projSign.data(), ws.gradSums.data());
      float* grad = ws.grad.data() + b * M;
      for (int j = 0; j < M; ++j) grad[j] = float(ws.gradSums[j]);
      climb.Gradient(F0);
    }
    int probes = 0;
    for (int b = 0; b < count; ++b) {
      DirectionClimb& climb = ws.climbs[b];
      if (climb.need == DirectionClimb::Need::kDone) continue;
      climbing = true;
      if (climb.need != DirectionClimb::Need::kProbe) continue;
      const float* y = Y + b * M;
      double* yWide = ws.probeWide.data() + b * M;
      for (int i = 0; i < M; ++i) yWide[i] = double(y[i]);
      ws.probeRows[probes] = rowsOf(b);
      ws.probeRows[count + probes] = yWide;
      ws.probeOf[probes++] = b;
    }
    if (!climbing) break;
    klanes::ProjectionCriteria(isa, probes, ws.probeRows.data(), span, N, M,
                               ws.probeRows.data() + count, dn, ws.probeValues.data());
    for (int t = 0; t < probes; ++t) ws.climbs[ws.probeOf[t]].Probed(ws.probeValues[t]);
  }
  ReleaseLarge(ws);
}

void ROBPRINC(const float* X, int M, int L, int I1, int I2, int N, float* Y, Workspace& ws) {
  // Shapes the program never passes keep the plain form.
  if (M < 1 || N < 1 || N != I2 - I1 + 1) {
    plain::ROBPRINC(X, M, L, I1, I2, N, Y);
    return;
  }
  ROBPRINCWindows(X, M, L, &I1, 1, N, Y, ws);
}

}  // namespace rb
