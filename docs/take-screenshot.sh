#!/usr/bin/env bash
# Takes docs/corvessa-window.png: the real window on a virtual X server, showing a beacon log.
#
# Usage: docs/take-screenshot.sh [CORVESSA] [LOG]
#   CORVESSA  the built program (default: build/dev/ui/corvessa)
#   LOG       beacon lines to open (default: tests/ui/data/beeaglesat_pass.log)
# Needs xvfb-run (xvfb), xwininfo (x11-utils) and import (imagemagick).
set -euo pipefail

# Runs inside the X server: start the window, wait until it is mapped, capture it, close it.
# The log is opened by its name from a folder of its own, as a user opens a log where it lies,
# so the status line shows no folder of this machine.
capture() {
    local app=$1 log=$2 out=$3 id=
    local folder
    folder=$(mktemp -d)
    cp "$log" "$folder/"
    (cd "$folder" && QT_QPA_PLATFORM=xcb exec "$app" "$(basename "$log")") &
    local pid=$!
    for _ in $(seq 100); do
        id=$(xwininfo -root -tree | awk '/"Corvessa \(Orlaq\)"/ { print $1; exit }')
        [[ -n $id ]] && break
        sleep 0.1
    done
    if [[ -z $id ]]; then
        echo "take-screenshot: the window did not appear" >&2
        kill "$pid"
        rm -rf "$folder"
        return 1
    fi
    sleep 1 # let the first paint settle
    import -window "$id" "png:$out"
    kill "$pid"
    wait "$pid" || true
    rm -rf "$folder"
}

if [[ ${1:-} == --inside-x ]]; then
    shift
    capture "$@"
    exit
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
app=$(realpath "${1:-$root/build/dev/ui/corvessa}")
log=$(realpath "${2:-$root/tests/ui/data/beeaglesat_pass.log}")
out=$root/docs/corvessa-window.png

for tool in xvfb-run xwininfo import; do
    command -v "$tool" >/dev/null || { echo "take-screenshot: $tool is missing" >&2; exit 1; }
done
[[ -x $app ]] || { echo "take-screenshot: no program at $app (build it first)" >&2; exit 1; }

# xvfb-run starts the command through sh, so the capture runs in a new bash of this script.
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" \
    bash "${BASH_SOURCE[0]}" --inside-x "$app" "$log" "$out"
echo "take-screenshot: wrote $out"
