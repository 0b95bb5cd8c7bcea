// Work storage that a caller keeps from call to call, so that a run of calls
// allocates only while its sizes still grow.
#pragma once

#include <cstddef>
#include <vector>

namespace wv {

// Grows v to at least `size` elements (never shrinks it); returns its data.
template <class T>
T* Grow(std::vector<T>& v, std::size_t size) {
  if (v.size() < size) v.resize(size);
  return v.data();
}

}  // namespace wv
