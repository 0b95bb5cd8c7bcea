// Second moments of a window from kept products: a window that slides by
// one position forms the products of its newest position only and adds the
// kept ones, in ascending order of the positions as the plain form adds its
// terms.
#include "moments.h"

#include <cstddef>

#include "matrix.h"
#include "moment_sums.h"
#include "work.h"

namespace ivra {

namespace {

// Brings the products of positions WinStart..WinEnd of X into the ring,
// forming only those it does not hold yet.
void KeepProducts(const float* X, int Nser, int WinStart, int WinEnd, int width, MomentProducts& mp) {
  const int count = WinEnd - WinStart + 1;
  if (mp.source != X || mp.nser != Nser || count > mp.capacity || WinStart < mp.lo ||
      WinStart > mp.hi + 1) {
    mp.source = X;
    mp.nser = Nser;
    mp.capacity = count;
    mp.lo = WinStart;
    mp.hi = WinStart - 1;
    wv::Grow(mp.slots, static_cast<std::size_t>(count) * static_cast<std::size_t>(width));
  }
  const wv::Mat x{const_cast<float*>(X), Nser};
  for (int k = mp.hi + 1; k <= WinEnd; ++k) {
    double* const slot = mp.slots.data() + static_cast<std::ptrdiff_t>(k % mp.capacity) * width;
    int e = 0;
    for (int a = 1; a <= Nser; ++a) {
      for (int b = 1; b <= a; ++b) slot[e++] = double(x(a, k)) * double(x(b, k));
    }
    for (; e < width; ++e) slot[e] = 0.0;
    mp.hi = k;
    if (mp.hi - mp.lo + 1 > mp.capacity) mp.lo = mp.hi - mp.capacity + 1;
  }
}

}  // namespace

void SecondMoments(const float* X, int Nser, int WinStart, int WinEnd, int WinCount, float* WinCov,
                   MomentWork& work) {
  // Elements (a, b), b <= a, row by row of the lower triangle, padded with
  // zero products to a whole number of quads.
  const int elements = Nser * (Nser + 1) / 2;
  const int width = (elements + 3) / 4 * 4;
  const int count = WinEnd - WinStart + 1;
  MomentProducts& mp = work.products;
  double* const sums = wv::Grow(work.sums, static_cast<std::size_t>(width));
  for (int e = 0; e < width; ++e) sums[e] = 0.0;
  const std::size_t ringBytes = static_cast<std::size_t>(count > 0 ? count : 0) *
                                static_cast<std::size_t>(width) * sizeof(double);
  if (count <= 0) {
    mp.Forget();  // an empty window: every sum stays 0
  } else if (ringBytes > work.productBytes) {
    // Too many products to keep: each window's sums straight from X.
    mp.Forget();
    double* const column = wv::Grow(work.column, static_cast<std::size_t>(Nser));
    moments::AddProducts(work.isa, X, Nser, WinStart, WinEnd, sums, column);
  } else {
    KeepProducts(X, Nser, WinStart, WinEnd, width, mp);
    // Each element's sum over the positions in ascending order: the slots
    // from WinStart's to the end of the ring, then from its start.
    const int first = WinStart % mp.capacity;
    const int run = count < mp.capacity - first ? count : mp.capacity - first;
    moments::AddSlots(work.isa, mp.slots.data(), width, first, run, sums);
    if (run < count) moments::AddSlots(work.isa, mp.slots.data(), width, 0, count - run, sums);
  }

  const wv::Mat c{WinCov, Nser};
  int e = 0;
  for (int a = 1; a <= Nser; ++a) {
    for (int b = 1; b <= a; ++b, ++e) {
      const float m = float(sums[e] / double(WinCount));
      c(a, b) = m;
      c(b, a) = m;
    }
  }
}

}  // namespace ivra
