import type { FlashImage, NotVerified } from '../machine/flashProgress';
import type { FlashView } from '../machine/useFlashProgress';
import type { StepStatus } from './rules';

// What the step rows whose work is writing an image show under their text.

/** The image each step row writes: row 1 the setup image, row 3 the program image. */
const ROW_IMAGE: readonly (FlashImage | null)[] = ['setup', null, 'program'];

export type ImageRowDetail =
  | { kind: 'progress'; fraction: number; secondsLeft: number | null }
  | { kind: 'note'; key: string };

const NOTE_KEY: Record<NotVerified, string> = {
  'upload-not-allowed': 'keloReadBackNotAllowed',
  'plain-dfu': 'keloReadBackPlainDfu',
  'upload-refused': 'keloReadBackRefused',
};

/** The text key of the note that says an image was written without being read back. */
export const readBackNoteKey = (reason: NotVerified): string => NOTE_KEY[reason];

/**
 * Per row: the write progress while the row runs and its image is being written; once that image
 * is finished without a read-back, the note in the progress's place, kept while the row is done.
 * A failed or pending row shows neither, nor does a running row whose image is not being written
 * yet (after Try again, the earlier write's end says nothing of the next one).
 */
export function imageRowDetails(statuses: readonly StepStatus[], flash: FlashView | null): (ImageRowDetail | null)[] {
  return statuses.map((status, index) => {
    const image = ROW_IMAGE[index] ?? null;
    if (!flash || !image) return null;
    const reason = flash.notVerified[image];
    const note = reason ? ({ kind: 'note', key: readBackNoteKey(reason) } as const) : null;
    if (status === 'Success') return note;
    if (status !== 'Progress' || flash.image !== image) return null;
    if (flash.fraction >= 1 && note) return note;
    return { kind: 'progress', fraction: flash.fraction, secondsLeft: flash.secondsLeft };
  });
}
