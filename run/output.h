// The end of a run of both programs: the report of the last working level,
// the inverse transform, the running sum of difference series and the output
// file of Leng records.
//
//   routine    argument  in/out  shape / meaning
//   FinishRun  traits    in      the output file's name
//              run       in      Leng, Nfour, Idiff, WAVORD, Tini, Tstep, LastLevel, LastLevelCount
//              AggCoef   in/out  Nfour: the aggregated coefficients in, the signal out
#pragma once

#include "dialogue.h"

namespace agg {

void FinishRun(const ProgramTraits& traits, const RunParams& run, float* AggCoef);

}  // namespace agg
