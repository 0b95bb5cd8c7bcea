// The robust aggregation's passes with the fast routines.
#include "passes.h"

#include "mregr.h"
#include "robprinc.h"

namespace rb {

agg::RealArrays NserArrays(PassWork& work, int Nser) {
  return agg::RealArrays{{&work.Direction, Nser}};
}

void RobustPredictions(const agg::Window& w, int Nser, int Nfour, const float* SerCoef,
                       float* PredCoef, PassWork& work) {
  // Nothing reads the scores: none is asked for.
  MREGR(SerCoef, PredCoef, w.LevStart, Nser, Nfour, w.WinCount, w.WinStart, nullptr,
        work.robust);
}

void AggregateWindow(const agg::Window& w, int Nser, int Nfour, const float* PredCoef,
                     float* AggCoef, PassWork& work) {
  ROBPRINC(PredCoef, Nser, Nfour, w.WinStart, w.WinEnd, w.WinCount, work.Direction.data(),
           work.robust);
  agg::Project(w, Nser, work.Direction.data(), PredCoef, AggCoef);
}

}  // namespace rb
