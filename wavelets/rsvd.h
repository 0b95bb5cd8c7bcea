// The singular value decomposition as the programs run it: the square call
// of the plain RSVD (rsvd_plain.h) in work storage the caller keeps, computing
// only the parts the caller reads, bit for bit what RSVD delivers.
//
//   routine          argument  in/out  shape / meaning
//   RSVDSquare       A         in/out  N by N: the matrix in, destroyed (the reflector vectors) out
//                    N         in      order
//                    parts     in      what is delivered besides S (SvdParts)
//                    S         out     N: the singular values, descending
//                    U         out     N by N: the left singular vectors (kFirstColumnOfU: column 1;
//                                      columns 2..N scratch)
//                    V         out     N by N: the right singular vectors (kUAndV only; else not
//                                      touched, may be null)
//                    work      work    kept by the caller from call to call
//   RSVDSquareBatch  count     in      number of matrices
//                    A, S, U, V        count pointers each, matrix c as A, S, U, V above
//                    N, parts, work    as above
//   Non-finite input, or sweeps that do not converge: S and the delivered columns all NaN.
#pragma once

#include <vector>

#include "cpu.h"

namespace wv {

// Work storage of RSVDSquare: grown to the order when needed and kept by the
// caller from call to call, so that a run of calls allocates nothing.
struct RsvdWork {
  // Step 1 four matrices at a time, and the rotations of U four rows at a
  // time, in AVX registers where the processor has AVX2; both ways give the same bits.
  Isa isa = BestIsa();
  std::vector<float> colnrm, rownrm, offdiag;
  std::vector<double> sums;
  // The plane rotations of the columns of U, recorded during the sweeps of
  // each decomposition of a batch and applied to U after them.
  struct Rotation {
    int first, second;  // the columns
    double cs, sn;
  };
  std::vector<std::vector<Rotation>> rotations;
  std::vector<float> lanes;  // the matrices of step 1 side by side, element by element
};

// The parts of a square decomposition a caller uses besides S.
enum class SvdParts {
  kUAndV,           // S, U and V
  kU,               // S and U; V is not touched
  kFirstColumnOfU,  // S and column 1 of U; columns 2..N of U are scratch, V is not touched
};

// The square call RSVD(A, N, N, N, N, 0, N, N, S, U, V), computing only the
// requested parts; each of them is bit for bit what RSVD delivers, except that
// a NaN may carry another sign (as the order of a product's operands decides).
void RSVDSquare(float* A, int N, SvdParts parts, float* S, float* U, float* V, RsvdWork& work);

// `count` independent square decompositions of order N, decomposition c
// exactly as RSVDSquare(A[c], N, parts, S[c], U[c], V[c], work) gives it. They
// are worked on side by side: the QR sweeps of one decomposition are a chain
// of dependent square roots and divisions, and those of several overlap. V may
// be null unless parts is kUAndV.
void RSVDSquareBatch(int count, int N, SvdParts parts, float* const* A, float* const* S,
                     float* const* U, float* const* V, RsvdWork& work);

}  // namespace wv
