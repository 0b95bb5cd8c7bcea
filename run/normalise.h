// The normalisation phase, the transform phase and the clearing step of both
// programs, run once between the dialogue and the level loop.
//
//   routine                argument  in/out  shape / meaning
//   NormaliseAndTransform  run       in      Nser, Leng, Nfour, Idiff, Lwin, WAVORD
//                          SerCoef   in/out  Nser by Nfour: samples (zero beyond Leng) in,
//                                            wavelet coefficients in the pyramid layout out
//                          AggCoef   out     Nfour: zero on return (work vector before)
//                          NormWork  work    Nfour: the series the ranges are taken from
//                          Cleared   out     Nser by Nfour, zero on return (CanVar / PredCoef)
//                          forms     in      the forms of the steps the build runs
#pragma once

#include "dialogue.h"

namespace agg {

// Which forms of the shared steps a build runs: the fast ones, or the plain
// ones, the reference that the fast ones match bit for bit.
enum class Forms { kFast, kPlain };

void NormaliseAndTransform(const RunParams& run, float* SerCoef, float* AggCoef, float* NormWork,
                           float* Cleared, Forms forms);

}  // namespace agg
