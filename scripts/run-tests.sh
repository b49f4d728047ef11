#!/usr/bin/env bash
# Builds and runs every test: all of them in a Release build; the unit, widget,
# stress and plug-in-hosting tests again under AddressSanitizer +
# UndefinedBehaviorSanitizer, with a short run of each fuzz target; and the
# stress tests (every test that runs more than one thread) under ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

jobs="$(nproc)"
start=$SECONDS

configure_and_build() {
    local dir="$1" target="$2"; shift 2
    cmake -S "$root" -B "$root/build/$dir" -G Ninja -DTRELLUM_BUILD_TESTS=ON "$@" >/dev/null
    cmake --build "$root/build/$dir" --target "$target" -j "$jobs"
}

run_ctest() {
    local dir="$1"; shift
    (cd "$root/build/$dir" && ctest --output-on-failure -j "$jobs" "$@")
}

# One X server serves every widget test of a run. Without -noreset it resets
# whenever its last client leaves and drops a client that connected meanwhile,
# which kills that test with SIGPIPE when tests start and end in parallel.
xvfb() { xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"; }

configure_and_build tests all -DCMAKE_BUILD_TYPE=Release -DTRELLUM_BUILD_HOST=ON
xvfb bash -c "cd '$root/build/tests' && ctest --output-on-failure -j $jobs"

# Sanitizer builds: light optimisation and line tables only, to keep them quick.
sanitizer_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")

# The host tests load the sanitized bundle into a sanitized host: creation,
# destruction and state calls through the VST3 wrapper.
configure_and_build asan trellum_unit_tests "${sanitizer_flags[@]}" -DTRELLUM_ASAN=ON -DTRELLUM_BUILD_HOST=ON
cmake --build "$root/build/asan" --target trellum_gui_tests trellum_stress_tests trellum_host_tests trellum_fuzz_targets -j "$jobs"
# Each fuzz target replays its corpus, then mutates it for TRELLUM_FUZZ_SECONDS
# on one core, beside the other tests: shorter where there are only two cores.
if [[ -z "${TRELLUM_FUZZ_SECONDS:-}" ]]; then
    if (( jobs <= 2 )); then export TRELLUM_FUZZ_SECONDS=15; else export TRELLUM_FUZZ_SECONDS=30; fi
fi
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    xvfb bash -c "cd '$root/build/asan' && ctest --output-on-failure -j $jobs -L 'unit|gui|stress|host|fuzz'"

configure_and_build tsan trellum_stress_tests "${sanitizer_flags[@]}" -DTRELLUM_TSAN=ON -DTRELLUM_BUILD_HOST=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_ctest tsan -L stress

echo "run-tests: all suites passed in $((SECONDS - start)) s"
