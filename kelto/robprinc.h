// Robust principal direction of a window: the fast form, bit for bit the plain
// one (robprinc_plain.h).
//
//   routine   argument  in/out  shape / meaning
//   ROBPRINC  X         in      M by L, column-major: the data (channel i in row i)
//             M, L      in      channels; columns of X
//             I1, I2    in      first and last column of the window
//             N         in      window length, I2 - I1 + 1
//             Y         out     M: the robust direction, a unit vector
//             ws        work    kept by the caller from window to window
//   ROBPRINCWindows         the same for the windows of length N from columns I1[0..count),
//                           side by side; window b's direction in Y[b*M .. b*M+M)
//   DirectionsSideBySide    how many windows ROBPRINCWindows is best given
#pragma once

#include "workspace.h"

namespace rb {

void ROBPRINC(const float* X, int M, int L, int I1, int I2, int N, float* Y, Workspace& ws);
void ROBPRINCWindows(const float* X, int M, int L, const int* I1, int count, int N, float* Y,
                     Workspace& ws);
int DirectionsSideBySide();

}  // namespace rb
