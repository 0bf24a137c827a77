# Sourced by .ci/run: runs the phases of a check and prints how long each took.
#   ci_phase <name> <command...>   runs the command; a failure ends the run
ci_start() {
  ci_t0=$(date +%s)
  ci_summary=()
  if command -v ccache >/dev/null; then ccache --zero-stats >/dev/null 2>&1 || true; fi
  echo "ci: on $(nproc) cores, started $(date -u +%H:%M:%S)"
}

ci_phase() {
  local name=$1 t rc=0; shift
  t=$(date +%s)
  echo "ci: ${name} ..."
  "$@" || rc=$?
  t=$(( $(date +%s) - t ))
  ci_summary+=("${name} ${t} s")
  echo "ci: ${name} ${t} s$([ $rc -eq 0 ] || echo " (failed: exit ${rc})")"
  if [ $rc -ne 0 ]; then
    ci_end
    exit $rc
  fi
}

ci_end() {
  echo "ci: phases: $(IFS=,; echo "${ci_summary[*]}" | sed 's/,/, /g'); total $(( $(date +%s) - ci_t0 )) s"
  if command -v ccache >/dev/null; then
    echo "ci: compiler cache:"
    ccache --show-stats 2>/dev/null | sed 's/^/ci:   /' || true
  fi
}
