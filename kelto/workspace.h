// Work storage of the fast robust routines (no routines: the fields say what
// they hold). The caller owns one and passes it
// to every call; it grows to the largest window seen and is then reused, so
// that the windows of a run allocate nothing in their inner loops.
#pragma once

#include <vector>

#include "klanes.h"
#include "matinv.h"
#include "robust.h"
#include "rsvd.h"
#include "searches.h"

namespace rb {

// The descent of one regression lane and its line search.
struct LaneSearch {
  bool active = false;     // the descent of this lane goes on
  bool searching = false;  // its line search has not met the width test
  int iter = 0;            // line searches made
  double F = 0.0;          // criterion at E, in double
  double xv1 = 0.0, xv2 = 0.0;  // unrounded probe points of the current pass
  RegressionSearch search;
};

// Whether a window of n rows of ld lanes keeps its winsorised copy in floats
// (large windows: half the memory) rather than in doubles.
inline bool NarrowWindow(long n, long ld) { return n * ld * long(sizeof(double)) > (16L << 20); }

struct Workspace {
  Isa isa = wv::BestIsa();
  EstimatorWork est;

  // The winsorised windows by positions, n rows of ld lanes (lane c =
  // channel c of a window).
  std::vector<double> winsorised;
  std::vector<float> winsorisedNarrow;  // the same in floats, for large windows

  // Regression: the columns of a level's windows widened (rows of
  // columnsRow doubles: the Mp channels, then the lanes' regressors where
  // they are gathered), raw and divided by n: columns columnsFrom ..
  // columnsNext-1 in room for columnsCap, for M channels and windows of
  // columnsN; every four lanes' window columns and the channel of their
  // first lane.
  std::vector<double> columns, columnsByN;
  int columnsFrom = 0, columnsNext = 0, columnsCap = 0, columnsM = 0, columnsN = 0;
  int columnsRow = 0;
  std::vector<const double*> groupX, groupXdn;
  std::vector<int> groupLane;

  // Regression. The Gram matrix of one window's winsorised channels (M x
  // Mp); every lane's normal equations (m x m, inverted in place) and
  // right-hand side (m).
  std::vector<float> gram, normalG, normalB;
  std::vector<float*> normalPtr;
  // Per lane (m x ld): the coefficients E and the sign gradient SG, as stored
  // and widened; the probes' points and coefficients (2 sets); the criterion
  // at E and at the probes; the gradient kernel's sums; the fitted values
  // (n x ld).
  std::vector<float> coef, slope;
  std::vector<double> coefWide, slopeWide, probeCoef, probePoints, critAtCoef, slopeSums;
  std::vector<float> probeCrit, fitted;
  // One channel's response and fitted values for its score.
  std::vector<float> scoreResponse, scoreFitted;
  std::vector<unsigned char> laneOn;  // lanes worked on by a kernel call
  std::vector<LaneSearch> lanes;

  // Principal direction, for several windows: the columns they span by
  // channels (M rows), the second moments' sums and values by lanes and as a matrix,
  // the SVD factors, the directions, gradients and tangents (floats; M per
  // window), the directions and probes widened, one window's gradient sums
  // and projection signs.
  std::vector<double> channels, momentSums, dirWide, gradSums, probeWide, projSign;
  std::vector<float> secMomLanes, secMom, svU, svS, dir, grad, tang;
  // The climbs of the windows side by side, and the probes they wait for:
  // the windows' channels and probes, the windows, the criteria.
  std::vector<DirectionClimb> climbs;
  std::vector<const double*> probeRows;
  std::vector<int> probeOf;
  std::vector<float> probeValues;

  // Work storage of the inversion and the decomposition.
  wv::MatInvWork matinv;
  wv::RsvdWork rsvd;
};

// Large work arrays (a window of about a million positions) are given back
// after the call rather than kept for the next window.
inline void ReleaseLarge(Workspace& ws) {
  constexpr std::size_t kLarge = 16u << 20;
  bool released = false;
  for (auto* v : {&ws.columns, &ws.columnsByN, &ws.winsorised, &ws.channels, &ws.projSign})
    if (v->capacity() * sizeof(double) > kLarge) std::vector<double>().swap(*v), released = true;
  if (ws.winsorisedNarrow.capacity() * sizeof(float) > kLarge)
    std::vector<float>().swap(ws.winsorisedNarrow);
  if (released) ws.columnsM = 0;  // nothing kept for a following call
}


}  // namespace rb
