#!/usr/bin/env bash
# Sets up, builds and opens the window with the sample log (or the files given).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/bootstrap.sh dev >&2
if [ $# -eq 0 ]; then
    set -- examples/sample.log
fi
if [ -x build/dev/ui/corvessa ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    exec build/dev/ui/corvessa "$@"
fi
echo "No display here: decoding with the batch tool instead." >&2
exec build/dev/cli/corvessa-decode --table "$@"
