// The instruction sets of the kernels that are chosen at run time. Every such
// kernel is built for every x86-64 and, where WA_AVX2_KERNELS is defined (the
// build defines it on x86-64 and compiles the files named *_avx2.cpp with
// AVX2 and without FMA), for AVX2 too; both give the same bits.
//
//   routine  argument  in/out  shape / meaning
//   BestIsa  returns           the widest instruction set this processor runs that the kernels
//                              are built for
#pragma once

namespace wv {

enum class Isa { kBaseline, kAvx2 };

Isa BestIsa();

}  // namespace wv
