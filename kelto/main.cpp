// The program Kelto: the robust wavelet-aggregated signal of three or more
// series. Each window's coefficients are predicted channel by channel from the
// other channels by least-absolute-deviation regressions, and the predictions
// are projected on their robust principal direction.
#include "program.h"

// The forms this build runs: the fast ones, or with KELTO_PLAIN (Kelto_plain)
// the plain ones, the reference that the fast ones match bit for bit.
#ifdef KELTO_PLAIN
#include "passes_plain.h"
namespace passes = rb::plain;
constexpr agg::Forms kForms = agg::Forms::kPlain;
#else
#include "passes.h"
namespace passes = rb;
constexpr agg::Forms kForms = agg::Forms::kFast;
#endif

namespace {

void MainKelto() {
  const agg::ProgramTraits traits{
      {"This is the program for estimating robust wavelet-aggregated",
       "signal of multidimensional time series ( 3 <= dim ).",
       "NB: the program is time-consuming because it use iteration",
       "procedures for calculating canonical and principal components",
       "in spaces of wavelet coefficients."},
      7,
      16,
      "Kelto.dat"};

  agg::RunParams run;
  agg::RunArrays arrays;  // PredCoef is arrays.ReplCoef
  // The robust direction has storage of its own in the passes' work rather
  // than the first Nser places of NormWork, so that more series than Nfour
  // cannot overrun it.
  passes::PassWork work;

  agg::AllocationHooks hooks;
  hooks.afterNser = [&](const agg::RunParams& r) { return passes::NserArrays(work, r.Nser); };

  agg::RunProgram(
      traits, run, arrays, hooks, kForms,
      // Sub-pass A: robust predictions of every series from the others.
      [&](const agg::Window& w) {
        passes::RobustPredictions(w, run.Nser, run.Nfour, arrays.SerCoef.data(),
                                  arrays.ReplCoef.data(), work);
      },
      // Sub-pass B: the predictions projected on their robust direction.
      [&](const agg::Window& w) {
        passes::AggregateWindow(w, run.Nser, run.Nfour, arrays.ReplCoef.data(),
                                arrays.AggCoef.data(), work);
      });
}

}  // namespace

// MAIN$KELTO
int main() {
  MainKelto();
  return 0;
}
