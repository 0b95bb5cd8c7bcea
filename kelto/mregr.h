// Robust regression of every channel of a window on the other channels: the
// fast form, bit for bit the plain one (mregr_plain.h).
//
//   routine  argument  in/out  shape / meaning
//   MREGR    X         in      M by L, column-major: the data (channel i in row i)
//            XPRED     in/out  M by L: channel i's fitted values from the other channels at
//                              columns JSTART..JSTART+NWIN-1 when JSTART == JFIRST, else only
//                              at column JSTART+NWIN-1; every other cell kept
//            JFIRST    in      first column of the level's first window
//            M, L      in      channels; columns of X and XPRED
//            NWIN      in      window length n
//            JSTART    in      first column of the window
//            RSQ       out     M: squared robust correlation of each channel with its fit
//                              (null: no score is formed, and fitted values only where
//                              XPRED takes them)
//            ws        work    kept by the caller from window to window
//   MREGRWindows           the same without a score for the windows from columns JSTART[0..count)
//                          (consecutive) of one level, all of length NWIN, side by side;
//                          following: these windows come next after those of the previous
//                          call, on the same X, M, NWIN and level (positions gathered for
//                          them are taken again)
//   WindowsSideBySide      how many windows of M channels and n positions MREGRWindows is best
//                          given with the kernels of isa
#pragma once

#include "workspace.h"

namespace rb {

void MREGR(const float* X, float* XPRED, int JFIRST, int M, int L, int NWIN, int JSTART,
           float* RSQ, Workspace& ws);
void MREGRWindows(const float* X, float* XPRED, int JFIRST, int M, int L, int NWIN,
                  const int* JSTART, int count, bool following, Workspace& ws);
int WindowsSideBySide(Isa isa, int M, int n);

}  // namespace rb
