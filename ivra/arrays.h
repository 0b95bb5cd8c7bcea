// The work arrays of the main routine's canonical aggregation, allocated by
// the dialogue once Nser is known (its stages 2 and 3) and kept for the run.
// Both forms of the passes keep them in their work storage; the plain form
// works in them as the main routine does, the fast form in storage of its own
// where it handles several windows at once.
//
//   routine            argument  in/out  shape / meaning
//   StagesTwoAndThree  a         in      the arrays, not yet allocated
//                      Nser      in      number of series
//                      returns           each array with its size, in the order the dialogue
//                                        allocates them: WinCov, WinCovWork, SvdU, SvdV (Nser by Nser),
//                                        CanWeights (Nser by Nser-1), SerVec, CanCorr2, CanVec (Nser)
#pragma once

#include <cstdint>
#include <vector>

#include "dialogue.h"

namespace ivra {

struct CanonArrays {
  std::vector<float> WinCov, WinCovWork, SvdU, SvdV;  // Nser by Nser
  std::vector<float> CanWeights;                      // Nser by Nser-1
  std::vector<float> SerVec, CanCorr2, CanVec;        // Nser
};

// The arrays and their sizes, in the order the dialogue allocates them.
inline agg::RealArrays StagesTwoAndThree(CanonArrays& a, int Nser) {
  const std::int64_t n = Nser;
  return {{&a.WinCov, n * n}, {&a.WinCovWork, n * n}, {&a.SvdU, n * n},   {&a.SvdV, n * n},
          {&a.CanWeights, n * (n - 1)}, {&a.SerVec, n}, {&a.CanCorr2, n}, {&a.CanVec, n}};
}

}  // namespace ivra
