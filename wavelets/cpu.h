// The instruction sets of the kernels that are chosen at run time. Every such
// kernel is built for every x86-64 and, where WA_AVX2_KERNELS is defined (the
// build defines it on x86-64 and compiles the files named *_avx2.cpp with
// AVX2 and without FMA), for AVX2 too; where WA_AVX512_KERNELS is defined,
// some also for AVX-512 (files *_avx512.cpp, never fused). All give the same
// bits. Kernels with no AVX-512 build take their AVX2 build on kAvx512.
//
//   routine  argument  in/out  shape / meaning
//   BestIsa  returns           the widest instruction set this processor runs that the kernels
//                              are built for
//   HasAvx2  returns           true where isa includes AVX2 (kAvx2 and kAvx512)
#pragma once

namespace wv {

enum class Isa { kBaseline, kAvx2, kAvx512 };

Isa BestIsa();

inline bool HasAvx2(Isa isa) { return isa == Isa::kAvx2 || isa == Isa::kAvx512; }

}  // namespace wv
