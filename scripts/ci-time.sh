#!/usr/bin/env bash
# Times .ci/run the way CI runs it on a small machine: a fresh clone of the
# committed HEAD in a new folder, pinned to two cores, with CI=true.
#   scripts/ci-time.sh cold   with an empty compiler cache and an empty Windows prefix
#                             (CCACHE_DIR and KUV_MINGW_PREFIX in the clone's folder)
#   scripts/ci-time.sh warm   with the machine's shared compiler cache
# CORES (default 0,1) names the cores. The phase lines of .ci/run and the
# whole output are kept in <folder>/ci.log; the folder is printed at the end.
set -euo pipefail
kind="${1:?cold or warm}"
cores="${CORES:-0,1}"
repo="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/kuv-ci-${kind}.XXXXXX")"
# Open to every user like a checkout: some tests run the panel as "nobody".
chmod 755 "$work"
git clone -q "$repo" "$work/src"
case "$kind" in
cold) export CCACHE_DIR="$work/ccache" KUV_MINGW_PREFIX="$work/mingw" ;;
warm) ;;
*) echo "ci-time: cold or warm" >&2; exit 2 ;;
esac
echo "ci-time: $kind run of $(git -C "$work/src" rev-parse --short HEAD) on cores $cores in $work"
start=$(date +%s)
rc=0
( cd "$work/src" && CI=true taskset -c "$cores" bash .ci/run </dev/null ) >"$work/ci.log" 2>&1 || rc=$?
grep '^ci: ' "$work/ci.log" || true
echo "ci-time: $kind run ended with exit $rc after $(( $(date +%s) - start )) s; log in $work/ci.log"
exit $rc
