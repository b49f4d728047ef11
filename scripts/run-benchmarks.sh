#!/usr/bin/env bash
# Builds the benchmarks in Release and prints a table of processBlock costs in
# nanoseconds per stereo sample frame for each scenario, rate and block size,
# the share of one core's real-time budget at 128-sample blocks, the ratio to
# a plain copy of the same buffers measured in the same run, and the 32- to
# 512-sample cost ratio. Extra arguments go to the benchmark binary (for
# example --benchmark_filter=scenario:0); the raw figures are kept in
# build/bench/benchmarks.csv.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
build="$root/build/bench"
jobs="${TRELLUM_BUILD_JOBS:-$(nproc)}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRELLUM_BUILD_BENCHMARKS=ON -DTRELLUM_BUILD_HOST=OFF >/dev/null
cmake --build "$build" --target trellum_benchmarks -j "$jobs"

csv="$build/benchmarks.csv"
"$build/benchmarks/trellum_benchmarks" --benchmark_min_time=0.2 --benchmark_format=csv "$@" 2>/dev/null >"$csv"

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')"
awk -F, '
    function column(name,   i) { for (i = 1; i <= NF; ++i) if (header[i] == name) return $i; return "" }
    function value(name, part,   n, pieces, i, kv) {
        n = split(name, pieces, "/")
        for (i = 2; i <= n; ++i) { split(pieces[i], kv, ":"); if (kv[1] == part) return kv[2] }
        return ""
    }
    function show(x, format) { return x == "" ? "-" : sprintf(format, x) }
    function ratio(a, b, format) { return a == "" || b == "" || b == 0 ? "-" : sprintf(format, a / b) }
    BEGIN {
        split("neutral|factory preset, sequencer on|pitch +7|time 1.0|grain amount 1|everything on|live random every bar", names, "|")
        split("32 64 128 512 2048", blocks, " ")
    }
    /^name,/ { for (i = 1; i <= NF; ++i) { header[i] = $i; gsub(/"/, "", header[i]) } next }
    /^"/ {
        name = $1; gsub(/"/, "", name)
        if (column("error_occurred") == "true") next
        ns = column("ns_per_frame"); share = column("core_share")
        if (name ~ /^copyBaseline/) { copy[value(name, "block")] = ns; next }
        rate = value(name, "rate"); block = value(name, "block")
        row = name ~ /^grainVoices/ ? "grain, 64 voices (engine alone)" : names[value(name, "scenario") + 1]
        key = row " @ " rate
        if (! (key in seen)) { seen[key] = 1; order[++rows] = key }
        cost[key, block] = ns; shares[key, block] = share
    }
    END {
        printf "| scenario @ rate (Hz) | 32 | 64 | 128 | 512 | 2048 | core %% @128 | x copy @128 | 32/512 |\n"
        printf "|---|---|---|---|---|---|---|---|---|\n"
        printf "| memory copy of the buffers |"
        for (b = 1; b <= 5; ++b) printf " %s |", show(copy[blocks[b]], "%.3f")
        printf " | | |\n"
        for (r = 1; r <= rows; ++r) {
            key = order[r]
            printf "| %s |", key
            for (b = 1; b <= 5; ++b) printf " %s |", show(cost[key, blocks[b]], "%.2f")
            printf " %s | %s | %s |\n", show(shares[key, 128] == "" ? "" : shares[key, 128] * 100, "%.3f"),
                   ratio(cost[key, 128], copy[128], "%.0f"), ratio(cost[key, 32], cost[key, 512], "%.2f")
        }
        print "(nanoseconds per stereo sample frame)"
    }' "$csv"
