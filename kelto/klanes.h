// Lane kernels of the fast robust routines, one source (klanes_winsor.h,
// klanes_regression.h, klanes_projection.h over klanes_prims.h) built for every
// x86-64, for AVX2 and for AVX-512, chosen at run time by `isa`; all give the
// same bits. A window stands as n rows of ld lanes (ld a multiple of the
// lanes PaddedChannels rounds to): lane c of row k is channel c at the
// window's position k; dn is the window length as a divisor.
//
//   KernelIsa           returns           the instruction set the kernels take for windows of M
//                                         channels and n positions given the processor's isa:
//                                         AVX-512 from 5 channels on (4 fit one AVX2 group),
//                                         unless its padding adds lanes to a window that is not
//                                         CacheSized
//   CacheSized          returns           whether n rows of M channels (padded for AVX-512, as
//                                         doubles) fit in 1 MiB
//   PaddedChannels      returns           M rounded up to whole lane groups of that isa (to a
//                                         multiple of 8 with AVX-512, else of 4): the lanes a
//                                         window takes, so that no group spans two windows
//
//   routine             argument  in/out  shape / meaning
//   Vinzor              w         in/out  n x ld floats, or doubles holding floats: every lane
//                                         winsorised (VINZOR), the values stored as floats
//   GramFloat           w         in      n rows of ld values (as Vinzor) from the window's
//                                         first lane
//                       G         out     M x lanes floats: G[a*lanes+c] = sum_k w[k][a] w[k][c],
//                                         a float running sum
//                                         (lanes a multiple of PaddedChannels' rounding)
//   SecondMoments       w         in      as for GramFloat
//                       acc       work    M x lanes doubles
//                       S         out     M x lanes floats: (sum_k w[k][a] w[k][c], in double)
//                                         / dn
//   RegressionProbe     xs        in      per four lanes f: the rows of their window (the same for
//                                         the lanes of one group of the isa), channel c
//                                         of position k at xs[f][k*ldx + c] (ldx >= channels)
//                       lane      in      per four lanes: the channel of the first; lane q is
//                                         the regression of its channel on the others
//                       gathered  in      each row holds after its channels (M4 = ldx/(m+1)
//                                         of them) every lane's regressors: regressor l of
//                                         the regression of channel c at (1+l)*M4 + c
//                       P         in      1 or 2 coefficient sets per lane
//                       active    in      ld flags: groups of lanes with no flag are skipped
//                       D         in      P x m x ld doubles: coefficients, D[(p*m+l)*ld+lane]
//                       F         out     P x ld floats: mean absolute residual, a float
//                                         running sum over the n positions
//   RegressionGradient  xs, lane  in      as above; ds: the rows divided by dn, as xs (gathered
//                                         regressors only)
//                       active    in      as above
//                       E         in      m x ld doubles: the current coefficients
//                       F         out     ld doubles: mean absolute residual, summed in double
//                       SG        out     m x ld doubles: the sign gradient
//                       sg        work    32 x m doubles
//   ProbeCoefficients   active    in      as above
//                       E, SG     in      m x ld floats: coefficients and sign gradient
//                       x         in      P x ld doubles: each lane's points
//                       D         out     P x m x ld doubles: float(E - x SG), D[(p*m+j)*ld+lane]
//   RegressionFit       xs, E     in      as above
//                       fit       out     (n-k0) x ld floats: fitted values at positions k0..n-1
//   ProjectionCriterion xr        in      M rows of ldr doubles: channel i at xr[i*ldr + k]
//                       y         in      M doubles: the direction
//                       sign      out     n doubles (or null): -1 where the projection is
//                                         negative, else +1
//                       result            mean absolute projection, a float running sum
//   ProjectionCriteria  xr, y     in      count windows' channels and directions, as above
//                       F         out     count floats: their criteria, formed side by side
//   SignedSums          xr        in      M rows of ldr doubles, as for ProjectionCriterion
//                       sign      in      n doubles
//                       grad      out     M doubles: sum_k sign[k] xr[c*ldr+k], in double
//
// In the regression kernels lane q is one regression, of one channel of one
// window on the other channels.
#pragma once

#include "cpu.h"

namespace rb {

using wv::Isa;

namespace klanes {

Isa KernelIsa(Isa isa, int M, int n);
bool CacheSized(int M, int n);
int PaddedChannels(Isa isa, int M);

// The window's values as floats, or as doubles that hold floats (T = float
// or double).
template <class T>
void Vinzor(Isa isa, T* w, int ld, int n, double dn);
template <class T>
void GramFloat(Isa isa, const T* w, int ld, int n, int M, int lanes, float* G);
template <class T>
void SecondMoments(Isa isa, const T* w, int ld, int n, int M, int lanes, double dn, double* acc,
                   float* S);
void RegressionProbe(Isa isa, const double* const* xs, const int* lane, int ldx, bool gathered, int ld, int n,
                     int m, int P, const unsigned char* active, const double* D, double dn,
                     float* F);
void RegressionGradient(Isa isa, const double* const* xs, const double* const* ds,
                        const int* lane, int ldx, bool gathered, int ld, int n, int m,
                        const unsigned char* active, const double* E, double dn, double* F,
                        double* SG, double* sg);
void ProbeCoefficients(Isa isa, int ld, int m, int P, const unsigned char* active,
                       const float* E, const float* SG, const double* x, double* D);
void RegressionFit(Isa isa, const double* const* xs, const int* lane, int ldx, bool gathered, int ld, int k0,
                   int n, int m, const double* E, float* fit);
float ProjectionCriterion(Isa isa, const double* xr, int ldr, int n, int M, const double* y,
                          double dn, double* sign);
void ProjectionCriteria(Isa isa, int count, const double* const* xr, int ldr, int n, int M,
                        const double* const* y, double dn, float* F);
void SignedSums(Isa isa, const double* xr, int ldr, int M, int n, const double* sign,
                double* grad);

}  // namespace klanes
}  // namespace rb
