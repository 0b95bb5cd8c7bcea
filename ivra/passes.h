// The two passes of the canonical aggregation over the windows of a level, as
// the program runs them: bit for bit the plain passes (passes_plain.h), with
// the windows of a pass worked on a batch at a time.
//
//   routine            argument  in/out  shape / meaning
//   CanonicalVariates  w         in      the window of pass 1, in the order of the level loop
//                      Nser      in      number of series
//                      SerCoef   in      Nser by Nfour: the coefficients
//                      CanVar    out     Nser by Nfour: the canonical variates at the positions the
//                                        window sets, written once its batch is full or the level's
//                                        last window (WinEnd >= LevRealEnd) has come
//                      work      work    kept by the main routine for the whole level loop
//   AggregateWindow    w         in      the window of pass 2, in the order of the level loop
//                      CanVar    in      Nser by Nfour: the variates of pass 1
//                      AggCoef   out     Nfour: the projections at the positions the window sets,
//                                        written as in pass 1
//                      work      work    as above
#pragma once

#include <vector>

#include "arrays.h"
#include "canoncorr.h"
#include "levels.h"
#include "moments.h"
#include "rsvd.h"

namespace ivra {

// Windows whose canonical correlations or decompositions wait to be made
// side by side, with a block of storage per window.
struct Batch {
  std::vector<agg::Window> windows;
  // Per window: its moments (pass 2: then scratch of the decomposition);
  // pass 1: squared correlations (s) and weights (u); pass 2: S and U.
  std::vector<float> a, s, u;
  std::vector<float*> pa, ps, pu;
};

struct PassWork {
  CanonArrays arrays;   // the main routine's arrays; only WinCov, SerVec and CanVec are used here
  MomentWork moments;   // kept products of the windows' moments
  cc::CanonWork canon;  // pass 1
  wv::RsvdWork svd;     // pass 2
  Batch pass1, pass2;
};

void CanonicalVariates(const agg::Window& w, int Nser, const float* SerCoef, float* CanVar, PassWork& work);
void AggregateWindow(const agg::Window& w, int Nser, const float* CanVar, float* AggCoef, PassWork& work);

}  // namespace ivra
