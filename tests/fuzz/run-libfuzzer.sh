#!/bin/sh
# Runs a libFuzzer target as FuzzDriver.cpp runs the others:
#     run-libfuzzer.sh TARGET [--replay] CORPUS
# replays the corpus, or mutates it for $TRELLUM_FUZZ_SECONDS seconds (default 30).
# New inputs go to a scratch folder, never into the committed corpus.
set -eu
target="$1"; shift
artifacts="${TRELLUM_FUZZ_ARTIFACTS:-.}"
mkdir -p "$artifacts"
if [ "$1" = "--replay" ]; then
    exec "$target" -runs=0 -artifact_prefix="$artifacts/" "$2"
fi
seconds="${TRELLUM_FUZZ_SECONDS:-30}"
# libFuzzer reads a time of 0 as no limit.
if [ "$seconds" -le 0 ]; then
    exec "$target" -runs=0 -artifact_prefix="$artifacts/" "$1"
fi
scratch="$artifacts/scratch"
mkdir -p "$scratch"
exec "$target" -max_total_time="$seconds" -artifact_prefix="$artifacts/" "$scratch" "$1"
