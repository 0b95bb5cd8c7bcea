// The second-moment matrix of a window in its plain form: every element's
// sum formed on its own, over the window's positions in ascending order.
//
//   routine        argument  in/out  shape / meaning
//   SecondMoments  X         in      Nser by any number of columns, column-major
//                  Nser      in      rows of X, order of WinCov
//                  WinStart  in      first column of the window (1-based)
//                  WinEnd    in      last column of the window
//                  WinCount  in      the divisor (WinEnd - WinStart + 1)
//                  WinCov    out     Nser by Nser: (sum over the window of X(a,k) X(b,k)) / WinCount,
//                                    rounded once and stored in (a,b) and (b,a); no mean removed
#pragma once

namespace ivra::plain {

void SecondMoments(const float* X, int Nser, int WinStart, int WinEnd, int WinCount, float* WinCov);

}  // namespace ivra::plain
