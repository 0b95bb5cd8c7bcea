/*
 * Forms each lower-triangle element's sum in double over columns WinStart..WinEnd in ascending
 * order, divides once by WinCount, and stores the single float rounding in both (a,b) and (b,a).
 */
#include "moments_plain.h"

#include "matrix.h"

namespace ivra::plain {

void SecondMoments(const float* X, int Nser, int WinStart, int WinEnd, int WinCount, float* WinCov) {
  const wv::Mat x{const_cast<float*>(X), Nser};
  const wv::Mat c{WinCov, Nser};
  for (int a = 1; a <= Nser; ++a) {
    for (int b = 1; b <= a; ++b) {
      double s = 0.0;
      for (int k = WinStart; k <= WinEnd; ++k) s = s + double(x(a, k)) * double(x(b, k));
      const float m = float(s / double(WinCount));
      c(a, b) = m;
      c(b, a) = m;
    }
  }
}

}  // namespace ivra::plain
