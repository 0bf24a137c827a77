#!/usr/bin/env bash
# scripts/kuv-wine.sh makes a new prefix under its lock, and what wineboot
# leaves running (Wine's server and system processes) does not keep the lock:
# the next program that finds the prefix unready can take it at once. A
# stand-in for Wine's loader (KUV_WINE64) leaves a process running from
# wineboot, as Wine does.
#   scripts/tests/kuv-wine_test.sh [repository root]
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
tmp=$(mktemp -d)
leftover=
cleanup() {
  if [ -n "$leftover" ]; then
    kill "$leftover" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

mkdir -p "$tmp/build/bin"
touch "$tmp/build/bin/program.exe"
cat > "$tmp/wine64" <<'EOF'
#!/usr/bin/env bash
if [ "$1" = wineboot ]; then
  sleep 600 </dev/null >/dev/null 2>&1 &
  echo $! > "$WINEPREFIX/leftover.pid"
fi
exit 0
EOF
chmod +x "$tmp/wine64"

KUV_WINE64=$tmp/wine64 "$root/scripts/kuv-wine.sh" "$tmp/build/bin/program.exe"
leftover=$(cat "$tmp/build/wineprefix/leftover.pid")
[ -e "$tmp/build/wineprefix/.kuv-prefix-ready" ] || { echo "kuv-wine_test: the prefix was not made ready"; exit 1; }
if ! flock -n "$tmp/build/wineprefix/.kuv-prefix-lock" true; then
  echo "kuv-wine_test: the process wineboot left running holds the prefix lock"
  exit 1
fi
echo "kuv-wine_test: the prefix lock is free while wineboot's processes run"
