// The step of the matrix inversion that its plain form (matinv_plain.cpp)
// and the form the programs run (matinv.cpp) make alike, written once.
//
//   routine           argument  in/out  shape / meaning
//   UndoInterchanges  n         in      order
//                     A         in/out  n by n: the inverse with its columns interchanged in, with
//                                       the interchanges undone on its rows out
//                     IPERM     in/out  n: IPERM(c) the input column now in column c; the identity out
//                     ld        in      leading dimension of A (n unless given)
#pragma once

#include "matrix.h"

namespace wv::inv {

inline void UndoInterchanges(int n, float* A, int* IPERM, int ld) {
  const Mat a{A, ld};
  for (int j = 1; j <= n; ++j) {
    if (IPERM[j - 1] == j) continue;
    int k = j + 1;
    while (IPERM[k - 1] != j) ++k;
    for (int c = 1; c <= n; ++c) {
      const float t = a(j, c);
      a(j, c) = a(k, c);
      a(k, c) = t;
    }
    IPERM[k - 1] = IPERM[j - 1];
    IPERM[j - 1] = j;
  }
}

inline void UndoInterchanges(int n, float* A, int* IPERM) { UndoInterchanges(n, A, IPERM, n); }

}  // namespace wv::inv
