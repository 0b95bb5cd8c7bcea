#!/usr/bin/env bash
# Builds the programs and runs one of them (Ivra by default, or Kelto) on the
# bundled example in examples/, answering the dialogue from examples/answers.txt.
# Installs a C++ compiler and CMake first where they are missing (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-Ivra}"
case "$program" in
  Ivra) binary=build-example/ivra/Ivra ;;
  Kelto) binary=build-example/kelto/Kelto ;;
  *) echo "usage: $0 [Ivra|Kelto]" >&2; exit 2 ;;
esac
bash scripts/setup.sh build
# A build folder of its own: the programs alone, no tests (and no GoogleTest).
cmake -S . -B build-example -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-example -j"$(nproc)" --target "$program" >/dev/null
(cd examples && "../$binary" < answers.txt)
echo "Output written to examples/$program.dat"
