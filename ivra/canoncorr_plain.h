// Canonical correlations of every series with the others from a window's
// second-moment matrix, and the symmetric square root under them, in their
// plain form.
//
//   routine    argument    in/out  shape / meaning
//   CANONCORR  CovMat      in      N by N, symmetric second moments (kept)
//              N           in      number of series, at least 2
//              CanWeights  out     N by N-1 (leading dimension N): row k the unit-length canonical
//                                  weights of the other series of k, in the order 2, ..., k-1, 1,
//                                  k+1, ..., N
//              CanCorr2    out     N: squared canonical correlations
//   MATSQR     N           in      order
//              A           in      N by N (kept)
//              R           out     N by N: U diag(sqrt(s)) U^T where A = U diag(s) V^T
#pragma once

namespace cc::plain {

void CANONCORR(const float* CovMat, int N, float* CanWeights, float* CanCorr2);
void MATSQR(int N, const float* A, float* R);

}  // namespace cc::plain
