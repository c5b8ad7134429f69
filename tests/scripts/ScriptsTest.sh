#!/usr/bin/env bash
# ./run without a display says so in one line before building anything; scripts/progress turns
# cmake's build output into a header line and the percentages; scripts/install-deps tells a user
# who cannot become root what to run; scripts/data-folder keeps the school outside the build tree.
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
    cp "$root/scripts/install-deps" "$tmp/install-deps" # where the other user can read it
    chmod 755 "$stand/dpkg-query" "$stand/apt-get" "$tmp/install-deps"
    install_deps() {
        "${as_user[@]}" env -i PATH="$stand" "$(command -v bash)" "$tmp/install-deps" "$@" \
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

# A build tree that this user cannot write (built as root, say) is named, with whose it is and
# what to do, before anything is built. As root the script runs as nobody over root's tree.
if [ "$(id -u)" -ne 0 ] || [ ${#as_user[@]} -gt 0 ]; then
    chmod 755 "$tmp"
    mkdir -p "$tmp/clone/scripts" "$tmp/clone/build/Testing"
    cp "$root/scripts/build" "$tmp/clone/scripts/build"
    chmod -R a+rX "$tmp/clone"
    [ "$(id -u)" -ne 0 ] && chmod 555 "$tmp/clone/build/Testing"
    "${as_user[@]}" env -i PATH="$PATH" "$(command -v bash)" "$tmp/clone/scripts/build" \
        </dev/null >"$tmp/out" 2>"$tmp/err"
    rc=$?
    expect "a build tree this user cannot write is named in one line before building" \
        '[ $rc -ne 0 ] && [ "$(wc -l <"$tmp/err")" -eq 1 ] && grep -q "was built by $(stat -c %U "$tmp/clone/build/Testing"), and .* cannot write it" "$tmp/err" &&
         grep -q "chown -R" "$tmp/err" && [ ! -e "$tmp/clone/build/configure.log" ] &&
         [ ! -e "$tmp/clone/build/build.log" ]'
    chmod -R u+w "$tmp/clone"
fi

# The data folder: $VELTORA_HOME, else $XDG_DATA_HOME/Veltora, else ~/.local/share/Veltora; made
# at the first start with the shipped database (a stand-in mkdb copies a database in rollback
# mode, as the real one writes it), or with the school the build's folder holds (a database the
# program has opened is in WAL mode). The databases are made by SQLite itself.
build=$tmp/build
mkdir -p "$build/bin" "$build/devtools"
python3 -c '
import sqlite3, sys
for name, mode in (("shipped", "delete"), ("school", "wal")):
    c = sqlite3.connect(sys.argv[1] + "/" + name + ".mdb")
    c.execute("pragma journal_mode=" + mode)
    c.execute("create table t(x)")
    c.executemany("insert into t values(?)", [(name * 1000,)] * 20)
    c.commit()
    c.close()
' "$tmp"
printf '%s\n' '#!/bin/bash' '[ "$1" = --keep-existing ] && shift && [ -e "$1" ] && exit 0' \
    "cp '$tmp/shipped.mdb' \"\$1.new\" && mv \"\$1.new\" \"\$1\" && echo \"mkdb: wrote \$1\"" \
    >"$build/devtools/mkdb"
chmod 755 "$build/devtools/mkdb"
data_folder() { # HOME XDG_DATA_HOME VELTORA_HOME, the last two left unset when empty
    env -u VELTORA_HOME -u XDG_DATA_HOME HOME="$1" ${2:+XDG_DATA_HOME="$2"} ${3:+VELTORA_HOME="$3"} \
        "$root/scripts/data-folder" "$build" >"$tmp/out" 2>"$tmp/err"
}
cp "$tmp/shipped.mdb" "$build/bin/veltora.mdb"
data_folder "$tmp/home" "" ""
rc=$?
expect "a fresh build's data folder is ~/.local/share/Veltora, given the shipped database" \
    '[ $rc -eq 0 ] && [ "$(cat "$tmp/out")" = "$tmp/home/.local/share/Veltora" ] &&
     cmp -s "$tmp/shipped.mdb" "$tmp/home/.local/share/Veltora/veltora.mdb" &&
     cmp -s "$tmp/shipped.mdb" "$build/bin/veltora.mdb"'
data_folder "$tmp/home" "$tmp/xdg" ""
expect "XDG_DATA_HOME places the data folder" \
    '[ "$(cat "$tmp/out")" = "$tmp/xdg/Veltora" ] && [ -f "$tmp/xdg/Veltora/veltora.mdb" ]'
mkdir "$tmp/chosen"
echo "a school" >"$tmp/chosen/veltora.mdb"
data_folder "$tmp/home" "$tmp/xdg" "$tmp/chosen/"
expect "VELTORA_HOME chooses the folder, and its database is left as it is" \
    '[ "$(cat "$tmp/out")" = "$tmp/chosen" ] && [ "$(cat "$tmp/chosen/veltora.mdb")" = "a school" ]'

# A school in the build's folder: not carried over while its journal lies beside it, while a
# program holds it, or when the copy cannot be written whole; then carried over, once.
cp "$tmp/school.mdb" "$build/bin/veltora.mdb"
mkdir -p "$tmp/fresh/Veltora"
not_carried() { # the reason said, nothing in the data folder, the school where it was
    [ "$1" -ne 0 ] && [ ! -s "$tmp/out" ] && grep -q "$2" "$tmp/err" &&
        [ -z "$(ls -A "$tmp/fresh/Veltora")" ] && cmp -s "$tmp/school.mdb" "$build/bin/veltora.mdb"
}
touch "$build/bin/veltora.mdb-wal"
data_folder "$tmp/home" "$tmp/fresh" ""
rc=$?
expect "a school beside its journal is not carried over" 'not_carried $rc "its journal"'
rm "$build/bin/veltora.mdb-wal"
env -u VELTORA_HOME XDG_DATA_HOME="$tmp/fresh" flock "$build/bin/veltora.mdb" \
    "$root/scripts/data-folder" "$build" >"$tmp/out" 2>"$tmp/err"
rc=$?
expect "a school a program holds is not carried over" 'not_carried $rc "running program"'
(
    ulimit -f 8 # KiB, of a file of 20 KiB or more
    data_folder "$tmp/home" "$tmp/fresh" ""
)
rc=$?
expect "a school that cannot be copied whole is not carried over" 'not_carried $rc "could not be copied whole"'
data_folder "$tmp/home" "$tmp/fresh" ""
rc=$?
expect "a school in the build's folder is carried over whole, the build's file set aside" \
    '[ $rc -eq 0 ] && [ "$(cat "$tmp/out")" = "$tmp/fresh/Veltora" ] &&
     cmp -s "$tmp/school.mdb" "$tmp/fresh/Veltora/veltora.mdb" && [ ! -e "$build/bin/veltora.mdb" ] &&
     cmp -s "$tmp/school.mdb" "$build/bin/veltora.mdb.carried-over" &&
     [ "$(ls -A "$tmp/fresh/Veltora")" = veltora.mdb ]'
# The next build makes a fresh file there; a data folder deleted to start over gets the shipped
# database, not the school again. A school in the build's folder beside a data folder that has
# one is left where it is, and named.
cp "$tmp/shipped.mdb" "$build/bin/veltora.mdb"
rm -r "$tmp/fresh/Veltora"
data_folder "$tmp/home" "$tmp/fresh" ""
expect "a school is carried over only once" 'cmp -s "$tmp/shipped.mdb" "$tmp/fresh/Veltora/veltora.mdb"'
cp "$tmp/school.mdb" "$build/bin/veltora.mdb"
data_folder "$tmp/home" "$tmp/fresh" ""
rc=$?
expect "a second school in the build's folder is left there, and named" \
    '[ $rc -eq 0 ] && cmp -s "$tmp/shipped.mdb" "$tmp/fresh/Veltora/veltora.mdb" &&
     cmp -s "$tmp/school.mdb" "$build/bin/veltora.mdb" && grep -q "holds a school too" "$tmp/err"'

# A school kept as the twin veltora.md_ (the program renames a lone twin into place), alone or
# beside the shipped file the build wrote, is carried over under the database's name, once.
rm -r "$tmp/fresh/Veltora"
cp "$tmp/shipped.mdb" "$build/bin/veltora.mdb"
cp "$tmp/school.mdb" "$build/bin/veltora.md_"
data_folder "$tmp/home" "$tmp/fresh" ""
rc=$?
expect "a used twin is carried over under the database's name, and set aside" \
    '[ $rc -eq 0 ] && cmp -s "$tmp/school.mdb" "$tmp/fresh/Veltora/veltora.mdb" &&
     [ ! -e "$build/bin/veltora.md_" ] && cmp -s "$tmp/school.mdb" "$build/bin/veltora.md_.carried-over" &&
     cmp -s "$tmp/shipped.mdb" "$build/bin/veltora.mdb" && [ "$(ls -A "$tmp/fresh/Veltora")" = veltora.mdb ]'
# Both names used: neither is chosen, both are named, nothing is made.
rm -r "$tmp/fresh/Veltora"
cp "$tmp/school.mdb" "$build/bin/veltora.mdb"
cp "$tmp/school.mdb" "$build/bin/veltora.md_"
data_folder "$tmp/home" "$tmp/fresh" ""
rc=$?
expect "a used file and a used twin: nothing is copied and both are named" \
    '[ $rc -ne 0 ] && [ ! -s "$tmp/out" ] && [ ! -e "$tmp/fresh/Veltora" ] &&
     grep -q "$build/bin/veltora.mdb and $build/bin/veltora.md_" "$tmp/err" &&
     cmp -s "$tmp/school.mdb" "$build/bin/veltora.mdb" && cmp -s "$tmp/school.mdb" "$build/bin/veltora.md_"'
rm "$build/bin/veltora.md_"

# Two ./run started at once: the other start carries the school over while this one copies it
# (a cp on the PATH does what the other start does, before or after it sets the file aside).
race=$tmp/race
mkdir "$race"
for step in copied "copied and set aside"; do
    rm -rf "$tmp/fresh/Veltora"
    cp "$tmp/school.mdb" "$build/bin/veltora.mdb"
    rm -f "$build/bin/veltora.mdb.carried-over"
    {
        printf '%s\n' '#!/bin/bash' "$(command -v cp)"' "$@" || exit' 'src=${@: -2:1}'
        printf '%s\n' "$(command -v cp)"' "$src" '"'$tmp/fresh/Veltora/veltora.mdb'"
        [ "$step" = copied ] || printf '%s\n' "$(command -v mv)"' "$src" "$src.carried-over"'
    } >"$race/cp"
    chmod 755 "$race/cp"
    PATH="$race:$PATH" data_folder "$tmp/home" "$tmp/fresh" ""
    rc=$?
    expect "a start that lost the race ($step) says the other start carried the school over" \
        '[ $rc -eq 0 ] && [ "$(cat "$tmp/out")" = "$tmp/fresh/Veltora" ] &&
         grep -q "by another start of ./run" "$tmp/err" && ! grep -q "left where it is" "$tmp/err" &&
         cmp -s "$tmp/school.mdb" "$tmp/fresh/Veltora/veltora.mdb" &&
         [ "$(ls -A "$tmp/fresh/Veltora")" = veltora.mdb ]'
done

exit $failed
