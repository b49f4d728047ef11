#!/usr/bin/env bash
# Builds the benchmarks in Release and prints, first, a table of processBlock
# costs in nanoseconds per stereo sample frame for each scenario, rate and
# block size, the share of one core's real-time budget at 128-sample blocks,
# the ratio to a plain copy of the same buffers measured in the same run, and
# the 32- to 512-sample cost ratio; then every performance target with its
# measured value and whether it is met, and the figures: the neutral patch in
# process and through the VST3 boundary, the resident size of a prepared
# instance (and after 10 s of playing), creating, preparing and destroying an
# instance, and opening the editor again, each next to a do-nothing VST3 with
# the same parameters and buses (its editor JUCE's generic one); everything
# on, the 64-voice grain engine, the stereo display's rasteriser alone on
# white noise, and the editor in a real window (under xvfb-run) with audio
# playing at real-time pace: the host stopped, then a chord, pink noise and
# white noise, each on the opening preset and with live random on, with the
# process's, the message thread's and the X server's CPU, and the do-nothing
# plug-in's generic editor stopped and on white noise beside them; then the preset
# library figures (editor open, browser listing, state restore) with a library
# of 10,000 user and 10,000 pack presets that the benchmark generates
# (TRELLUM_BENCH_LIBRARY_SIZE sets the count per kind). Extra arguments go to
# the table's benchmark binary (for
# example --benchmark_filter=scenario:0); TRELLUM_BENCH_SKIP_TABLE=1 prints the
# targets only; TRELLUM_BENCH_PLUGIN=PATH.vst3 measures another bundle through
# the host; TRELLUM_BENCH_EDITOR_CASES=TEXT measures only the editor cases whose
# names contain TEXT (for example "white"). Raw figures are kept in
# build/bench/benchmarks.csv and build/bench/targets.tsv.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
build="$root/build/bench"
jobs="${TRELLUM_BUILD_JOBS:-$(nproc)}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRELLUM_BUILD_BENCHMARKS=ON -DTRELLUM_BUILD_HOST=ON >/dev/null
cmake --build "$build" --target trellum_benchmarks trellum_host_benchmarks trellum_library_benchmarks -j "$jobs"

bench="$build/benchmarks/trellum_benchmarks"
host_bench="$build/benchmarks/trellum_host_benchmarks"
plugin_args=()
[[ -n "${TRELLUM_BENCH_PLUGIN:-}" ]] && plugin_args=(--plugin "$TRELLUM_BENCH_PLUGIN")

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), load average $(cut -d' ' -f1-3 /proc/loadavg)"

if [[ "${TRELLUM_BENCH_SKIP_TABLE:-0}" != 1 ]]; then
csv="$build/benchmarks.csv"
"$bench" --benchmark_min_time=0.2 --benchmark_format=csv "$@" 2>/dev/null >"$csv"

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
        printf " | | %s |\n", ratio(copy[32], copy[512], "%.2f")
        for (r = 1; r <= rows; ++r) {
            key = order[r]
            printf "| %s |", key
            for (b = 1; b <= 5; ++b) printf " %s |", show(cost[key, blocks[b]], "%.2f")
            printf " %s | %s | %s |\n", show(shares[key, 128] == "" ? "" : shares[key, 128] * 100, "%.3f"),
                   ratio(cost[key, 128], copy[128], "%.0f"), ratio(cost[key, 32], cost[key, 512], "%.2f")
        }
        print "(nanoseconds per stereo sample frame)"
    }' "$csv"
echo
fi

states="$build/states"
mkdir -p "$states"
"$bench" --write-state=neutral:"$states/neutral.state"
"$bench" --write-state=live_random_every_bar:"$states/live-random.state"

targets="$build/targets.tsv"
{
    "$bench" --targets
    "$host_bench" "${plugin_args[@]}" --neutral-state "$states/neutral.state" --boundary --memory --lifecycle
    editor_args=()
    [[ -n "${TRELLUM_BENCH_EDITOR_CASES:-}" ]] && editor_args=(--editor-cases "$TRELLUM_BENCH_EDITOR_CASES")
    xvfb-run -a -s "-screen 0 1280x800x24" "$host_bench" "${plugin_args[@]}" --live-state "$states/live-random.state" --editor "${editor_args[@]}"
    xvfb-run -a -s "-screen 0 1280x800x24" "$host_bench" "${plugin_args[@]}" --editor-reopen
    xvfb-run -a -s "-screen 0 1280x800x24" "$build/benchmarks/trellum_library_benchmarks" "${TRELLUM_BENCH_LIBRARY_SIZE:-10000}"
} >"$targets"

awk -F'\t' '
    $1 == "TARGET" { targets[++t] = sprintf("| %s | %.3f %s | %s %s | %s | %s |", $2, $3, $5, $4, $5, $6, $7) }
    $1 == "REPORT" { reports[++r] = sprintf("| %s | %.3f %s | %s |", $2, $3, $4, $5) }
    END {
        print "| target | measured | limit | | how |"
        print "|---|---|---|---|---|"
        for (i = 1; i <= t; ++i) print targets[i]
        print ""
        print "| figure | measured | how |"
        print "|---|---|---|"
        for (i = 1; i <= r; ++i) print reports[i]
    }' "$targets"
