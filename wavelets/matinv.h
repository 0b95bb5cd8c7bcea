// Matrix inversion as the programs run it: bit for bit the plain MATRINV
// (matinv_plain.h), in work storage the caller keeps.
//
//   routine       argument  in/out  shape / meaning
//   MATRINV       N         in      order (N <= 0: nothing is done)
//                 A         in      N by N (kept)
//                 AINV      out     N by N: the inverse; after a zero pivot row the partly reduced
//                                   matrix, as the plain form leaves it
//                 work      work    kept by the caller from call to call
//   MATRINVBatch  count     in      number of matrices
//                 N         in      order
//                 AINV      in/out  count pointers: matrix c in, inverted in place
//                 work      work    as above
#pragma once

#include <vector>

#include "cpu.h"

namespace wv {

// Work storage of the MATRINV below, kept by the caller from call to call.
struct MatInvWork {
  std::vector<int> iperm;
  std::vector<unsigned char> going;
  std::vector<float> padded;  // with AVX2: the matrices with columns of a multiple of 4 rows
  Isa isa = BestIsa();        // with AVX2: the column operations four rows at a time
};

// MATRINV without allocations: the inversion runs in AINV itself, with the
// column operations two elements at a time; AINV is bit for bit the same.
void MATRINV(int N, const float* A, float* AINV, MatInvWork& work);

// The same inversion of `count` independent N by N matrices, each held in
// AINV[c] on entry and inverted in place, side by side.
void MATRINVBatch(int count, int N, float* const* AINV, MatInvWork& work);

}  // namespace wv
