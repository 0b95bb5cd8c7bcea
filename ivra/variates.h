// The canonical variates of a window at the positions it sets, from its
// weights: the same step in both forms of the first pass.
//
//   routine    argument    in/out  shape / meaning
//   Variates   w           in      the window: positions FirstPosition(w)..WinEnd are set
//              Nser        in      number of series
//              SerCoef     in      Nser by Nfour: the coefficients
//              CanWeights  in      Nser by Nser-1: row i the weights of the other series of i, in
//                                  the order 2, ..., i-1, 1, i+1, ..., Nser
//              SerVec      work    Nser: one position's coefficients, series 1 and i exchanged
//              CanVec      work    Nser: one position's variates
//              CanVar      out     Nser by Nfour: CanVar(i,k) = sum over l of CanWeights(i,l)
//                                  SerVec(l+1), in ascending l, rounded once
#pragma once

#include "levels.h"

namespace ivra {

void Variates(const agg::Window& w, int Nser, const float* SerCoef, const float* CanWeights,
              float* SerVec, float* CanVec, float* CanVar);

}  // namespace ivra
