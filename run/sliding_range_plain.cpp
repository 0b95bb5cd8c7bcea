// The sliding range in its plain form.
#include "sliding_range_plain.h"

#include "matrix.h"

namespace agg::plain {

// Divides every sample by the range of the Lwin samples ending at it (the
// first Lwin samples by the range of the first window). The ranges are taken
// from `work`, a copy of the samples, so that none is taken over values already
// divided.
void DivideBySlidingRange(int Leng, int Lwin, float* AggCoef, const float* NormWork) {
  const wv::Vec a{AggCoef};
  const wv::Vec work{const_cast<float*>(NormWork)};
  int WinStart = 1;
  int WinEnd = Lwin;
  for (;;) {
    float lo = work(WinStart);
    float hi = work(WinStart);
    for (int k = WinStart + 1; k <= WinEnd; ++k) {
      if (work(k) < lo) lo = work(k);
      if (work(k) > hi) hi = work(k);
    }
    const double WinRange = double(hi) - double(lo);
    if (WinStart == 1) {
      for (int k = 1; k <= Lwin; ++k) a(k) = float(double(work(k)) / WinRange);
    } else {
      a(WinEnd) = float(double(work(WinEnd)) / WinRange);
    }
    if (WinEnd >= Leng) break;
    ++WinStart;
    ++WinEnd;
  }
}

}  // namespace agg::plain
