#!/usr/bin/env bash
# Builds the benchmarks in Release and prints a table of processBlock costs:
# ns_per_frame (nanoseconds per stereo sample frame) and core_share (the share
# of one core's real-time budget), beside a plain copy of the same buffers.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRELLUM_BUILD_BENCHMARKS=ON -DTRELLUM_BUILD_HOST=OFF >/dev/null
cmake --build "$build" --target trellum_benchmarks -j "$(nproc)"
"$build/benchmarks/trellum_benchmarks" --benchmark_min_time=0.2 "$@"
