// The matrix product as the programs run it: bit for bit the plain MATMUL
// (matmul_plain.h), guard included.
//
//   routine  argument  in/out  shape / meaning
//   MATMUL   A         in      Na by Ma (leading dimension Na)
//            B         in      Nb by Mb (leading dimension Nb)
//            AB        out     Na by Mb: AB(i,j) = sum over l of A(i,l) B(l,j), separate from A and B
//   Ma != Nb: writes "MatMul: Ma must be equal to Nb !" and "Press <Enter> to terminate...", waits for
//   one input line and stops the program.
#pragma once

namespace cc {

void MATMUL(const float* A, int Na, int Ma, const float* B, int Nb, int Mb, float* AB);

}  // namespace cc
