// The "flash-progress" events the host sends while it writes an image into the controller.

export type FlashImage = 'setup' | 'program';
export type FlashPhase = 'erase' | 'write' | 'finish';

export interface FlashProgress {
  image: FlashImage;
  phase: FlashPhase;
  done: number;
  total: number;
}

const IMAGES: readonly string[] = ['setup', 'program'];
const PHASES: readonly string[] = ['erase', 'write', 'finish'];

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

// Erasing takes about a fifth of a write on the controller's flash: one bar for both phases.
const ERASE_SHARE = 0.2;

/** How much of the whole image write is done, from 0 to 1. */
export function overallFraction({ phase, done, total }: FlashProgress): number {
  const part = total > 0 ? Math.min(done / total, 1) : 1;
  switch (phase) {
    case 'erase':
      return ERASE_SHARE * part;
    case 'write':
      return ERASE_SHARE + (1 - ERASE_SHARE) * part;
    case 'finish':
      return 1;
  }
}
