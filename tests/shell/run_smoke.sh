#!/usr/bin/env bash
# Runs the launcher's window smoke test on a virtual display.
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run is not installed: the window smoke test is skipped"
  exit 77
fi
exec xvfb-run -a -s "-screen 0 1024x768x24" "$@"
