#!/usr/bin/env bash
# Takes docs/corvessa-listening.png: the real window listening to a pass on a virtual X server.
# The "sound card" is a PulseAudio daemon of the script's own with a pipe source, fed with beacon
# audio from corvessa-siggen a few times faster than real time; the picture is taken while the
# third line is on the air, two lines decoded.
#
# Usage: docs/take-listening-screenshot.sh [BUILD]
#   BUILD  the build folder (default: build/dev), with ui/corvessa and tools/siggen/corvessa-siggen
# Needs xvfb-run (xvfb), xwininfo (x11-utils), import (imagemagick) and pulseaudio.
set -euo pipefail

# Runs inside the X server.
capture() {
    local build=$1 out=$2 id=
    local runtime
    runtime=$(mktemp -d)
    export XDG_RUNTIME_DIR=$runtime PULSE_STATE_PATH=$runtime/state XDG_CONFIG_HOME=$runtime/config
    unset PULSE_SERVER
    # The input device the window remembers: the pipe source.
    mkdir -p "$XDG_CONFIG_HOME/corvessa"
    printf '[audio]\ninputDevice=cw\n' >"$XDG_CONFIG_HOME/corvessa/corvessa.conf"

    pulseaudio --daemonize=no -n --exit-idle-time=-1 --use-pid-file=no \
        "--load=module-native-protocol-unix auth-anonymous=1" \
        "--load=module-pipe-source source_name=cw file=$runtime/cw.fifo format=s16le rate=48000 channels=1" \
        2>/dev/null &
    local daemon=$!
    for _ in $(seq 100); do
        pactl info >/dev/null 2>&1 && [[ -p $runtime/cw.fifo ]] && break
        sleep 0.1
    done

    "$build/tools/siggen/corvessa-siggen" --rate 48000 --wpm 25 --tone 800 --snr 12 --pause 1.5 \
        --line "ON01TR 02 A2 80 2C 16 70 72 7A" --line "ON01TR 02 A3 81 2C 16 71 72 7A" \
        --line "ON01TR 02 A4 7E 2D 16 71 73 7B" "$runtime/pass.wav" >"$runtime/sent.txt"
    sox "$runtime/pass.wav" -t raw -e signed-integer -b 16 -c 1 -r 48000 "$runtime/pass.raw"

    QT_QPA_PLATFORM=xcb "$build/ui/corvessa" --listen &
    local pid=$!
    for _ in $(seq 100); do
        id=$(xwininfo -root -tree | awk '/"Corvessa \(Orlaq\)"/ { print $1; exit }')
        [[ -n $id ]] && break
        sleep 0.1
    done
    if [[ -z $id ]]; then
        echo "take-listening-screenshot: the window did not appear" >&2
        kill "$pid" "$daemon"
        return 1
    fi
    # Up to the middle of the third line: one second of sound (96,000 bytes) every 0.25 s.
    local third seconds
    third=$(awk 'NR == 3 { print $1 }' "$runtime/sent.txt")
    seconds=$(awk -v t="$third" 'BEGIN { printf "%d", t + 4 }')
    exec 3<>"$runtime/cw.fifo"
    for ((i = 0; i < seconds; i++)); do
        dd if="$runtime/pass.raw" bs=96000 skip=$i count=1 status=none >&3
        sleep 0.25
    done
    sleep 1 # let the last rows paint
    import -window "$id" "png:$out"
    exec 3>&-
    kill "$pid" "$daemon"
    wait "$pid" "$daemon" 2>/dev/null || true
    rm -rf "$runtime"
}

if [[ ${1:-} == --inside-x ]]; then
    shift
    capture "$@"
    exit
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath "${1:-$root/build/dev}")
out=$root/docs/corvessa-listening.png

for tool in xvfb-run xwininfo import pulseaudio pactl sox; do
    command -v "$tool" >/dev/null || { echo "take-listening-screenshot: $tool is missing" >&2; exit 1; }
done
for program in ui/corvessa tools/siggen/corvessa-siggen; do
    [[ -x $build/$program ]] ||
        { echo "take-listening-screenshot: no $build/$program (build it first)" >&2; exit 1; }
done

xvfb-run --auto-servernum --server-args="-screen 0 1024x900x24 -dpi 96" \
    bash "${BASH_SOURCE[0]}" --inside-x "$build" "$out"
echo "take-listening-screenshot: wrote $out"
