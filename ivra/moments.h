// The second-moment matrix of a window, as the programs run it: the sums of
// the plain form (moments_plain.h) in the same order, each window still
// summing all of its positions afresh, from products kept across windows.
//
//   routine        argument  in/out  shape / meaning
//   SecondMoments  X         in      Nser by any number of columns, column-major
//                  Nser      in      rows of X, order of WinCov
//                  WinStart  in      first column of the window (1-based)
//                  WinEnd    in      last column of the window
//                  WinCount  in      the divisor (WinEnd - WinStart + 1)
//                  WinCov    out     Nser by Nser: (sum over the window of X(a,k) X(b,k)) / WinCount
//                  work      work    kept products and sums; products of earlier calls on the same
//                                    X are reused: call work.products.Forget() when columns of X it
//                                    has seen may have changed
#pragma once

#include <cstddef>
#include <vector>

#include "cpu.h"

namespace ivra {

// The products X(a,k) X(b,k), b <= a, of the positions of the latest windows
// over one array. A product of two floats is exact in double, so a window's
// sums can add the kept products in place of forming them again.
struct MomentProducts {
  const float* source = nullptr;  // the array they were formed from
  int nser = 0;
  int capacity = 0;   // positions kept: position k in slot k mod capacity
  int lo = 0, hi = -1;  // positions lo..hi are kept
  std::vector<double> slots;  // the products of each position, padded to quads
  void Forget() { source = nullptr; }
};

struct MomentWork {
  // Bytes the kept products may take; a window whose products would need
  // more has its sums formed from X directly, so that memory stays near the
  // size of the data however long the windows are.
  std::size_t productBytes = std::size_t{8} << 20;
  wv::Isa isa = wv::BestIsa();  // kAvx2: the sums four at a time
  MomentProducts products;
  std::vector<double> sums;    // the sums of a window
  std::vector<double> column;  // one column of X, widened
};

void SecondMoments(const float* X, int Nser, int WinStart, int WinEnd, int WinCount, float* WinCov,
                   MomentWork& work);

}  // namespace ivra
