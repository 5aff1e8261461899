// The "flash-progress" events the host sends while it writes an image into the controller:
// erase, write, verify (the written bytes read back and compared, where the boot loader
// allows it), then finish. Older hosts send no verify phase.

export type FlashImage = 'setup' | 'program';
export type FlashPhase = 'erase' | 'write' | 'verify' | 'finish';

export interface FlashProgress {
  image: FlashImage;
  phase: FlashPhase;
  done: number;
  total: number;
  /** With "finish" only: "verified", or why the image was not read back. Older hosts send none. */
  readBack?: unknown;
}

const IMAGES: readonly string[] = ['setup', 'program'];
const PHASES: readonly string[] = ['erase', 'write', 'verify', 'finish'];

export function isFlashProgress(payload: unknown): payload is FlashProgress {
  if (typeof payload !== 'object' || payload === null) return false;
  const p = payload as Record<string, unknown>;
  return (
    typeof p.image === 'string' &&
    IMAGES.includes(p.image) &&
    typeof p.phase === 'string' &&
    PHASES.includes(p.phase) &&
    typeof p.done === 'number' &&
    typeof p.total === 'number' &&
    p.done >= 0 &&
    p.total >= 0
  );
}

// One bar for the phases, each its share of the time on the controller: the erase about a
// quarter of the write, the read-back (a 2 KiB block a USB round trip) about a tenth. Where
// there is no read-back the bar goes from the end of the write straight to the end. In percent,
// so that a phase's end and the next one's start are the same number.
const SHARE = { erase: 20, write: 72, verify: 8 } as const;
const START = { erase: 0, write: SHARE.erase, verify: SHARE.erase + SHARE.write } as const;

/** How much of the whole image write is done, from 0 to 1; it only grows through the phases. */
export function overallFraction({ phase, done, total }: FlashProgress): number {
  if (phase === 'finish') return 1;
  const part = total > 0 ? Math.min(done / total, 1) : 1;
  return (START[phase] + SHARE[phase] * part) / 100;
}

/** Why an image was written but not read back, as the host names it. */
export type NotVerified = 'upload-not-allowed' | 'plain-dfu' | 'upload-refused';
const NOT_VERIFIED: readonly string[] = ['upload-not-allowed', 'plain-dfu', 'upload-refused'];

/**
 * The reason a finished image was not read back, or null: read back and found equal, an older
 * host that does not say, a report before the finish, or a reason this page does not know.
 */
export function notVerifiedReason(progress: FlashProgress): NotVerified | null {
  if (progress.phase !== 'finish') return null;
  const { readBack } = progress;
  return typeof readBack === 'string' && NOT_VERIFIED.includes(readBack) ? (readBack as NotVerified) : null;
}
