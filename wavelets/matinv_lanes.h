// The pivot steps of the matrix inversion (matinv.cpp) four rows at a time in
// the lanes of an AVX register, for callers that have checked the processor;
// built only where WA_AVX2_KERNELS is defined. Each lane does the scalar
// operations of its own element, so the bits are those of the plain form.
//
//   routine      argument  in/out  shape / meaning
//   PivotSteps4  count     in      number of matrices
//                n         in      order, at most kMaxOrder4
//                ld        in      leading dimension: a multiple of 4, at least n; rows n+1..ld
//                                  are padding that no result reads
//                a         in/out  count matrices of n columns of ld floats, one after the other:
//                                  the matrices in, after their pivot steps out (interchanges not
//                                  yet undone)
//                iperm     in/out  count*n: the interchange records, the identity in
//                going     out     count: 1 where every pivot step was made, 0 where a zero pivot
//                                  row stopped the inversion
#pragma once

namespace wv::inv4 {

constexpr int kMaxOrder4 = 256;

void PivotSteps4(int count, int n, int ld, float* a, int* iperm, unsigned char* going);

}  // namespace wv::inv4
