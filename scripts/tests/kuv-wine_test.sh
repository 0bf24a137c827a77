#!/usr/bin/env bash
# scripts/kuv-wine.sh makes a new prefix under its lock, every program runs
# under Wine system processes that came up with the null graphics driver
# set, and what the prefix's making leaves running does not keep the lock:
# the next program that finds the prefix unready can take it at once.
# Stand-ins for Wine's loader (KUV_WINE64) and server (KUV_WINESERVER) act
# as Wine does here: the first program of a server starts the system
# processes (a process left running), which take the graphics driver set
# at that moment and serve every later program of that server; ending the
# server ends them.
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

cat > "$tmp/wine64" <<'EOF'
#!/usr/bin/env bash
system=$WINEPREFIX/system.pid
if ! { [ -e "$system" ] && kill -0 "$(cat "$system")" 2>/dev/null; }; then
  sleep 600 </dev/null >/dev/null 2>&1 &
  echo $! > "$system"
  echo $! >> "$WINEPREFIX/started.pids"
  cat "$WINEPREFIX/graphics" 2>/dev/null > "$WINEPREFIX/system.graphics" || echo unset > "$WINEPREFIX/system.graphics"
fi
case $1 in
  wineboot) ;;
  reg) if [[ " $* " == *" /v Graphics /d null "* ]]; then echo null > "$WINEPREFIX/graphics"; fi ;;
  *) echo "$(basename "$1") $(cat "$WINEPREFIX/system.graphics")" >> "$WINEPREFIX/programs.log" ;;
esac
exit 0
EOF
cat > "$tmp/wineserver" <<'EOF'
#!/usr/bin/env bash
system=$WINEPREFIX/system.pid
running() { [ -e "$system" ] && kill -0 "$(cat "$system")" 2>/dev/null; }
case $1 in
  -k) running || exit 1; kill "$(cat "$system")" ;;
  -w) while running; do sleep 0.05; done ;;
esac
exit 0
EOF
chmod +x "$tmp/wine64" "$tmp/wineserver"
export KUV_WINE64=$tmp/wine64 KUV_WINESERVER=$tmp/wineserver
failed=0
fail() {
  echo "kuv-wine_test: $*"
  failed=1
}

# Every program in the log ran under system processes that took the null driver.
expect_null_driver() {
  local prefix=$1 what=$2 line
  while read -r line; do
    [ "${line##* }" = null ] || fail "$what: ${line% *} ran under system processes started without the null graphics driver"
  done < "$prefix/programs.log"
}

# By hand: ctest runs a test program, whose first use makes the prefix.
mkdir -p "$tmp/build/bin" "$tmp/build/tests"
touch "$tmp/build/tests/program.exe"
"$root/scripts/kuv-wine.sh" "$tmp/build/tests/program.exe" || fail "the first program failed"
prefix=$tmp/build/wineprefix
[ -e "$prefix/.kuv-prefix-ready" ] || fail "the prefix was not made ready"
if ! flock -n "$prefix/.kuv-prefix-lock" true; then
  fail "a process the prefix's making left running holds the prefix lock"
fi
expect_null_driver "$prefix" "first use"

# scripts/cross-windows.sh: the prefix made, then its persistent server
# started and Wine's system processes booted under it, then the programs.
mkdir -p "$tmp/build2/bin" "$tmp/build2/tests"
touch "$tmp/build2/tests/program.exe"
export WINEPREFIX=$tmp/build2/wineprefix
"$root/scripts/kuv-wine.sh" --make-prefix "$tmp/build2" "$tmp/build2/setup.log" || fail "--make-prefix failed"
"$root/scripts/kuv-wine.sh" --boot "$tmp/build2" "$tmp/build2/setup.log" || fail "--boot failed"
"$root/scripts/kuv-wine.sh" "$tmp/build2/tests/program.exe" || fail "a program after --boot failed"
expect_null_driver "$WINEPREFIX" "cross-windows.sh"

[ $failed -eq 0 ] || exit 1
echo "kuv-wine_test: every program runs under system processes started with the null graphics driver; the prefix lock is free"
