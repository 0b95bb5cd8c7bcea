// The run of a program from its start to its end, the same in both programs
// but for their banner, numbers and output name (ProgramTraits), their own
// arrays and the two passes of their level loop: the dialogue, the
// normalisation and forward transforms, the level loop, the inverse
// transform and the output file.
//
//   routine     argument  in/out  shape / meaning
//   RunProgram  traits    in      the program's texts and numbers
//               run       out     every run parameter, as the dialogue and the level loop set them
//               arrays    out     the arrays sized by Nfour (RunArrays), allocated by the dialogue
//               hooks     in      the program's own arrays: afterNser's, and afterNfour's after those
//                                 of RunArrays
//               forms     in      the forms of the shared steps the build runs
//               pass1/2   in      the program's passes, called once per window
#pragma once

#include <vector>

#include "dialogue.h"
#include "levels.h"
#include "normalise.h"

namespace agg {

// The arrays of a run sized by Nfour, allocated right after "Nfour=" is
// written, in this order after SerCoef.
struct RunArrays {
  std::vector<float> SerCoef;   // Nser by Nfour: samples, normalised samples, wavelet coefficients
  std::vector<float> ReplCoef;  // Nser by Nfour: each series' coefficients as pass 1 replaces them by
                                // a combination of the others' (Ivra's CanVar, Kelto's PredCoef);
                                // zero when the level loop starts
  std::vector<float> AggCoef;   // Nfour: the aggregated coefficients, then the signal
  std::vector<float> NormWork;  // Nfour: the series the normalisation takes its ranges from
};

void RunProgram(const ProgramTraits& traits, RunParams& run, RunArrays& arrays,
                const AllocationHooks& hooks, Forms forms, const PassFn& pass1, const PassFn& pass2);

}  // namespace agg
