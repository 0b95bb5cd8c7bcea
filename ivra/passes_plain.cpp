// The two passes in their plain form.
#include "passes_plain.h"

#include "canoncorr_plain.h"
#include "moments_plain.h"
#include "rsvd_plain.h"
#include "variates.h"

namespace ivra::plain {

namespace {

void Copy(const float* from, int count, float* to) {
  for (int n = 0; n < count; ++n) to[n] = from[n];
}

// The window's second moments of X in WinCov, and their copy in WinCovWork.
void WindowMoments(const agg::Window& w, int Nser, const float* X, CanonArrays& a) {
  SecondMoments(X, Nser, w.WinStart, w.WinEnd, w.WinCount, a.WinCov.data());
  // The decomposition in pass 2 uses the copy in WinCovWork as scratch, so WinCov keeps the
  // moments as they were formed.
  Copy(a.WinCov.data(), Nser * Nser, a.WinCovWork.data());
}

}  // namespace

void CanonicalVariates(const agg::Window& w, int Nser, const float* SerCoef, float* CanVar, PassWork& work) {
  CanonArrays& a = work.arrays;
  WindowMoments(w, Nser, SerCoef, a);
  // From the moments, each series gets a row of N-1 unit-length weights over the other series in
  // CanWeights and its squared multiple correlation in CanCorr2.
  cc::plain::CANONCORR(a.WinCovWork.data(), Nser, a.CanWeights.data(), a.CanCorr2.data());
  Variates(w, Nser, SerCoef, a.CanWeights.data(), a.SerVec.data(), a.CanVec.data(), CanVar);
}

void AggregateWindow(const agg::Window& w, int Nser, const float* CanVar, float* AggCoef, PassWork& work) {
  CanonArrays& a = work.arrays;
  WindowMoments(w, Nser, CanVar, a);
  // The singular values go to CanVec and the vectors to SvdU and SvdV; only the first left
  // singular vector, SvdU's first column, enters the projection below.
  wv::plain::RSVD(a.WinCovWork.data(), Nser, Nser, Nser, Nser, 0, Nser, Nser, a.CanVec.data(), a.SvdU.data(),
                  a.SvdV.data());
  agg::Project(w, Nser, a.SvdU.data(), CanVar, AggCoef);
}

}  // namespace ivra::plain
