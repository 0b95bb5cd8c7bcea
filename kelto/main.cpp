// The program Kelto: the robust wavelet-aggregated signal of three or more
// series. Each window's coefficients are predicted channel by channel from the
// other channels by least-absolute-deviation regressions, and the predictions
// are projected on their robust principal direction.
//
// Built twice: Kelto with the fast routines, and, with KELTO_PLAIN defined,
// Kelto_plain with their plain forms, the reference that the fast ones match
// bit for bit.
#include <cstdint>
#include <vector>

#include "console.h"
#include "dialogue.h"
#include "levels.h"
#include "normalise.h"
#include "output.h"
#include "matrix.h"
#include "runtime.h"
#ifdef KELTO_PLAIN
#include "mregr_plain.h"
#include "robprinc_plain.h"
#else
#include "mregr.h"
#include "robprinc.h"
#endif

// The reference build runs the plain forms of every step.
#ifdef KELTO_PLAIN
constexpr agg::Forms kForms = agg::Forms::kPlain;
#else
constexpr agg::Forms kForms = agg::Forms::kFast;
#endif

namespace {

void MainKelto() {
  rt::InstallRuntime();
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
  std::vector<float> RSQ;                                   // after Nser
  std::vector<float> SerCoef, AggCoef, NormWork, PredCoef;  // after "Nfour="
  // The robust direction has a vector of its own rather than the first Nser
  // places of NormWork, so that more series than Nfour cannot overrun it.
  std::vector<float> Direction;
#ifndef KELTO_PLAIN
  rb::Workspace work;  // reused by every window
#endif

  agg::AllocationHooks hooks;
  hooks.afterNser = [&](const agg::RunParams& r) {
    return agg::RealArrays{{&RSQ, r.Nser}, {&Direction, r.Nser}};
  };
  hooks.afterNfour = [&](const agg::RunParams& r) {
    return agg::RealArrays{
        {&AggCoef, r.Nfour}, {&NormWork, r.Nfour}, {&PredCoef, std::int64_t(r.Nser) * r.Nfour}};
  };

  agg::RunDialogue(traits, run, SerCoef, hooks);
  agg::NormaliseAndTransform(run, SerCoef.data(), AggCoef.data(), NormWork.data(),
                             PredCoef.data(), kForms);

  const int Nser = run.Nser;
  const int Nfour = run.Nfour;
  agg::LevelLoop(
      traits, run, AggCoef.data(),
      // Sub-pass A: robust predictions of every series from the others.
      [&](const agg::Window& w) {
#ifdef KELTO_PLAIN
        rb::plain::MREGR(SerCoef.data(), PredCoef.data(), w.LevStart, Nser, Nfour, w.WinCount,
                         w.WinStart, RSQ.data());
#else
        // Nothing reads the scores: the fast form is asked for none.
        rb::MREGR(SerCoef.data(), PredCoef.data(), w.LevStart, Nser, Nfour, w.WinCount,
                  w.WinStart, nullptr, work);
#endif
      },
      // Sub-pass B: the predictions projected on their robust direction.
      [&](const agg::Window& w) {
#ifdef KELTO_PLAIN
        rb::plain::ROBPRINC(PredCoef.data(), Nser, Nfour, w.WinStart, w.WinEnd, w.WinCount,
                            Direction.data());
#else
        rb::ROBPRINC(PredCoef.data(), Nser, Nfour, w.WinStart, w.WinEnd, w.WinCount,
                     Direction.data(), work);
#endif
        agg::Project(w, Nser, Direction.data(), PredCoef.data(), AggCoef.data());
      });

  agg::FinishRun(traits, run, AggCoef.data());
  rt::FinishConsole();
}

}  // namespace

// MAIN$KELTO
int main() {
  MainKelto();
  return 0;
}
