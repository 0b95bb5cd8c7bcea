// The adaptive normalisation's division by the range of a sliding window, as
// the programs run it: the quotients of the plain form (sliding_range_plain.h)
// bit for bit, the ranges of long windows from queues of extremes in O(Leng).
//
//   routine               argument  in/out  shape / meaning
//   DivideBySlidingRange  Leng, Lwin, AggCoef, NormWork: as in the plain form
//                         work      work    queue storage, kept by the caller from series to series
#pragma once

#include <vector>

namespace agg {

struct RangeWork {
  // The longest window scanned as the plain form scans it (its few
  // comparisons cost less than keeping the queues, whose branches follow the
  // data); measured on random data: up to 28 samples the scan costs less (16
  // ns a sample at 28, against 24 for the queues), from 32 on more.
  int scanLwin = 28;
  std::vector<int> lowQ, highQ;  // positions of the window's candidate extremes
};

void DivideBySlidingRange(int Leng, int Lwin, float* AggCoef, const float* NormWork, RangeWork& work);

}  // namespace agg
