// The program Ivra: the wavelet-aggregated signal of three or more series by
// canonical correlations and first singular vectors, window by window.
#include "program.h"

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
  const agg::ProgramTraits traits{
      {"This is the program for computing wavelet-aggregated signal",
       "of multidimensional time series ( 3 <= dim )."},
      10,
      64,
      "Ivra.dat"};

  agg::RunParams run;
  agg::RunArrays arrays;  // CanVar is arrays.ReplCoef
  passes::PassWork work;  // stages 2 and 3 in work.arrays

  agg::AllocationHooks hooks;
  hooks.afterNser = [&](const agg::RunParams& r) { return ivra::StagesTwoAndThree(work.arrays, r.Nser); };

  agg::RunProgram(
      traits, run, arrays, hooks, kForms,
      [&](const agg::Window& w) {
        passes::CanonicalVariates(w, run.Nser, arrays.SerCoef.data(), arrays.ReplCoef.data(), work);
      },
      [&](const agg::Window& w) {
        passes::AggregateWindow(w, run.Nser, arrays.ReplCoef.data(), arrays.AggCoef.data(), work);
      });
}

}  // namespace

// MAIN$IVRA
int main() {
  MainIvra();
  return 0;
}
