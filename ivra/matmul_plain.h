// The matrix product with its dimension guard, in its plain form: each
// element summed on its own.
//
//   routine  argument  in/out  shape / meaning
//   MATMUL   A         in      Na by Ma (leading dimension Na)
//            B         in      Nb by Mb (leading dimension Nb)
//            AB        out     Na by Mb: for i (outer), j (middle): AB(i,j) = sum over l = 1..Ma,
//                              ascending, of A(i,l) B(l,j), from 0 in double, rounded once; Ma <= 0
//                              gives zeros, Na or Mb <= 0 writes nothing
//   Ma != Nb: writes "MatMul: Ma must be equal to Nb !" and "Press <Enter> to terminate...", waits for
//   one input line and stops the program ("Stop - Program terminated.", status 0); AB is not touched.
#pragma once

namespace cc::plain {

void MATMUL(const float* A, int Na, int Ma, const float* B, int Nb, int Mb, float* AB);

}  // namespace cc::plain
