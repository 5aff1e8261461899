# Sourced by CI's scripts: `stage NAME COMMAND...` runs one stage and adds
# its line to the stage table, the file CI_STAGE_TABLE:
#   START WALL CPU NAME RESULT
# START in seconds after CI_STARTED (epoch seconds; lanes run side by side),
# CPU the user + system seconds of the stage's own processes: on a shared
# machine, what a stage costs apart from what others take. Returns the
# command's status (a lane stops at its first failed stage).

# CPU seconds of every process this shell has waited for (the second line of
# `times`, read in this shell: in a pipe it would be another's).
waited_cpu_seconds() {
  times >"$1"
  tail -n 1 "$1" |
    awk '{ split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%d", u[1] * 60 + u[2] + s[1] * 60 + s[2] }'
}

stage() {
  local name=$1 started status=0 cpu
  shift
  started=$(date +%s)
  echo "=== $name"
  cpu=$(mktemp)
  # In a shell of its own, whose `times` counts the stage's processes alone
  # (not a lane beside it that happens to end meanwhile).
  (
    set +e
    "$@"
    status=$?
    waited_cpu_seconds "$cpu" >"$cpu.seconds"
    exit "$status"
  ) || status=$?
  local result=ok
  [ "$status" -eq 0 ] || result="FAILED (exit $status)"
  echo "$((started - CI_STARTED)) $(($(date +%s) - started)) $(cat "$cpu.seconds") $name $result" >>"$CI_STAGE_TABLE"
  rm -f "$cpu" "$cpu.seconds"
  return "$status"
}
