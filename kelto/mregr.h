// Robust regression of every channel of a window on the other channels: the
// fast form, bit for bit the plain one (mregr_plain.h).
#pragma once

#include "workspace.h"

namespace rb {

// X, XPRED: M by L, column-major. Writes, for every channel i,
// XPRED(i, JSTART..JSTART+NWIN-1) when JSTART == JFIRST, else only
// XPRED(i, JSTART+NWIN-1), and RSQ(1..M) when RSQ is not null; a null RSQ asks
// for no score (the program reads none), which spares the robust correlations
// and the fitted values of the positions no prediction takes.
void MREGR(const float* X, float* XPRED, int JFIRST, int M, int L, int NWIN, int JSTART,
           float* RSQ, Workspace& ws);

}  // namespace rb
