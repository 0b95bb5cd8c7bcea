// The sliding range as the programs run it. A short window is scanned as
// the plain form scans it: its few comparisons are cheaper than keeping the
// queues, whose branches follow the data. A longer one takes its extremes
// from two monotonic queues of positions, in O(Leng). The window's extreme
// values are the same as the scan's; only which of two equal values is kept
// may differ, and equal values that differ at all are zeros of opposite sign,
// whose choice changes neither a nonzero range nor the NaN of an all-zero
// window. A NaN would make the scan's result depend on its position, so such
// data are scanned.
#include "sliding_range.h"

#include <cmath>

#include "matrix.h"
#include "sliding_range_plain.h"

namespace agg {

void DivideBySlidingRange(int Leng, int Lwin, float* AggCoef, const float* NormWork, RangeWork& work) {
  bool scan = Lwin <= work.scanLwin;
  for (int k = 0; k < Leng && !scan; ++k) scan = std::isnan(NormWork[k]);
  if (scan) {
    plain::DivideBySlidingRange(Leng, Lwin, AggCoef, NormWork);
    return;
  }
  const wv::Vec a{AggCoef};
  const wv::Vec x{const_cast<float*>(NormWork)};  // read only
  if (work.lowQ.size() < static_cast<std::size_t>(Leng)) {
    work.lowQ.resize(static_cast<std::size_t>(Leng));
    work.highQ.resize(static_cast<std::size_t>(Leng));
  }
  int* const lowQ = work.lowQ.data();
  int* const highQ = work.highQ.data();
  int lowHead = 0, lowTail = 0, highHead = 0, highTail = 0;
  for (int k = 1; k <= Leng; ++k) {
    while (lowTail > lowHead && x(lowQ[lowTail - 1]) > x(k)) --lowTail;
    lowQ[lowTail++] = k;
    while (highTail > highHead && x(highQ[highTail - 1]) < x(k)) --highTail;
    highQ[highTail++] = k;
    if (k < Lwin) continue;
    const int WinStart = k - Lwin + 1;
    while (lowQ[lowHead] < WinStart) ++lowHead;
    while (highQ[highHead] < WinStart) ++highHead;
    const double WinRange = double(x(highQ[highHead])) - double(x(lowQ[lowHead]));
    if (WinStart == 1) {
      for (int m = 1; m <= Lwin; ++m) a(m) = float(double(x(m)) / WinRange);
    } else {
      a(k) = float(double(x(k)) / WinRange);
    }
  }
}

}  // namespace agg
