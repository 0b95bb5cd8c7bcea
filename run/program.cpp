/*
 * Runs one program end to end: the dialogue allocates SerCoef, then the RunArrays sized by Nfour
 * before the program's own arrays; normalisation and transforms follow, then the level loop and
 * the output.
 */
#include "program.h"

#include <cstdint>

#include "console.h"
#include "output.h"
#include "runtime.h"

namespace agg {

void RunProgram(const ProgramTraits& traits, RunParams& run, RunArrays& arrays,
                const AllocationHooks& hooks, Forms forms, const PassFn& pass1, const PassFn& pass2) {
  rt::InstallRuntime();
  AllocationHooks all = hooks;
  all.afterNfour = [&](const RunParams& r) {
    // Nser times Nfour is taken in 64 bits, so the product cannot overflow int.
    RealArrays sized{{&arrays.ReplCoef, std::int64_t(r.Nser) * r.Nfour},
                     {&arrays.AggCoef, r.Nfour},
                     {&arrays.NormWork, r.Nfour}};
    if (hooks.afterNfour) {
      for (const RealArray& a : hooks.afterNfour(r)) sized.push_back(a);
    }
    return sized;
  };
  RunDialogue(traits, run, arrays.SerCoef, all);
  // ReplCoef goes in as Cleared, so it is zero when the level loop starts.
  NormaliseAndTransform(run, arrays.SerCoef.data(), arrays.AggCoef.data(), arrays.NormWork.data(),
                        arrays.ReplCoef.data(), forms);
  LevelLoop(traits, run, arrays.AggCoef.data(), pass1, pass2);
  FinishRun(traits, run, arrays.AggCoef.data());
  rt::FinishConsole();
}

}  // namespace agg
