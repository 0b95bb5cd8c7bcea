# Kernels chosen at run time are built for every x86-64 and, on x86-64, for
# AVX2 as well: the files named *_avx2.cpp are compiled with AVX2 and without
# FMA (a fused multiply-add would change results), and WA_AVX2_KERNELS tells
# every source that they are there.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  set(WA_AVX2_KERNELS ON)
  add_compile_definitions(WA_AVX2_KERNELS=1)
else()
  set(WA_AVX2_KERNELS OFF)
endif()

# Appends to the list `var` the AVX2 sources among the following arguments
# (where they are built), each with its instruction-set options.
function(wa_avx2_sources var)
  set(sources ${${var}})
  if(WA_AVX2_KERNELS)
    foreach(source ${ARGN})
      list(APPEND sources ${source})
      set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "-mavx2;-mno-fma")
    endforeach()
  endif()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()
