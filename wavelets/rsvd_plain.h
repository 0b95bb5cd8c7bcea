// Singular value decomposition A = U diag(S) V^T of an M by N single-precision
// matrix (M >= N) by Householder bidiagonalisation and implicit-shift QR, in
// its plain form: the reference of the square decomposition (rsvd.h).
//
//   routine  argument  in/out  shape / meaning
//   RSVD     A         in/out  MDIM rows declared, N + NEXTRA columns: the matrix in rows 1..M,
//                              columns 1..N, and NEXTRA further columns; out: columns 1..N destroyed
//                              (the reflector vectors), the further columns transformed by U^T
//            MDIM      in      leading dimension of A and U
//            NDIM      in      leading dimension of V
//            M, N      in      rows and columns, 1 <= N <= M
//            NEXTRA    in      further columns of A that receive the left transformations (0: none)
//            NU        in      columns of U computed: 0 (U not touched) or N..M
//            NV        in      columns of V computed: 0 (V not touched) or N
//            S         out     N: the singular values, descending
//            U         out     M by NU: the left singular vectors
//            V         out     N by NV: the right singular vectors
//   Non-finite input, or sweeps that do not converge: S and the requested columns of U and V all NaN.
#pragma once

namespace wv::plain {

void RSVD(float* A, int MDIM, int NDIM, int M, int N, int NEXTRA, int NU, int NV,
          float* S, float* U, float* V);

}  // namespace wv::plain
