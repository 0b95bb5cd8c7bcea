// The lane kernels for processors with AVX-512 (this file is built with
// -mavx512f, -mavx512dq and -mavx512vl; no product is fused with a sum).
#include <immintrin.h>

#define KL_W 8
namespace rb::klanes::avx512 {
#include "klanes_winsor.h"
#include "klanes_regression.h"
#include "klanes_projection.h"
}  // namespace rb::klanes::avx512
