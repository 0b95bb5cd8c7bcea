// Matrix inversion by Gauss-Jordan elimination with pivot search along rows,
// in its plain form: the reference of the inversion the programs run
// (matinv.h).
//
//   routine  argument  in/out  shape / meaning
//   INVRSM   A         in/out  N by N: replaced by its inverse; after a zero pivot row (zero from its
//                              diagonal on) left partly reduced
//            N         in/out  in: order; out: the pivot steps completed (the order after a full
//                              inversion)
//            IPERM     work    N ints: the column interchanges
//   MATRINV  N         in      order (N <= 0: nothing is done)
//            A         in      N by N (kept)
//            AINV      out     N by N: INVRSM's result on a copy of A; no status
#pragma once

namespace wv::plain {

void INVRSM(float* A, int& N, int* IPERM);
void MATRINV(int N, const float* A, float* AINV);

}  // namespace wv::plain
