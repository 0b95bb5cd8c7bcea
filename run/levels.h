// The level loop that both programs share: levels 1 to p-1, the level test,
// two passes of sliding windows with their progress and blank lines,
// LastLevel and LastLevelCount. A program supplies what its two passes do in
// a window; the rules every pass shares (which positions a window sets, the
// projection on a direction) stand here once.
//
//   routine        argument    in/out  shape / meaning
//   LevelLoop      traits      in      progress interval
//                  run         in/out  Nser, Leng, Nfour, p, Lwin, Lmin in; LastLevel(Count) out
//                  AggCoef     out     Nfour: zero on the levels that fail the test
//                  pass1/2     in      the program's passes, called once per window
//   FirstPosition  w           in      the first position the window sets
//   Project        w           in      the window: positions FirstPosition(w)..WinEnd are set
//                  Nser        in      rows of X, length of d
//                  d           in      Nser: the direction
//                  X           in      Nser by Nfour: the coefficients projected
//                  AggCoef     out     Nfour: AggCoef(k) = sum over i of d(i) X(i,k)
#pragma once

#include <functional>

#include "dialogue.h"

namespace agg {

// One window of a level, as the passes of the level loop see it.
struct Window {
  int j;           // MRA level
  int LevStart;
  int LevEnd;
  int LevRealEnd;
  int LevWin;
  int WinStart;
  int WinEnd;
  int WinCount;
  bool first;      // WinStart == LevStart: the window sets all its positions
};

using PassFn = std::function<void(const Window&)>;
void LevelLoop(const ProgramTraits& traits, RunParams& run, float* AggCoef, const PassFn& pass1,
               const PassFn& pass2);

// All positions of the level's first window, only the newest of every later one.
inline int FirstPosition(const Window& w) { return w.first ? w.WinStart : w.WinEnd; }

// The projection of a window's coefficients on a direction, at the positions
// it sets: each sum from zero in ascending series order, in double, rounded
// once when stored.
void Project(const Window& w, int Nser, const float* d, const float* X, float* AggCoef);

}  // namespace agg
