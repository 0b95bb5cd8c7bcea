// The two passes of the robust aggregation over the windows of a level, as
// Kelto runs them: bit for bit the plain passes (passes_plain.h), with the
// regressions asked for no score and those of a few consecutive windows made
// side by side.
//
//   routine            argument  in/out  shape / meaning
//   NserArrays         work      in      the arrays of the first allocation point
//                      Nser      in      number of series
//   RobustPredictions  w         in      the window of sub-pass A, in the order of the level loop
//                      Nser      in      number of series
//                      Nfour     in      columns of SerCoef and PredCoef
//                      SerCoef   in      Nser by Nfour: the coefficients
//                      PredCoef  out     Nser by Nfour: the predictions at the positions the
//                                        window sets, written once its batch is full or the
//                                        level's last window (WinEnd >= LevRealEnd) has come
//                      work      work    kept by the main routine for the whole level loop
//   AggregateWindow    w         in      the window of sub-pass B
//                      PredCoef  in      Nser by Nfour: the predictions of sub-pass A
//                      AggCoef   out     Nfour: the projections at the positions the window sets,
//                                        written as in sub-pass A
//                      work      work    as above
#pragma once

#include <vector>

#include "dialogue.h"
#include "levels.h"
#include "workspace.h"

namespace rb {

// Windows of a pass waiting to be worked on side by side.
struct Batch {
  std::vector<int> WinStart;  // consecutive
  int WinCount = 0;           // the same for every window of a level
  bool following = false;  // the level's earlier windows were worked on before these
};

struct PassWork {
  Workspace robust;              // the robust routines' storage, reused by every window
  std::vector<float> Direction;  // ROBPRINC's result, Nser values of its own
  Batch pass1;
  std::vector<agg::Window> pass2;    // windows of sub-pass B waiting
  std::vector<int> pass2Start;       // their first positions
  std::vector<float> pass2Direction; // their directions, Nser each
};

agg::RealArrays NserArrays(PassWork& work, int Nser);
void RobustPredictions(const agg::Window& w, int Nser, int Nfour, const float* SerCoef,
                       float* PredCoef, PassWork& work);
void AggregateWindow(const agg::Window& w, int Nser, int Nfour, const float* PredCoef,
                     float* AggCoef, PassWork& work);

}  // namespace rb
