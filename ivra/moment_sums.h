// The sums of a window's second moments, built for every x86-64 and for AVX2
// (moment_sums_kernels.h) and chosen by the caller's wv::Isa; both give the
// same bits. The elements are e = (a, b), b <= a, row by row of the lower
// triangle: e = a(a-1)/2 + b - 1 for 1-based a and b.
//
//   routine      argument  in/out  shape / meaning
//   AddSlots     slots     in      products kept per position: slot s at slots + s*width
//                width     in      doubles a slot holds, a multiple of 4 (zeros beyond the elements)
//                first     in      the first slot added
//                count     in      consecutive slots added, in ascending order
//                sums      in/out  width doubles: sums(e) = sums(e) + slot(first)(e) + ...
//   AddProducts  X         in      Nser by any number of columns, column-major
//                first     in      first column added (1-based)
//                last      in      last column added
//                sums      in/out  the elements' sums: sums(e) = sums(e) + X(a,k) X(b,k), k ascending
//                column    work    Nser doubles
#pragma once

#include "cpu.h"

namespace ivra::moments {

void AddSlots(wv::Isa isa, const double* slots, int width, int first, int count, double* sums);
void AddProducts(wv::Isa isa, const float* X, int Nser, int first, int last, double* sums, double* column);

}  // namespace ivra::moments
