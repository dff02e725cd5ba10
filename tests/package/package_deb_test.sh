#!/usr/bin/env bash
# Builds the Debian package of the build tree with `cpack -G DEB`, checks its control fields and
# that Depends names the package of every library the programs link, unpacks it with
# `dpkg-deb -x` (no root needed: the libraries are the system's) and runs what it installed:
# corvessa-decode on the packaged sample log, and with --window the corvessa window under Xvfb,
# where the screenshot button shows whether conf.ini was read from the user's configuration
# folder.
#
# Usage: package_deb_test.sh BUILD_DIR VERSION [--window]
# The environment may name the cpack to use in CPACK.
set -euo pipefail

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
finish() {
    if ((failures > 0)); then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
}

# --- The window, run inside the X server ------------------------------------------------------
title='"Corvessa (Orlaq)"'
# The screenshot button "S", in pixels from the client area's top left corner (7440 twips
# down, 120 across, 495 × 255 twips), and the height of that client area.
button_x=8 button_y=496 button_width=33 button_height=17

# Distinct colours in the area of the screenshot button of window id. The client area sits
# below the menu bar, with the audio dock below it; the menu bar's height depends on the font,
# so the most colours over the heights it can have count. (Hidden, the button's area stays the
# window colour a few pixels up and down, so the search cannot meet the chart or the dock.)
button_colours() {
    local id=$1 menu most=0 colours
    for menu in $(seq 14 26); do
        colours=$(import -window "$id" \
            -crop "${button_width}x${button_height}+${button_x}+$((menu + button_y))" txt:- |
            awk 'NR > 1 { print $3 }' | sort -u | wc -l)
        ((colours > most)) && most=$colours
    done
    echo "$most"
}

# Starts the packaged window with the environment assignments given, checks that it comes up
# and stays up, that the screenshot button is shown or hidden as expected, and that it ends on
# SIGTERM and not before.
check_window() {
    local case=$1 expect=$2 program=$3
    shift 3
    local log=$work/window-$case.log id='' pid colours status=0
    env -u XDG_CONFIG_HOME QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" "$@" \
        "$program" "$root/usr/share/doc/corvessa/examples/sample.log" >"$log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        id=$(xwininfo -root -tree | awk -v title="$title" '!id && index($0, title) { id = $1 } END { print id }')
        [[ -n $id ]] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if [[ -z $id ]]; then
        fail "window ($case): did not appear; its output:"
        cat "$log" >&2
        kill "$pid" 2>/dev/null || true
        wait "$pid" || true
        return
    fi
    # Running for a while, and painted: the input box shows the log's text in more than one
    # colour. A loaded machine may take its time for the first paint.
    sleep 2
    for _ in $(seq 50); do
        (($(import -window "$id" -crop 600x50+10+40 txt:- | awk 'NR > 1 { print $3 }' |
            sort -u | wc -l) > 1)) && break
        sleep 0.2
    done
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid" || status=$?
        fail "window ($case): ended by itself with status $status; its output:"
        cat "$log" >&2
        return
    fi
    colours=$(button_colours "$id")
    # Hidden, the area is the plain window colour; shown, it has the button's frame and "S".
    if [[ $expect == shown && $colours -le 1 ]]; then
        fail "window ($case): the screenshot button is hidden, expected shown"
    elif [[ $expect == hidden && $colours -ne 1 ]]; then
        fail "window ($case): the screenshot button is shown ($colours colours), expected hidden"
    fi
    kill -TERM "$pid"
    wait "$pid" || status=$?
    ((status == 128 + 15)) || fail "window ($case): status $status on SIGTERM, expected $((128 + 15))"
}

if [[ ${1:-} == --inside-x ]]; then
    root=$2 work=$3
    program=$root/usr/bin/corvessa
    mkdir -m 700 "$work/runtime"

    # No settings file anywhere: the button keeps its default, shown.
    mkdir -p "$work/home-plain"
    check_window defaults shown "$program" HOME="$work/home-plain"

    # conf.ini under $XDG_CONFIG_HOME/corvessa hides the button.
    mkdir -p "$work/xdg/corvessa"
    printf 'SCREENSHOT=NO\n' >"$work/xdg/corvessa/conf.ini"
    check_window xdg-config-home hidden "$program" HOME="$work/home-plain" \
        XDG_CONFIG_HOME="$work/xdg"

    # Without XDG_CONFIG_HOME, ~/.config/corvessa/conf.ini is read.
    mkdir -p "$work/home-config/.config/corvessa"
    printf 'screenshot = no\r\n' >"$work/home-config/.config/corvessa/conf.ini"
    check_window home-config hidden "$program" HOME="$work/home-config"

    finish
    exit 0
fi

# --- Package -------------------------------------------------------------------------------------
build=$1
version=$2
window=${3:-}
cpack=${CPACK:-cpack}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack -G DEB failed" >&2
    exit 1
fi
debs=("$work"/out/*.deb)
if ((${#debs[@]} != 1)) || [[ ! -f ${debs[0]} ]]; then
    echo "FAIL: expected one .deb in $work/out, found: ${debs[*]}" >&2
    exit 1
fi
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == corvessa ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', the project is $version"
[[ $(field Section) == hamradio ]] || fail "Section is '$(field Section)'"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] ||
    fail "Architecture is '$(field Architecture)'"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
[[ -n $(field Description) ]] || fail "no Description"
depends=$(field Depends)
echo "Depends: $depends"

root=$work/root
dpkg-deb -x "$deb" "$root"
outside=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[[ -z $outside ]] || fail "files outside /usr: $outside"

# Depends names the package of each library a packaged program links directly.
package_of() {
    local path=$1 owner
    [[ -n $path ]] || return 0
    for candidate in "$path" "$(realpath "$path")" "${path#/usr}" "/usr$path"; do
        if owner=$(dpkg -S "$candidate" 2>/dev/null | head -n 1) && [[ -n $owner ]]; then
            echo "${owner%%:*}"
            return
        fi
    done
}
depends_names=" $(echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/[ (].*//' | tr -s ' \n' ' ') "
for program in "$root"/usr/bin/*; do
    # The libraries are the system's: a run path would only let stray copies in.
    dynamic=$(readelf -d "$program")
    if grep -qE '\((RPATH|RUNPATH)\)' <<<"$dynamic"; then
        fail "$(basename "$program") carries a run path"
    fi
    libs=$(ldd "$program")
    if grep -q 'not found' <<<"$libs"; then
        fail "$(basename "$program"): libraries not found: $(grep 'not found' <<<"$libs")"
        continue
    fi
    while read -r needed; do
        # ldd lists the dynamic loader by its path alone.
        path=$(awk -v lib="$needed" '$1 == lib { print $3 } $1 ~ "/" lib "$" { print $1 }' <<<"$libs")
        package=$(package_of "$path")
        if [[ -z $package ]]; then
            fail "$(basename "$program"): $needed ($path) belongs to no Debian package"
        elif [[ $depends_names != *" $package "* ]]; then
            fail "$(basename "$program") links $needed from $package, which Depends does not name"
        fi
    done < <(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic")
done

# --- corvessa-decode as installed ------------------------------------------------------------------
decode=$root/usr/bin/corvessa-decode
sample=$root/usr/share/doc/corvessa/examples/sample.log
[[ $("$decode" --version) == "corvessa-decode $version" ]] ||
    fail "corvessa-decode --version says '$("$decode" --version)'"
if "$decode" "$sample" >"$work/sample.csv"; then
    # The sample holds ten whole beacon lines among notes and broken ones; the first is the
    # LEOP frame of BeEagleSAT, the last one of DAVURAVA.
    [[ $(head -n 1 "$work/sample.csv") == frame,identifier,obc_mode,* ]] ||
        fail "sample.csv does not start with the CSV header"
    rows=$(($(wc -l <"$work/sample.csv") - 1))
    ((rows == 10)) || fail "sample.log decoded into $rows frames, expected 10"
    [[ $(sed -n 2p "$work/sample.csv") == 1,ON01TR,0,11,0,1000,500,12.5,13,15 ]] ||
        fail "first frame of sample.log is '$(sed -n 2p "$work/sample.csv")'"
    [[ $(tail -n 1 "$work/sample.csv") == 10,ON02TR,* ]] ||
        fail "last frame of sample.log is '$(tail -n 1 "$work/sample.csv")'"
else
    fail "corvessa-decode failed on $sample"
fi
[[ $("$decode" --table "$sample" | tail -n 1) == "Satellite: DAVURAVA (ON02TR)" ]] ||
    fail "the table of sample.log does not end with DAVURAVA"

# --- corvessa as installed, under Xvfb -------------------------------------------------------------
if [[ $window == --window ]]; then
    # xvfb-run starts the command through sh: the window part runs in a new bash of this script.
    xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" \
        bash "${BASH_SOURCE[0]}" --inside-x "$root" "$work" || fail "window checks failed"
fi

finish
echo "package $(basename "$deb"): all checks passed"
