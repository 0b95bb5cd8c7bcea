// The adaptive normalisation's division by the range of a sliding window, in
// its plain form: every window scanned as written.
//
//   routine               argument  in/out  shape / meaning
//   DivideBySlidingRange  Leng      in      samples of the series
//                         Lwin      in      window length, 1..Leng
//                         AggCoef   out     Leng: sample k divided by the range of the Lwin samples
//                                           of NormWork ending at k (the first Lwin samples by the
//                                           range of the first window); beyond Leng untouched
//                         NormWork  in      Leng: the series the ranges are taken from
#pragma once

namespace agg::plain {

void DivideBySlidingRange(int Leng, int Lwin, float* AggCoef, const float* NormWork);

}  // namespace agg::plain
