#!/usr/bin/env bash
# kelo-reset --watch on a station, against controllers emulated at the OS
# level:
#   watch_plug_to_touch_s  from a controller plugged in to its 1200-baud
#                          touch, as the emulated controller's own clock
#                          tells both; the median of five plugs (goal: at
#                          most 0.5 s)
# The emulator writes each controller's story with its times
# (KELO_SIM_EVENT_LOG); the touch follows the "plugged in" event.
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
BIN=$BUILD/bin
export KELO_SIM_TIME_SCALE=0.2
PLUGS=5

for needed in "$BIN/kelo-sim" "$BIN/kelo-reset"; do
  if [ ! -x "$needed" ]; then
    echo "watch: $needed is missing (build it first)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The station: the controller is unplugged before kelo-reset starts, then
# plugged in PLUGS times, each time once its reset has been done.
cat > "$work/station.sh" <<'SCRIPT'
#!/usr/bin/env bash
echo "unplug" > "$KELO_SIM_CONTROL"
"$KELO_RESET" --watch --yes --resources "$RESOURCES" > "$OUT" 2>&1 &
pid=$!
sleep 1
for plug in $(seq 1 "$PLUGS"); do
  echo "plug" > "$KELO_SIM_CONTROL"
  for _ in $(seq 1 600); do
    [ "$(grep -c "reset done in" "$OUT")" -ge "$plug" ] && break
    kill -0 "$pid" 2>/dev/null || exit 1
    sleep 0.1
  done
  echo "unplug" > "$KELO_SIM_CONTROL"
  sleep 0.5
done
kill -INT "$pid"
wait "$pid"
[ $? = 130 ] && [ "$(grep -c "reset done in" "$OUT")" = "$PLUGS" ]
SCRIPT
chmod +x "$work/station.sh"

if ! KELO_RESET="$BIN/kelo-reset" RESOURCES="$BIN" OUT="$work/out.txt" PLUGS=$PLUGS \
  KELO_SIM_EVENT_LOG="$work/events.txt" "$BIN/kelo-sim" --scenario normal -- "$work/station.sh" 2>/dev/null; then
  echo "watch: the station's resets failed" >&2
  tail -n 20 "$work/out.txt" >&2
  exit 1
fi

# Each "plugged in" to the next touch; the median of the plugs.
awk '
  / plugged in$/ { plugged = $2 }
  / 1200-baud touch$/ && plugged != "" { delays[++n] = $2 - plugged; plugged = "" }
  END {
    if (n == 0) exit 1
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (delays[j] < delays[i]) { t = delays[i]; delays[i] = delays[j]; delays[j] = t }
    median = (n % 2) ? delays[(n + 1) / 2] : (delays[n / 2] + delays[n / 2 + 1]) / 2
    printf "watch_plug_to_touch_s: %.3f s\n", median
    printf "watch_plug_to_touch_max_s: %.3f s\n", delays[n]
  }' "$work/events.txt" || { echo "watch: no plug was followed by a touch" >&2; exit 1; }
