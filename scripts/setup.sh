#!/usr/bin/env bash
# Installs with apt-get (Debian) what a step needs and the machine lacks;
# nothing when everything is there. Installing needs root, or sudo.
#
#   bash scripts/setup.sh build   a C++ compiler and CMake: all the programs need
#   bash scripts/setup.sh test    those, GoogleTest, and clang with its libFuzzer and
#                                 sanitizer run-times (for the fuzz corpus replay)
set -euo pipefail
step="${1:-build}"
need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)

# clang must be able to link a fuzz target, which needs its run-time library.
fuzzer_links() {
  command -v clang++ >/dev/null 2>&1 || return 1
  local dir
  dir="$(mktemp -d)"
  printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
    'extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }' >"$dir/t.cpp"
  local ok=0
  clang++ -fsanitize=fuzzer,address,undefined "$dir/t.cpp" -o "$dir/t" >/dev/null 2>&1 || ok=1
  rm -rf "$dir"
  return $ok
}

case "$step" in
  build) ;;
  test)
    [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
    fuzzer_links || need+=(clang libclang-rt-dev)
    ;;
  *)
    sed -n '2,7p' "$0" >&2
    exit 2
    ;;
esac

if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || { echo "setup: installing ${need[*]} needs root or sudo" >&2; exit 1; }
    SUDO="sudo"
  fi
  echo "setup: installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q </dev/null
  $SUDO apt-get install -y -q --no-install-recommends "${need[@]}" </dev/null
fi
