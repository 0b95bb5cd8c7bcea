// The steps of the square decomposition of one matrix (rsvd_square_steps.cpp)
// that the batch driver (rsvd_square.cpp) runs across the decompositions of
// a batch. Internal to the decomposition.
//
//   routine               argument  in/out  shape / meaning
//   Bidiagonalise         p, live   in/out  step 1 for p[live[0..count-1]], one step of each in turn
//   Diagonalise           d         in/out  steps 2 and 3 for the count decompositions of d that have
//                                           not failed, step 3 a step of each in turn; each ends
//                                           converged (k = 0) or failed
//   SortAndBackTransform  p, live   in/out  steps 4 and 5 for p[live[0..count-1]], the reflectors of U
//                                           in turn across them (column 1 of U only unless allOfU)
//   FillNaN               p         out     S, U (and V) all NaN
#pragma once

#include <vector>

#include "matrix.h"
#include "rsvd.h"

namespace wv::square {

constexpr int kBatch = 16;  // decompositions advanced side by side

// One square decomposition of order n: its arrays and what the caller reads.
struct Square {
  int n;
  Mat a, u, v;
  Vec s, colnrm, rownrm, offdiag;
  double* sums;  // n doubles
  bool wantV;
  bool allOfU;
  // The rotations of U in the order of the sweeps. U is not read before the
  // sweeps end, so recording them and applying them afterwards, in the same
  // order, gives the same U; it keeps the chain of the sweeps short.
  std::vector<RsvdWork::Rotation>* rotations;
};

// Step 3 of one decomposition as a sequence of short steps, so that several
// independent decompositions can be advanced in turn: the QR sweeps are chains
// of dependent square roots and divisions, and steps of different
// decompositions overlap in the processor where one chain alone would wait.
// The steps are RSVD's, in RSVD's order.
struct Diagonalisation {
  const Square* p;
  float eps;
  int k;           // the singular value being converged; 0 when all are
  int sweeps;      // sweeps made for this k
  int l, i;        // sweep over l..k in progress at rotation i; i = 0: none
  double f, x;     // carried from one rotation of a sweep to the next: stored (float) values
  double cs, sn;
  bool failed;
};

void Bidiagonalise(const Square* p, const int* live, int count);
void Diagonalise(Diagonalisation* d, int count);
void SortAndBackTransform(const Square* p, const int* live, int count);
void FillNaN(const Square& p);

}  // namespace wv::square
