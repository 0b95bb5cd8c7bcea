// Robust location, scale and correlation estimators and the heapsort beneath
// them, in their plain form: step by step as the estimators are defined. It is
// the reference of the fast forms (robust.h) and what Kelto_plain runs.
// Vectors are arrays of N floats, element 1 at x[0].
//
//   routine            argument  in/out  shape / meaning
//   VINZOR             N         in      values
//                      X         in/out  N: 3-sigma winsorised in place, 20 passes
//   AMO                N, X      in      N values, kept; result: median absolute deviation
//   ROBCORRCOEFF       N, X, Y   in      N values each, kept
//                      R         out     robust correlation, -1..1
//   TREEUP             A         in/out  N: sorted ascending (heapsort)
//   UP                 A, K      in/out  heap A: element K moved up
//   DOWN               A, M      in/out  heap A(1..M): element 1 moved down
//   SWAP               A, B      in/out  values exchanged
//   RobustCorrelation  amo, uv   in      ROBCORRCOEFF's steps over a median absolute deviation
//                                        and U, V storage (2N floats) of the caller's form
#pragma once

#include "searches.h"

namespace rb::plain {

void VINZOR(int N, float* X);                                   // 3-sigma winsorisation, 20 passes
float AMO(int N, const float* X);                               // median absolute deviation
void ROBCORRCOEFF(int N, const float* X, const float* Y, float& R);
void TREEUP(float* A, int N);                                   // ascending heapsort
void UP(float* A, int K);
void DOWN(float* A, int M);
void SWAP(float& A, float& B);

// ROBCORRCOEFF on the median absolute deviation `amo` (int, const float*) ->
// float, with U and V (N floats each) from `uv` () -> float*, asked for only
// once both scales are non-zero; both forms of the routine run this code.
template <class Amo, class UV>
void RobustCorrelation(int N, const float* X, const float* Y, float& R, Amo amo, UV uv) {
  const float sx = amo(N, X);
  const float sy = amo(N, Y);
  if (sx == 0.0f || sy == 0.0f) {
    R = 0.0f;
    return;
  }
  const double a = 1.0 / double(sx);
  const double b = 1.0 / double(sy);
  float* U = uv();
  float* V = U + N;
  for (int i = 0; i < N; ++i) {
    const double s = a * double(X[i]) + b * double(Y[i]);
    U[i] = float(s * s);
  }
  for (int i = 0; i < N; ++i) {
    const double d = a * double(X[i]) - b * double(Y[i]);
    V[i] = float(d * d);
  }
  const float su = amo(N, U);
  const float sv = amo(N, V);
  const double total = double(su) + double(sv);
  if (total == 0.0) {
    R = 0.0f;
    return;
  }
  R = float((double(su) - double(sv)) / total);
}

using rb::SearchTrace;  // counts of the iterative routines (searches.h)

}  // namespace rb::plain
