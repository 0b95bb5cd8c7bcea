// The canonical correlations of every series with the others, as the
// program runs them: bit for bit the plain CANONCORR (canoncorr_plain.h) of
// each of several windows' matrices, worked on side by side.
//
//   routine         argument    in/out  shape / meaning
//   CANONCORRBatch  count       in      number of matrices
//                   CovMat[c]   in      N by N, symmetric second moments of window c (kept)
//                   N           in      number of series, at least 2
//                   CanWeights  out     [c]: N by N-1 (leading dimension N), as CANONCORR's
//                   CanCorr2    out     [c]: N squared canonical correlations
//                   work        work    kept by the caller from call to call
#pragma once

#include <vector>

#include "matinv.h"
#include "rsvd.h"

namespace cc {

// Work storage of CANONCORRBatch, sized on first use. The N series of every
// matrix are worked on side by side, so most arrays hold a block per series
// and matrix.
struct CanonWork {
  std::vector<float> s22inv, s22isq, s12, s21, t1, t2, t3, mm, s, u;  // the chain of products
  std::vector<float> w, sv, su, st, sut;                              // the symmetric roots
  std::vector<float*> a, vals, vecs;  // the blocks handed to the inversions and decompositions
  wv::RsvdWork svd;
  wv::MatInvWork inv;
};

void CANONCORRBatch(int count, const float* const* CovMat, int N, float* const* CanWeights,
                    float* const* CanCorr2, CanonWork& work);

}  // namespace cc
