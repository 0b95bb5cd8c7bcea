// The two passes as the program runs them: the steps of passes_plain.cpp with
// the same sums in the same order, in work storage kept across windows. The
// windows of a pass are independent once their moments are formed, so their
// decompositions (pass 2) and canonical correlations (pass 1) are made
// side by side, a batch at a time: one decomposition of order Nser alone is a
// chain of dependent roots and quotients, several overlap in the processor.
// The positions a window sets are set when its batch is made.
#include "passes.h"

#include <cstddef>

#include "moments.h"
#include "variates.h"
#include "work.h"

namespace ivra {

namespace {

void Copy(const float* from, int count, float* to) {
  for (int n = 0; n < count; ++n) to[n] = from[n];
}

// The window's second moments of X in WinCov; the products kept from earlier
// windows are forgotten at a level's first window.
void WindowMoments(const agg::Window& w, int Nser, const float* X, float* WinCov, PassWork& work) {
  if (w.first) work.moments.products.Forget();
  SecondMoments(X, Nser, w.WinStart, w.WinEnd, w.WinCount, WinCov, work.moments);
}

// Adds the window and its moments to the batch `q`, which has room for
// `windows` windows of `usize` floats in u and `ssize` in s each; true when
// the batch is due: full, or the level's last window has come.
bool Enqueue(Batch& q, const agg::Window& w, const float* WinCov, int Nser, int windows,
             std::size_t usize, std::size_t ssize) {
  const std::size_t size = static_cast<std::size_t>(Nser) * static_cast<std::size_t>(Nser);
  const std::size_t room = static_cast<std::size_t>(windows);
  wv::Grow(q.a, room * size);
  wv::Grow(q.u, room * usize);
  wv::Grow(q.s, room * ssize);
  Copy(WinCov, Nser * Nser, q.a.data() + q.windows.size() * size);
  q.windows.push_back(w);
  return q.windows.size() >= room || w.WinEnd >= w.LevRealEnd;
}

// Points pa, pu and ps at the blocks of the windows in the batch; returns
// their count.
int PointAtBlocks(Batch& q, int Nser, std::size_t usize, std::size_t ssize) {
  const std::size_t size = static_cast<std::size_t>(Nser) * static_cast<std::size_t>(Nser);
  const int count = static_cast<int>(q.windows.size());
  q.pa.resize(static_cast<std::size_t>(count));
  q.pu.resize(static_cast<std::size_t>(count));
  q.ps.resize(static_cast<std::size_t>(count));
  for (int b = 0; b < count; ++b) {
    q.pa[b] = q.a.data() + b * size;
    q.pu[b] = q.u.data() + b * usize;
    q.ps[b] = q.s.data() + b * ssize;
  }
  return count;
}

// Windows of pass 1 whose canonical correlations go side by side: eight, as
// long as the work arrays of a batch stay within about a million floats each.
int CanonBatchWindows(int Nser) {
  const long long perWindow = static_cast<long long>(Nser) * (Nser - 1) * (Nser - 1);
  const long long fit = perWindow > 0 ? (1LL << 20) / perWindow : 8;
  return fit < 1 ? 1 : fit > 8 ? 8 : static_cast<int>(fit);
}

// Windows of pass 2 decomposed side by side.
constexpr int kAggregateBatchWindows = 16;

}  // namespace

void CanonicalVariates(const agg::Window& w, int Nser, const float* SerCoef, float* CanVar, PassWork& work) {
  CanonArrays& a = work.arrays;
  WindowMoments(w, Nser, SerCoef, a.WinCov.data(), work);

  // Per window: the weights in u, the squared correlations in s.
  Batch& q = work.pass1;
  const std::size_t wsize = static_cast<std::size_t>(Nser) * static_cast<std::size_t>(Nser - 1);
  const std::size_t csize = static_cast<std::size_t>(Nser);
  if (!Enqueue(q, w, a.WinCov.data(), Nser, CanonBatchWindows(Nser), wsize, csize)) return;
  const int count = PointAtBlocks(q, Nser, wsize, csize);
  cc::CANONCORRBatch(count, q.pa.data(), Nser, q.pu.data(), q.ps.data(), work.canon);
  for (int b = 0; b < count; ++b)
    Variates(q.windows[b], Nser, SerCoef, q.pu[b], a.SerVec.data(), a.CanVec.data(), CanVar);
  q.windows.clear();
}

void AggregateWindow(const agg::Window& w, int Nser, const float* CanVar, float* AggCoef, PassWork& work) {
  CanonArrays& a = work.arrays;
  WindowMoments(w, Nser, CanVar, a.WinCov.data(), work);

  // Per window: U in u, S in s.
  Batch& q = work.pass2;
  const std::size_t size = static_cast<std::size_t>(Nser) * static_cast<std::size_t>(Nser);
  if (!Enqueue(q, w, a.WinCov.data(), Nser, kAggregateBatchWindows, size, static_cast<std::size_t>(Nser)))
    return;
  const int count = PointAtBlocks(q, Nser, size, static_cast<std::size_t>(Nser));
  wv::RSVDSquareBatch(count, Nser, wv::SvdParts::kFirstColumnOfU, q.pa.data(), q.ps.data(), q.pu.data(),
                      nullptr, work.svd);
  for (int b = 0; b < count; ++b) agg::Project(q.windows[b], Nser, q.pu[b], CanVar, AggCoef);
  q.windows.clear();
}

}  // namespace ivra
