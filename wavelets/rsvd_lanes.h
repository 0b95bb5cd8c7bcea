// Parts of the square decomposition for several matrices, or several rows,
// at once in the lanes of a register (rsvd_lanes_kernels.h): step 1 two
// matrices at a time and the rotations of U two rows at a time in every
// x86-64 build (lanes2), four at a time with AVX2 (lanes4). The AVX2
// routines are built only where WA_AVX2_KERNELS is defined, for callers that
// have checked the processor.
//
//   routine         argument  in/out  shape / meaning
//   Bidiagonalise   n         in      order of the matrices
//                   a         in/out  W pointers (W = 2 in lanes2, 4 in lanes4), each to an n by n
//                                     matrix or null (a lane with no matrix): the matrix in, the
//                                     reflector vectors of step 1 out, as RSVD leaves them
//                   colnrm    out     W pointers (null with a): n norms of the column reflectors
//                   rownrm    out     W pointers (null with a): n norms of the row reflectors,
//                                     rownrm[w][0] = 0
//                   m         work    W*n*n floats
//                   f         work    W*n doubles
//   ApplyRotations  n         in      rows of the columns rotated
//                   count     in      number of matrices
//                   u         in/out  count pointers: columns ld floats apart
//                   r, steps  in      for matrix c the rotations r[c][0..steps[c]-1] of its
//                                     columns, in order: (y, z) -> (y*cs + z*sn, z*cs - y*sn) in every
//                                     row, each rounded to float
#pragma once

#include "rsvd.h"

namespace wv::lanes2 {

void Bidiagonalise(int n, float* const* a, float* const* colnrm, float* const* rownrm, float* m,
                   double* f);
void ApplyRotations(int n, int count, float* const* u, long ld, const RsvdWork::Rotation* const* r,
                    const int* steps);

}  // namespace wv::lanes2

namespace wv::lanes4 {

void Bidiagonalise(int n, float* const* a, float* const* colnrm, float* const* rownrm, float* m,
                   double* f);
void ApplyRotations(int n, int count, float* const* u, long ld, const RsvdWork::Rotation* const* r,
                    const int* steps);

}  // namespace wv::lanes4
