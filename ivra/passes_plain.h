// The two passes of the canonical aggregation over one window of a level, in
// their plain form: every step as the main routine makes it, in its arrays,
// each window on its own.
//
//   routine            argument  in/out  shape / meaning
//   CanonicalVariates  w         in      the window of pass 1
//                      Nser      in      number of series
//                      SerCoef   in      Nser by Nfour: the coefficients
//                      CanVar    out     Nser by Nfour: the canonical variates at the positions the
//                                        window sets (agg::FirstPosition(w)..WinEnd)
//                      work      work    the main routine's arrays (WinCov, WinCovWork, CanWeights,
//                                        CanCorr2, SerVec, CanVec), as the window leaves them
//   AggregateWindow    w         in      the window of pass 2
//                      CanVar    in      Nser by Nfour: the variates of pass 1
//                      AggCoef   out     Nfour: the projections of the variates on the first left
//                                        singular vector of their moments, at the positions the window
//                                        sets
//                      work      work    as above (WinCov, WinCovWork, CanVec, SvdU, SvdV)
#pragma once

#include "arrays.h"
#include "levels.h"

namespace ivra::plain {

struct PassWork {
  CanonArrays arrays;
};

void CanonicalVariates(const agg::Window& w, int Nser, const float* SerCoef, float* CanVar, PassWork& work);
void AggregateWindow(const agg::Window& w, int Nser, const float* CanVar, float* AggCoef, PassWork& work);

}  // namespace ivra::plain
