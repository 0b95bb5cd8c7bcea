// The program Ivra: the wavelet-aggregated signal of three or more series by
// canonical correlations and first singular vectors, window by window.
#include <cstdint>
#include <vector>

#include "console.h"
#include "dialogue.h"
#include "levels.h"
#include "normalise.h"
#include "output.h"
#include "runtime.h"

// The forms this build runs: the fast ones, or with IVRA_PLAIN (Ivra_plain)
// the plain ones, the reference that the fast ones match bit for bit.
#ifdef IVRA_PLAIN
#include "passes_plain.h"
namespace passes = ivra::plain;
constexpr agg::Forms kForms = agg::Forms::kPlain;
#else
#include "passes.h"
namespace passes = ivra;
constexpr agg::Forms kForms = agg::Forms::kFast;
#endif

namespace {

void MainIvra() {
  rt::InstallRuntime();
  const agg::ProgramTraits traits{
      {"This is the program for computing wavelet-aggregated signal",
       "of multidimensional time series ( 3 <= dim )."},
      10,
      64,
      "Ivra.dat"};

  agg::RunParams run;
  passes::PassWork work;                                   // stages 2 and 3 in work.arrays
  std::vector<float> SerCoef, CanVar, AggCoef, NormWork;  // stage 4

  agg::AllocationHooks hooks;
  hooks.afterNser = [&](const agg::RunParams& r) { return ivra::StagesTwoAndThree(work.arrays, r.Nser); };
  hooks.afterNfour = [&](const agg::RunParams& r) {
    const std::int64_t n = r.Nser;
    return agg::RealArrays{{&CanVar, n * r.Nfour}, {&AggCoef, r.Nfour}, {&NormWork, r.Nfour}};
  };

  agg::RunDialogue(traits, run, SerCoef, hooks);
  agg::NormaliseAndTransform(run, SerCoef.data(), AggCoef.data(), NormWork.data(), CanVar.data(), kForms);

  const int Nser = run.Nser;
  agg::LevelLoop(
      traits, run, AggCoef.data(),
      [&](const agg::Window& w) { passes::CanonicalVariates(w, Nser, SerCoef.data(), CanVar.data(), work); },
      [&](const agg::Window& w) { passes::AggregateWindow(w, Nser, CanVar.data(), AggCoef.data(), work); });

  agg::FinishRun(traits, run, AggCoef.data());
  rt::FinishConsole();
}

}  // namespace

// MAIN$IVRA
int main() {
  MainIvra();
  return 0;
}
