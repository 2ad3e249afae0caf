#!/usr/bin/env bash
# The main job: sets up, builds the converter, its two hosts (catia2iges and the launcher
# vantshell) and the default settings beside the module, and converts the bundled example
# model into IGES with its log.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" --target planex catia2iges vantshell

mkdir -p out
if [ -f examples/plan.model ] && [ -x build/bin/catia2iges ]; then
  build/bin/catia2iges -o out/ examples/plan.model
  echo "main: the IGES file and its log are in $(pwd)/out/"
  echo "main: the launcher is build/bin/vantshell (it needs a display)"
else
  echo "main: built build/bin/planex.so; the example conversion is not available in this build yet"
fi
