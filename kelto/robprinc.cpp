// Robust principal direction of a window: the climb of the plain form
// (robprinc_plain.cpp) with its sums over the window's positions run as lane
// kernels. The winsorisation handles all channels side by side, projections
// are formed for four positions at a time (each position keeps its order of
// channels), and the gradient sums all channels side by side; the
// single-precision running sum of a criterion still adds its terms one by one
// in the order of positions.
#include "robprinc.h"

#include <cmath>

#include "klanes.h"
#include "robprinc_plain.h"
#include "rsvd.h"
#include "searches.h"
#include "work.h"

namespace rb {

namespace {

struct Data {
  int M, n, ld;
  double dn;
};

}  // namespace

void ROBPRINC(const float* X, int M, int L, int I1, int I2, int N, float* Y, Workspace& ws) {
  // Shapes the program never passes keep the plain form.
  if (M < 1 || N < 1 || N != I2 - I1 + 1) {
    plain::ROBPRINC(X, M, L, I1, I2, N, Y);
    return;
  }
  const int ld = (M + 3) / 4 * 4;
  const Data d{M, N, ld, double(N)};
  const long nld = long(N) * ld;
  wv::Grow(ws.window, std::size_t(nld));
  wv::Grow(ws.winsorised, std::size_t(nld));
  wv::Grow(ws.channels, std::size_t(long(M) * N));
  wv::Grow(ws.momentSums, std::size_t(long(M) * ld));
  wv::Grow(ws.secMomLanes, std::size_t(long(M) * ld));
  wv::Grow(ws.secMom, std::size_t(long(M) * M));
  wv::Grow(ws.svU, std::size_t(long(M) * M));
  wv::Grow(ws.svS, std::size_t(M));
  wv::Grow(ws.dir, std::size_t(M));
  wv::Grow(ws.grad, std::size_t(M));
  wv::Grow(ws.tang, std::size_t(M));
  wv::Grow(ws.dirWide, std::size_t(M));
  wv::Grow(ws.probeWide, std::size_t(M));
  wv::Grow(ws.gradSums, std::size_t(ld));
  wv::Grow(ws.projSign, std::size_t(N));

  // The window by positions (raw and winsorised) and by channels.
  double* xc = ws.window.data();
  double* xr = ws.channels.data();
  float* wz = ws.winsorised.data();
  for (int k = 0; k < N; ++k) {
    const float* col = X + static_cast<long>(I1 - 1 + k) * M;
    for (int c = 0; c < ld; ++c) {
      const float v = c < M ? col[c] : 0.0f;
      xc[k * ld + c] = double(v);
      wz[k * ld + c] = v;
      if (c < M) xr[static_cast<long>(c) * N + k] = double(v);
    }
  }

  // 1-2. Winsorised copy and its second moments, means not removed.
  klanes::Vinzor(ws.isa, wz, ld, N, d.dn);
  klanes::SecondMoments(ws.isa, wz, ld, N, M, d.dn, ws.momentSums.data(), ws.secMomLanes.data());
  float* secMom = ws.secMom.data();
  for (int i = 0; i < M; ++i)
    for (int j = 0; j < M; ++j) secMom[i + j * M] = ws.secMomLanes[i * ld + j];

  // 3. Start from the leading left singular vector, sign as delivered.
  // Only the first column of U is read: the square decomposition computes S
  // and that column, bit for bit as RSVD delivers them.
  wv::RSVDSquare(secMom, M, wv::SvdParts::kFirstColumnOfU, ws.svS.data(), ws.svU.data(), nullptr,
                 ws.rsvd);
  float* dir = ws.dir.data();
  for (int i = 0; i < M; ++i) dir[i] = ws.svU[i];

  // 4-5. Climb; the result is left in Y.
  DirectionClimb climb;
  climb.Start(M, dir, ws.grad.data(), ws.tang.data(), Y, nullptr);
  double* dirD = ws.dirWide.data();
  double* yD = ws.probeWide.data();
  for (;;) {
    switch (climb.need) {
      case DirectionClimb::Need::kGradient: {
        // Criterion at Dir with the projection signs, and the gradient.
        for (int i = 0; i < M; ++i) dirD[i] = double(dir[i]);
        const float F0 =
            klanes::ProjectionCriterion(ws.isa, xr, N, N, M, dirD, d.dn, ws.projSign.data());
        klanes::SignedColumnSums(ws.isa, xc, ld, N, ws.projSign.data(), ws.gradSums.data());
        for (int j = 0; j < M; ++j) ws.grad[j] = float(ws.gradSums[j]);
        climb.Gradient(F0);
        break;
      }
      case DirectionClimb::Need::kProbe:
        for (int i = 0; i < M; ++i) yD[i] = double(Y[i]);
        climb.Probed(klanes::ProjectionCriterion(ws.isa, xr, N, N, M, yD, d.dn, nullptr));
        break;
      case DirectionClimb::Need::kDone:
        return;
    }
  }
}

}  // namespace rb
