import type { ProgressSample } from '../view/timeLeft';
import { notVerifiedReason, overallFraction, type FlashImage, type FlashProgress, type NotVerified } from './flashProgress';

/** The samples of one run of an image write, from its first report on. */
export interface FlashTrack {
  image: FlashImage;
  samples: ProgressSample[];
}

/** What the page knows of the image writes so far. */
export interface FlashRecord {
  /** The write reported last, or null before the first report. */
  track: FlashTrack | null;
  /** The images whose last write ended without being read back, and why. */
  notVerified: Partial<Record<FlashImage, NotVerified>>;
}

export const noFlash: FlashRecord = { track: null, notVerified: {} };

/**
 * Takes one report, seen at `at` (ms, a monotonic clock). A new image, or the same image starting
 * over (Try again: its bar would go back), starts a new track and forgets what the image's earlier
 * write said of its read-back; each finish tells it anew.
 */
export function followFlash(record: FlashRecord, progress: FlashProgress, at: number): FlashRecord {
  const sample = { at, fraction: overallFraction(progress) };
  const current = record.track;
  const last = current?.samples[current.samples.length - 1];
  const sameRun = current !== null && current.image === progress.image && last !== undefined && sample.fraction >= last.fraction;
  const track = sameRun ? { image: current.image, samples: [...current.samples, sample] } : { image: progress.image, samples: [sample] };

  const reason = notVerifiedReason(progress);
  let { notVerified } = record;
  if (!sameRun || progress.phase === 'finish') {
    notVerified = { ...notVerified };
    if (reason === null) delete notVerified[progress.image];
    else notVerified[progress.image] = reason;
  }
  return { track, notVerified };
}
