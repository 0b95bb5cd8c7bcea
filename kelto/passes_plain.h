// The two passes of the robust aggregation over the windows of a level, in
// their plain form: one MREGR and one ROBPRINC a window, as Kelto_plain runs
// them; the reference of the fast passes (passes.h).
//
//   routine            argument  in/out  shape / meaning
//   NserArrays         work      in      the arrays of the first allocation point
//                      Nser      in      number of series
//   RobustPredictions  w         in      the window of sub-pass A, in the order of the level loop
//                      Nser      in      number of series
//                      Nfour     in      columns of SerCoef and PredCoef
//                      SerCoef   in      Nser by Nfour: the coefficients
//                      PredCoef  out     Nser by Nfour: the predictions at the positions the
//                                        window sets
//                      work      work    kept by the main routine for the whole level loop
//   AggregateWindow    w         in      the window of sub-pass B
//                      PredCoef  in      Nser by Nfour: the predictions of sub-pass A
//                      AggCoef   out     Nfour: the projections at the positions the window sets
//                      work      work    as above
#pragma once

#include <vector>

#include "dialogue.h"
#include "levels.h"

namespace rb::plain {

struct PassWork {
  std::vector<float> RSQ;        // MREGR's scores, which nothing reads
  std::vector<float> Direction;  // ROBPRINC's result, Nser values of its own
};

agg::RealArrays NserArrays(PassWork& work, int Nser);
void RobustPredictions(const agg::Window& w, int Nser, int Nfour, const float* SerCoef,
                       float* PredCoef, PassWork& work);
void AggregateWindow(const agg::Window& w, int Nser, int Nfour, const float* PredCoef,
                     float* AggCoef, PassWork& work);

}  // namespace rb::plain
