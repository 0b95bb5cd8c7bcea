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
  std::vector<agg::Window>& batch = work.pass2;
  if (!batch.empty() && batch.back().WinCount != w.WinCount) batch.clear();  // not reached
  batch.push_back(w);
  if (int(batch.size()) < DirectionsSideBySide() && w.WinEnd < w.LevRealEnd) return;
  const int count = int(batch.size());
  work.pass2Start.resize(std::size_t(count));
  work.pass2Direction.resize(std::size_t(count) * Nser);
  for (int b = 0; b < count; ++b) work.pass2Start[b] = batch[b].WinStart;
  ROBPRINCWindows(PredCoef, Nser, Nfour, work.pass2Start.data(), count, w.WinCount,
                  work.pass2Direction.data(), work.robust);
  for (int b = 0; b < count; ++b)
    agg::Project(batch[b], Nser, work.pass2Direction.data() + std::size_t(b) * Nser, PredCoef,
                 AggCoef);
  batch.clear();
}

}  // namespace rb
