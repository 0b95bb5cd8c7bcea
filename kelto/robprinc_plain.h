// Robust principal direction of a window of multichannel data, in its plain
// form: the reference of the fast form (robprinc.h) and what Kelto_plain runs.
//
//   routine   argument  in/out  shape / meaning
//   ROBPRINC  X         in      M by L, column-major: the data (channel i in row i)
//             M, L      in      channels; columns of X
//             I1, I2    in      first and last column of the window
//             N         in      window length, I2 - I1 + 1
//             Y         out     M: the robust direction, a unit vector
//             trace     out     line searches and probes counted, or null
#pragma once

#include "robust_plain.h"

namespace rb::plain {

void ROBPRINC(const float* X, int M, int L, int I1, int I2, int N, float* Y);
void ROBPRINC(const float* X, int M, int L, int I1, int I2, int N, float* Y,
              SearchTrace* trace);

}  // namespace rb::plain
