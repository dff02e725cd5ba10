#!/usr/bin/env bash
# Takes docs/corvessa-utc-chart.png: the real window on a virtual X server with its chart along
# UTC, showing three passes heard live (examples/three-passes.log).
#
# Usage: docs/take-utc-chart-screenshot.sh [CORVESSA]
#   CORVESSA  the built program (default: build/dev/ui/corvessa)
# Needs what docs/take-screenshot.sh needs. Runs in an empty folder of its own with settings of
# its own, so nothing of the person's setup shows.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
app=$(realpath "${1:-$root/build/dev/ui/corvessa}")
log=$root/examples/three-passes.log
out=$root/docs/corvessa-utc-chart.png

for tool in xvfb-run xwininfo import; do
    command -v "$tool" >/dev/null || { echo "take-screenshot: $tool is missing" >&2; exit 1; }
done
[[ -x $app ]] || { echo "take-screenshot: no program at $app (build it first)" >&2; exit 1; }

neutral=$(mktemp -d)
trap 'rm -rf "$neutral"' EXIT
mkdir -p "$neutral/config/corvessa"
printf '[chart]\naxis=utc\n' >"$neutral/config/corvessa/corvessa.conf"
cp "$log" "$neutral/"
cd "$neutral"
XDG_CONFIG_HOME=$neutral/config XDG_DATA_HOME=$neutral/data \
    xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" \
    bash "$root/docs/take-screenshot.sh" --inside-x "$app" "$(basename "$log")" "$out"
echo "take-screenshot: wrote $out"
