// The sums of a window's second moments, in a baseline x86-64 build and an
// AVX2 build (moment_lanes_impl.h), chosen by the caller (wv::BestIsa); both give
// the same bits.
#pragma once

#include "cpu.h"

namespace ivra::moments {

// sums(e) = sums(e) + slot(first)(e) + slot(first+1)(e) + ... over `count`
// consecutive slots of `width` doubles each (width a multiple of 4), every
// element its own sum in ascending order of the slots.
void AddSlots(wv::Isa isa, const double* slots, int width, int first, int count, double* sums);

// sums(e) = sums(e) + X(a,k) X(b,k) over the columns k = first..last of X
// (Nser rows, column-major), e the elements (a, b), b <= a, row by row of the
// lower triangle: the products the slots would hold, added as they are
// formed, in ascending order of the columns. `column`: Nser doubles of work.
void AddProducts(wv::Isa isa, const float* X, int Nser, int first, int last, double* sums, double* column);

}  // namespace ivra::moments
