#!/usr/bin/env bash
# Builds the plug-in in Release, installs Trellum.vst3 into ~/.vst3 and renders
# a few bars of a generated test signal through the installed bundle.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

build="$root/build/release"
jobs="$(nproc)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRELLUM_BUILD_HOST=ON >/dev/null
cmake --build "$build" --target Trellum_VST3 trellum-host -j "$jobs"

bundle="$build/Trellum_artefacts/Release/VST3/Trellum.vst3"
install_dir="$HOME/.vst3"
mkdir -p "$install_dir"
rm -rf "$install_dir/Trellum.vst3"
cp -R "$bundle" "$install_dir/"
echo "installed $install_dir/Trellum.vst3"

mkdir -p "$root/out"
"$build/trellum-host" --plugin "$install_dir/Trellum.vst3" --bpm 120 --bars 4 \
    --set step_sequencer_enabled=1 --out "$root/out/trellum-demo.wav" | grep -v '^JUCE v'
