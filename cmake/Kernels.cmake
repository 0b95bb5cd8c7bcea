# Kernels chosen at run time are built for every x86-64 and, on x86-64, for
# wider instruction sets as well: the files named *_avx2.cpp with AVX2 and
# without FMA (a fused multiply-add would change results), those named
# *_avx512.cpp with AVX-512 (F, DQ and VL). Clang counts FMA as part of
# AVX-512, and -mno-fma would turn AVX-512 off with it: there, as everywhere,
# -ffp-contract=off keeps every product and sum a separate rounding (the
# sources use no fused intrinsic). WA_AVX2_KERNELS and WA_AVX512_KERNELS tell
# every source that the wider builds are there.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  set(WA_AVX2_KERNELS ON)
  add_compile_definitions(WA_AVX2_KERNELS=1 WA_AVX512_KERNELS=1)
else()
  set(WA_AVX2_KERNELS OFF)
endif()

# Appends to the list `var` the sources among the following arguments (where
# they are built), each with the options of its instruction set.
macro(wa_isa_sources var options)
  if(WA_AVX2_KERNELS)
    foreach(source ${ARGN})
      list(APPEND ${var} ${source})
      set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "${options}")
    endforeach()
  endif()
endmacro()

macro(wa_avx2_sources var)
  wa_isa_sources(${var} "-mavx2;-mno-fma" ${ARGN})
endmacro()

macro(wa_avx512_sources var)
  wa_isa_sources(${var} "-mavx512f;-mavx512dq;-mavx512vl" ${ARGN})
endmacro()
