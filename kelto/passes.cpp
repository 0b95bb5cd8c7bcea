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
  // Every window of a level has the same length; the level's first window
  // starts a batch. Nothing reads the scores: none is asked for.
  Batch& batch = work.pass1;
  if (w.first) {
    batch.WinStart.clear();
    batch.following = false;
  }
  batch.WinStart.push_back(w.WinStart);
  batch.WinCount = w.WinCount;
  const int full = WindowsSideBySide(Nser);
  if (int(batch.WinStart.size()) < full && w.WinEnd < w.LevRealEnd) return;
  MREGRWindows(SerCoef, PredCoef, w.LevStart, Nser, Nfour, batch.WinCount, batch.WinStart.data(),
               int(batch.WinStart.size()), batch.following, work.robust);
  batch.WinStart.clear();
  batch.following = true;
}

void AggregateWindow(const agg::Window& w, int Nser, int Nfour, const float* PredCoef,
                     float* AggCoef, PassWork& work) {
  ROBPRINC(PredCoef, Nser, Nfour, w.WinStart, w.WinEnd, w.WinCount, work.Direction.data(),
           work.robust);
  agg::Project(w, Nser, work.Direction.data(), PredCoef, AggCoef);
}

}  // namespace rb
