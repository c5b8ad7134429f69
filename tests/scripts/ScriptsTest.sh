#!/usr/bin/env bash
# ./run without a display says so in one line before building anything; scripts/progress turns
# cmake's build output into a header line and the percentages; scripts/install-deps tells a user
# who cannot become root what to run.
set -u
root=$1
source "$(dirname "${BASH_SOURCE[0]}")/../common/Expect.sh"

# No display at all, and a local display whose server is not there.
for display in unset ":987"; do
    if [ "$display" = unset ]; then
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/run" >"$tmp/out" 2>"$tmp/err"
    else
        env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" "$root/run" >"$tmp/out" 2>"$tmp/err"
    fi
    rc=$?
    expect "run without a display ($display) fails" '[ $rc -ne 0 ]'
    expect "run without a display ($display) prints nothing on stdout" '[ ! -s "$tmp/out" ]'
    expect "run without a display ($display) says so in one line" \
        '[ "$(wc -l <"$tmp/err")" -eq 1 ] && grep -q "display" "$tmp/err"'
done

# A build with nothing to compile (the steps that run at every build only) says so in one line;
# one that stopped before its end does not.
printf '%s\n' '[  5%] Automatic MOC for target veltora_ui' '[ 10%] Built target veltora_log' \
    '[ 57%] Shipped database' '[ 57%] Automatic MOC for target Veltora' '[100%] Built target Veltora' |
    "$root/scripts/progress" >"$tmp/out"
expect "an up-to-date build says so" '[ "$(cat "$tmp/out")" = "The build is up to date." ]'
printf '%s\n' '[  5%] Automatic MOC for target veltora_ui' 'CMake Error at CMakeLists.txt:3' |
    "$root/scripts/progress" >"$tmp/out"
expect "a build that stopped is not called up to date" '[ ! -s "$tmp/out" ]'

# A build with work: the header, then each tenth reached (not on a terminal), 100% last.
printf '%s\n' '[  2%] Building CXX object platform/log/CMakeFiles/veltora_log.dir/Log.cpp.o' \
    '[  5%] Building CXX object platform/text/CMakeFiles/veltora_text.dir/Gbk.cpp.o' \
    'a compiler warning' \
    '[ 12%] Linking CXX static library libveltora_text.a' \
    '[ 11%] Building CXX object platform/db/CMakeFiles/veltora_db.dir/Connection.cpp.o' \
    '[ 35%] Built target veltora_db' \
    '[100%] Built target Veltora' | "$root/scripts/progress" >"$tmp/out"
printf '%s\n' "Building Veltora (the compiler's output goes to build/build.log)..." '   12%' '   35%' '  100%' \
    >"$tmp/expected"
expect "a build shows a header and its progress" 'diff "$tmp/expected" "$tmp/out"'

# install-deps for a user who is not root, with stand-ins for dpkg-query (cmake, libshp-dev and
# clang missing), sudo and apt-get on a PATH of their own. When the test runs as root the script
# runs as nobody.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    if command -v setpriv >/dev/null; then
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    else
        echo "install-deps as a user without root: skipped (the test runs as root, and setpriv is missing)"
    fi
fi
if [ "$(id -u)" -ne 0 ] || [ ${#as_user[@]} -gt 0 ]; then
    chmod 755 "$tmp"
    stand=$tmp/stand-in
    mkdir -m 777 "$stand"
    for t in bash env grep id cat; do
        ln -s "$(command -v "$t")" "$stand/$t"
    done
    printf '%s\n' '#!/bin/bash' 'case "${@: -1}" in cmake | libshp-dev | clang) exit 1 ;; esac' \
        "printf 'install ok installed'" >"$stand/dpkg-query"
    printf '#!/bin/bash\necho "$*" >>"%s/apt.log"\n' "$stand" >"$stand/apt-get"
    chmod 755 "$stand/dpkg-query" "$stand/apt-get"
    install_deps() {
        "${as_user[@]}" env -i PATH="$stand" "$(command -v bash)" "$root/scripts/install-deps" "$@" \
            </dev/null >"$tmp/out" 2>"$tmp/err"
    }
    refused() { # the missing packages and the command for root, on stderr alone; nothing installed
        [ "$1" -ne 0 ] && [ ! -s "$tmp/out" ] && [ ! -e "$stand/apt.log" ] &&
            grep -q "not installed: cmake libshp-dev$2\$" "$tmp/err" &&
            grep -q "^ *apt-get update && apt-get install --no-install-recommends cmake libshp-dev$2\$" "$tmp/err"
    }
    install_deps
    rc=$?
    expect "install-deps without sudo names the packages and the command for root, and fails" \
        'refused $rc "" && grep -q "sudo is not installed" "$tmp/err"'

    # A sudo that wants a password (and no terminal to type it at); one more package asked for.
    printf '#!/bin/bash\necho "sudo: a password is required" >&2\nexit 1\n' >"$stand/sudo"
    chmod 755 "$stand/sudo"
    install_deps clang
    rc=$?
    expect "install-deps with a sudo that refuses names the packages and the command, and fails" \
        'refused $rc " clang"'

    # A sudo that lets the user in: apt-get runs through it.
    printf '#!/bin/bash\n[ "$1" = -n ] && [ "$2" = true ] && exit 0\nexec "$@"\n' >"$stand/sudo"
    install_deps
    rc=$?
    expect "install-deps with a usable sudo installs the missing packages" \
        '[ $rc -eq 0 ] && grep -q "^install -y -qq --no-install-recommends cmake libshp-dev$" "$stand/apt.log"'
fi


exit $failed
