// The robust aggregation's passes with the fast routines.
#include "passes.h"

#include "mregr.h"
#include "robprinc.h"

namespace rb {

namespace {

// Queues w; true when its batch is to be worked on now: it is full, or w is
// the level's last window. A batch holds windows of one level and one length
// (every window of a level has the same length; a batch that met another is
// worked on first through `flush`).
template <class Flush>
bool Queue(std::vector<agg::Window>& batch, const agg::Window& w, int full, Flush flush) {
  if (!batch.empty() && (batch.back().j != w.j || batch.back().WinCount != w.WinCount)) {
    flush();
    batch.clear();
  }
  batch.push_back(w);
  return int(batch.size()) >= full || w.WinEnd >= w.LevRealEnd;
}

void Predict(int Nser, int Nfour, const float* SerCoef, float* PredCoef, PassWork& work) {
  std::vector<agg::Window>& batch = work.pass1;
  if (batch.empty()) return;
  work.starts.clear();
  for (const agg::Window& w : batch) work.starts.push_back(w.WinStart);
  // Windows after the level's first follow those of the batch before.
  const bool following = !batch.front().first;
  MREGRWindows(SerCoef, PredCoef, batch.front().LevStart, Nser, Nfour, batch.front().WinCount,
               work.starts.data(), int(batch.size()), following, work.robust);
  batch.clear();
}

void Aggregate(int Nser, int Nfour, const float* PredCoef, float* AggCoef, PassWork& work) {
  std::vector<agg::Window>& batch = work.pass2;
  if (batch.empty()) return;
  const int count = int(batch.size());
  work.starts.clear();
  for (const agg::Window& w : batch) work.starts.push_back(w.WinStart);
  work.directions.resize(std::size_t(count) * Nser);
  ROBPRINCWindows(PredCoef, Nser, Nfour, work.starts.data(), count, batch.front().WinCount,
                  work.directions.data(), work.robust);
  for (int b = 0; b < count; ++b)
    agg::Project(batch[b], Nser, work.directions.data() + std::size_t(b) * Nser, PredCoef,
                 AggCoef);
  batch.clear();
}

}  // namespace

agg::RealArrays NserArrays(PassWork&, int) { return {}; }

void RobustPredictions(const agg::Window& w, int Nser, int Nfour, const float* SerCoef,
                       float* PredCoef, PassWork& work) {
  // Nothing reads the scores: none is asked for.
  auto flush = [&] { Predict(Nser, Nfour, SerCoef, PredCoef, work); };
  if (Queue(work.pass1, w, WindowsSideBySide(work.robust.isa, Nser, w.WinCount), flush)) flush();
}

void AggregateWindow(const agg::Window& w, int Nser, int Nfour, const float* PredCoef,
                     float* AggCoef, PassWork& work) {
  auto flush = [&] { Aggregate(Nser, Nfour, PredCoef, AggCoef, work); };
  if (Queue(work.pass2, w, DirectionsSideBySide(), flush)) flush();
}

}  // namespace rb
