// The robust aggregation's passes, one window at a time.
#include "passes_plain.h"

#include "mregr_plain.h"
#include "robprinc_plain.h"

namespace rb::plain {

// Hands the caller the two Nser-long vectors to allocate at the first allocation point: RSQ for
// MREGR's scores and Direction for ROBPRINC's result.
agg::RealArrays NserArrays(PassWork& work, int Nser) {
  return agg::RealArrays{{&work.RSQ, Nser}, {&work.Direction, Nser}};
}

void RobustPredictions(const agg::Window& w, int Nser, int Nfour, const float* SerCoef,
                       float* PredCoef, PassWork& work) {
  // MREGR writes the window's predictions into PredCoef and its scores into RSQ.
  MREGR(SerCoef, PredCoef, w.LevStart, Nser, Nfour, w.WinCount, w.WinStart, work.RSQ.data());
}

void AggregateWindow(const agg::Window& w, int Nser, int Nfour, const float* PredCoef,
                     float* AggCoef, PassWork& work) {
  // ROBPRINC leaves its unit direction in Direction; Project must read it before the next window's
  // call overwrites it.
  ROBPRINC(PredCoef, Nser, Nfour, w.WinStart, w.WinEnd, w.WinCount, work.Direction.data());
  agg::Project(w, Nser, work.Direction.data(), PredCoef, AggCoef);
}

}  // namespace rb::plain
