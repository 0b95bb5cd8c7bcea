// The two passes of the robust aggregation over the windows of a level, as
// Kelto runs them: bit for bit the plain passes (passes_plain.h), with the
// regressions asked for no score and those of a few consecutive windows made
// side by side.
//
//   routine            argument  in/out  shape / meaning
//   NserArrays         work      in      the arrays of the first allocation point (none: the
//                                        directions are kept by the passes' work)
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

struct PassWork {
  Workspace robust;  // the robust routines' storage, reused by every window
  // Windows of each pass waiting to be worked on side by side, their first
  // positions and their directions (Nser each).
  std::vector<agg::Window> pass1, pass2;
  std::vector<int> starts;
  std::vector<float> directions;
};

agg::RealArrays NserArrays(PassWork& work, int Nser);
void RobustPredictions(const agg::Window& w, int Nser, int Nfour, const float* SerCoef,
                       float* PredCoef, PassWork& work);
void AggregateWindow(const agg::Window& w, int Nser, int Nfour, const float* PredCoef,
                     float* AggCoef, PassWork& work);

}  // namespace rb
