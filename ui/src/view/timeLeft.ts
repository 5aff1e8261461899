// The time an image write still needs, estimated from its rate so far.

/** One look at the write: when (ms, any monotonic clock) and how much was done (0..1). */
export interface ProgressSample {
  at: number;
  fraction: number;
}

// No estimate in the first seconds: the erase and the first blocks say little about the rest.
const SETTLE_MS = 3000;
const SETTLE_FRACTION = 0.05;
// A write that has not moved for this long is stalled: no estimate rather than a wrong one.
const STALL_MS = 10000;

/**
 * Seconds left, or null while there is no steady rate to go by: too early, stalled, or done.
 * The rate is the progress since the first sample over the time since then, counted up to
 * `now`, so a write that slows down sees its estimate grow.
 */
export function estimateSecondsLeft(samples: readonly ProgressSample[], now: number): number | null {
  if (samples.length < 2) return null;
  const first = samples[0];
  const last = samples[samples.length - 1];
  if (last.fraction >= 1) return null;
  if (now - first.at < SETTLE_MS || last.fraction - first.fraction < SETTLE_FRACTION) return null;
  if (now - last.at > STALL_MS) return null;
  const rate = (last.fraction - first.fraction) / (now - first.at);
  if (rate <= 0) return null;
  return (1 - last.fraction) / rate / 1000;
}

/** The estimate as the page says it: "40 s" in steps of 5 s, "3 min" from a minute on. */
export function durationText(seconds: number): string {
  if (seconds < 60) return `${Math.max(5, Math.ceil(seconds / 5) * 5)} s`;
  return `${Math.round(seconds / 60)} min`;
}
