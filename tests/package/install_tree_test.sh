#!/usr/bin/env bash
# Installs the build tree with `cmake --install` into a temporary prefix and checks it as a
# desktop and a man reader would find it: each file in its place and nothing else, the desktop
# entry, icon and AppStream metadata naming each other, both validators content, and manual
# pages that render without warnings and cover every option of the batch tool.
#
# Usage: install_tree_test.sh BUILD_DIR VERSION [--window]
# The environment may name the cmake to use in CMAKE.
set -euo pipefail

build=$1
version=$2
window=${3:-}
cmake=${CMAKE:-cmake}
app_id=org.example.corvessa

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/usr
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log"

# --- Exactly the expected files -----------------------------------------------------------
expected=(
    bin/corvessa-decode
    share/doc/corvessa/LICENSE
    share/doc/corvessa/copyright
    share/doc/corvessa/examples/sample.log
    share/man/man1/corvessa-decode.1.gz
)
if [[ $window == --window ]]; then
    expected+=(
        bin/corvessa
        "share/applications/$app_id.desktop"
        "share/icons/hicolor/64x64/apps/$app_id.png"
        share/man/man1/corvessa.1.gz
        "share/metainfo/$app_id.metainfo.xml"
    )
fi
(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$work/installed"
printf '%s\n' "${expected[@]}" | LC_ALL=C sort >"$work/expected"
if ! diff -u "$work/expected" "$work/installed" >"$work/files.diff"; then
    fail "installed files differ from the expected list (- missing, + unexpected):"
    sed -n '3,$p' "$work/files.diff" >&2
fi

for program in "$prefix"/bin/*; do
    [[ -x $program ]] || fail "$program is not executable"
done

# --- Manual pages ------------------------------------------------------------------------------
check_man_page() {
    local page=$1 name=$2 warnings whatis
    [[ -f $page ]] || return 0
    # lexgrog reads the NAME section as whatis and apropos will.
    whatis=$(lexgrog "$page") || true
    [[ $whatis == *"\"$name - "* ]] || fail "$page: NAME section not found by lexgrog"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >"$work/$name.txt") ||
        fail "$page: man could not render it"
    [[ -z $warnings ]] || fail "$page: groff warnings: $warnings"
    grep -q "corvessa $version" "$work/$name.txt" || fail "$page: footer does not name version $version"
}
check_man_page "$prefix/share/man/man1/corvessa-decode.1.gz" corvessa-decode
[[ $window == --window ]] && check_man_page "$prefix/share/man/man1/corvessa.1.gz" corvessa

# Every option the batch tool's help offers is documented.
if [[ -f $work/corvessa-decode.txt ]]; then
    options=$("$prefix/bin/corvessa-decode" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
    [[ -n $options ]] || fail "corvessa-decode --help lists no options"
    for option in $options; do
        # The rendered page uses a plain hyphen-minus for \-.
        grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" "$work/corvessa-decode.txt" ||
            fail "corvessa-decode(1) does not document $option"
    done
fi

# --- Desktop entry, icon and AppStream metadata --------------------------------------------
if [[ $window == --window ]]; then
    desktop=$prefix/share/applications/$app_id.desktop
    metainfo=$prefix/share/metainfo/$app_id.metainfo.xml

    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
    appstreamcli validate --no-net --strict "$metainfo" || fail "appstreamcli rejects $metainfo"
    appstreamcli validate-tree --no-net --strict "$prefix" || fail "appstreamcli rejects the tree"

    key() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
    for field in Exec TryExec; do
        program=$(key "$field" | cut -d' ' -f1)
        [[ -x $prefix/bin/$program ]] || fail "desktop $field names '$program', not an installed program"
    done
    icon=$(key Icon)
    [[ $icon == "$app_id" ]] || fail "desktop Icon is '$icon', not the application id $app_id"
    icon_file=$prefix/share/icons/hicolor/64x64/apps/$icon.png
    if [[ -f $icon_file ]]; then
        # PNG signature, then IHDR's width and height as big-endian 32-bit numbers.
        header=$(od -An -tx1 -N24 "$icon_file" | tr -d ' \n')
        [[ ${header:0:16} == 89504e470d0a1a0a ]] || fail "$icon_file is not a PNG"
        [[ ${header:32:16} == 0000004000000040 ]] || fail "$icon_file is not 64 × 64"
    fi

    tag() { sed -n "s|.*<$1[^>]*>\(.*\)</$1>.*|\1|p" "$metainfo"; }
    [[ $(tag id) == "$app_id" ]] || fail "metainfo id is '$(tag id)', not $app_id"
    [[ $(tag launchable) == "$app_id.desktop" ]] ||
        fail "metainfo launchable '$(tag launchable)' is not the installed $app_id.desktop"
    [[ $(tag icon) == "$icon" ]] || fail "metainfo icon '$(tag icon)' differs from the desktop Icon"
    for binary in $(tag binary); do
        [[ -x $prefix/bin/$binary ]] || fail "metainfo provides '$binary', which is not installed"
    done
    grep -q '<screenshot type="default">' "$metainfo" || fail "metainfo has no default screenshot"
    # The newest release, listed first, is the version being installed.
    newest=$(grep -o '<release [^>]*version="[^"]*"' "$metainfo" | head -n 1 | sed 's/.*version="//; s/"$//')
    [[ $newest == "$version" ]] || fail "metainfo's newest release is '$newest', the project is $version"
fi

if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "install tree of corvessa $version: all checks passed"
