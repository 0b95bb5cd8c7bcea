// Work storage that a caller keeps from call to call, so that a run of calls
// allocates only while its sizes still grow.
//
//   routine  argument  in/out  shape / meaning
//   Grow     v         in/out  grown to at least `size` elements, never shrunk
//            returns           v.data()
#pragma once

#include <cstddef>
#include <vector>

namespace wv {

template <class T>
T* Grow(std::vector<T>& v, std::size_t size) {
  if (v.size() < size) v.resize(size);
  return v.data();
}

}  // namespace wv
