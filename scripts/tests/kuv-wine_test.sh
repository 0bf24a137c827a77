#!/usr/bin/env bash
# scripts/kuv-wine.sh makes a new prefix under its lock, every program runs
# under Wine system processes that came up with the null graphics driver
# set, what the prefix's making leaves running does not keep the lock (the
# next program that finds the prefix unready can take it at once), and a
# persistent server started for a fresh prefix before its first program
# outlives the making.
# Stand-ins for Wine's loader (KUV_WINE64) and server (KUV_WINESERVER) act
# as Wine does here: a program with no server running starts one of its
# own, `wineserver -p` a persistent one. The first program of a server
# starts the system processes (a process left running), which take the
# graphics driver set at that moment and serve every later program of that
# server; `wineboot --kill --shutdown` ends them and leaves the server;
# ending the server ends them too.
#   scripts/tests/kuv-wine_test.sh [repository root]
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
tmp=$(mktemp -d)
cleanup() {
  local pid
  while read -r pid; do
    kill "$pid" 2>/dev/null || true
  done < <(cat "$tmp"/build*/wineprefix/started.pids 2>/dev/null)
  rm -rf "$tmp"
}
trap cleanup EXIT

# What both stand-ins share: the server and the system processes are
# processes left running, their ids in the prefix.
cat > "$tmp/wine-common" <<'EOF'
server=$WINEPREFIX/server.pid
system=$WINEPREFIX/system.pid
alive() { [ -e "$1" ] && kill -0 "$(cat "$1")" 2>/dev/null; }
start() {
  sleep 600 </dev/null >/dev/null 2>&1 &
  echo $! > "$1"
  echo $! >> "$WINEPREFIX/started.pids"
}
# Ends a process and returns once it is gone.
end() {
  kill "$(cat "$1")" 2>/dev/null || true
  while alive "$1"; do sleep 0.01; done
}
EOF
{
  echo '#!/usr/bin/env bash'
  echo ". '$tmp/wine-common'"
  cat <<'EOF'
alive "$server" || start "$server"
if ! alive "$system"; then
  start "$system"
  cat "$WINEPREFIX/graphics" 2>/dev/null > "$WINEPREFIX/system.graphics" || echo unset > "$WINEPREFIX/system.graphics"
fi
case $1 in
  wineboot) if [ "$*" = "wineboot --kill --shutdown" ]; then end "$system"; fi ;;
  reg) if [[ " $* " == *" /v Graphics /d null "* ]]; then echo null > "$WINEPREFIX/graphics"; fi ;;
  *) echo "$(basename "$1") $(cat "$WINEPREFIX/system.graphics")" >> "$WINEPREFIX/programs.log" ;;
esac
exit 0
EOF
} > "$tmp/wine64"
{
  echo '#!/usr/bin/env bash'
  echo ". '$tmp/wine-common'"
  cat <<'EOF'
case $1 in
  -p) alive "$server" || start "$server" ;;
  -k) alive "$server" || exit 1
      end "$system"
      end "$server" ;;
  -w) while alive "$server"; do sleep 0.05; done ;;
esac
exit 0
EOF
} > "$tmp/wineserver"
chmod +x "$tmp/wine64" "$tmp/wineserver"
export KUV_WINE64=$tmp/wine64 KUV_WINESERVER=$tmp/wineserver
failed=0
fail() {
  echo "kuv-wine_test: $*"
  failed=1
}

# Every program in the log ran under system processes that took the null
# driver, and those running now took it too.
expect_null_driver() {
  local prefix=$1 what=$2 line
  while read -r line; do
    [ "${line##* }" = null ] || fail "$what: ${line% *} ran under system processes started without the null graphics driver"
  done < "$prefix/programs.log"
  if [ -e "$prefix/system.pid" ] && kill -0 "$(cat "$prefix/system.pid")" 2>/dev/null &&
     [ "$(cat "$prefix/system.graphics")" != null ]; then
    fail "$what: the system processes running came up without the null graphics driver"
  fi
}

# A fresh build folder with one test program.
new_build() {
  mkdir -p "$tmp/$1/bin" "$tmp/$1/tests"
  touch "$tmp/$1/tests/program.exe"
}

# By hand: ctest runs a test program, whose first use makes the prefix.
new_build build
"$root/scripts/kuv-wine.sh" "$tmp/build/tests/program.exe" || fail "the first program failed"
prefix=$tmp/build/wineprefix
[ -e "$prefix/.kuv-prefix-ready" ] || fail "the prefix was not made ready"
if ! flock -n "$prefix/.kuv-prefix-lock" true; then
  fail "a process the prefix's making left running holds the prefix lock"
fi
expect_null_driver "$prefix" "first use"

# scripts/cross-windows.sh: the prefix made, then its persistent server
# started and Wine's system processes booted under it, then the programs.
new_build build2
export WINEPREFIX=$tmp/build2/wineprefix
"$root/scripts/kuv-wine.sh" --make-prefix "$tmp/build2" "$tmp/build2/setup.log" || fail "--make-prefix failed"
"$KUV_WINESERVER" -p
"$root/scripts/kuv-wine.sh" --boot "$tmp/build2" "$tmp/build2/setup.log" || fail "--boot failed"
"$root/scripts/kuv-wine.sh" "$tmp/build2/tests/program.exe" || fail "a program after --boot failed"
expect_null_driver "$WINEPREFIX" "cross-windows.sh"

# By hand, as the README asks for a run of many programs: a persistent
# server started for a fresh prefix first, then the programs; the first one
# makes the prefix under it. The server stays.
new_build build3
export WINEPREFIX=$tmp/build3/wineprefix
mkdir -p "$WINEPREFIX"
"$KUV_WINESERVER" -p
persistent=$(cat "$WINEPREFIX/server.pid")
"$root/scripts/kuv-wine.sh" "$tmp/build3/tests/program.exe" || fail "the first program under a persistent server failed"
"$root/scripts/kuv-wine.sh" "$tmp/build3/tests/program.exe" || fail "the second program under a persistent server failed"
[ -e "$WINEPREFIX/.kuv-prefix-ready" ] || fail "the prefix was not made ready under a persistent server"
kill -0 "$persistent" 2>/dev/null || fail "the persistent server started before the first program was ended by the prefix's making"
[ "$(cat "$WINEPREFIX/server.pid")" = "$persistent" ] || fail "the programs ran under another server than the persistent one"
expect_null_driver "$WINEPREFIX" "persistent server first"

[ $failed -eq 0 ] || exit 1
echo "kuv-wine_test: every program runs under system processes started with the null graphics driver; the prefix lock is free; a persistent server stays"
