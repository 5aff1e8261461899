#!/usr/bin/env bash
# Runs inside xvfb-run (scripts/bench/host.sh). Starts the program and the
# bare webview in turn, times each from its start to the first line that
# shows its page running, and reads the program's peak resident memory.
set -uo pipefail
app=$1 bare=$2
rounds=${ROUNDS:-5}

# first_line <program> <pattern>: "<seconds> <VmHWM kB> <RssAnon kB>", the
# memory read a second after the line, while the page has settled.
first_line() {
  local fifo start pid fd line seconds=none hwm=0 anon=0
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  start=$EPOCHREALTIME
  "$1" >"$fifo" 2>/dev/null &
  pid=$!
  exec {fd}<"$fifo"
  while IFS= read -r -t 90 line <&"$fd"; do
    if [[ $line =~ $2 ]]; then
      seconds=$(awk -v now="$EPOCHREALTIME" -v start="$start" 'BEGIN { printf "%.3f", now - start }')
      break
    fi
  done
  sleep 1
  hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
  anon=$(awk '/^RssAnon:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
  # Still running, or it crashed (and its figures mean nothing).
  if ! kill "$pid" 2>/dev/null || [ -z "$hwm" ]; then seconds=crashed; fi
  wait "$pid" 2>/dev/null
  exec {fd}<&-
  rm -f "$fifo"
  echo "$seconds ${hwm:-0} ${anon:-0}"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

first_line "$app" '^\*{10} STATE ' >/dev/null  # warm the caches
app_times=() bare_times=() hwms=() anons=()
for ((i = 0; i < rounds; i++)); do
  read -r seconds hwm anon < <(first_line "$app" '^\*{10} STATE ')
  app_times+=("$seconds") hwms+=("$hwm") anons+=("$anon")
  read -r seconds _ _ < <(first_line "$bare" '^ready$')
  bare_times+=("$seconds")
done

if printf '%s\n' "${app_times[@]}" "${bare_times[@]}" | grep -q none; then
  echo "host bench: FAILED: a page did not start" >&2
  exit 1
fi
if printf '%s\n' "${app_times[@]}" "${bare_times[@]}" | grep -q crashed; then
  echo "host bench: FAILED: a program ended before it was stopped (crashed)" >&2
  exit 1
fi
app_s=$(printf '%s\n' "${app_times[@]}" | median)
bare_s=$(printf '%s\n' "${bare_times[@]}" | median)
hwm_kib=$(printf '%s\n' "${hwms[@]}" | sort -g | tail -n 1)
anon_kib=$(printf '%s\n' "${anons[@]}" | sort -g | tail -n 1)
echo "startup_first_state_s: $app_s s"
echo "startup_bare_webview_s: $bare_s s"
awk -v a="$app_s" -v b="$bare_s" 'BEGIN { printf "startup_vs_bare_webview: %.2f x\n", a / b }'
awk -v k="$hwm_kib" 'BEGIN { printf "app_peak_rss_mib: %.1f MiB\n", k / 1024 }'
awk -v k="$anon_kib" 'BEGIN { printf "app_rss_anon_mib: %.1f MiB\n", k / 1024 }'
