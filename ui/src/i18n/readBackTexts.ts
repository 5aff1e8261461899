// Texts of the note under a step row whose image was written but not read back, one per reason.
import type { Language } from './translate';

export const readBackTexts: Record<Language, Record<string, string>> = {
  en: {
    keloReadBackNotAllowed: 'Written, not read back: this controller does not allow it.',
    keloReadBackPlainDfu: 'Written, not read back: its boot loader cannot do it.',
    keloReadBackRefused: 'Written, not read back: the controller refused the read.',
  },
  it: {
    keloReadBackNotAllowed: 'Scritto, non riletto: questo controller non lo consente.',
    keloReadBackPlainDfu: 'Scritto, non riletto: il suo boot loader non lo prevede.',
    keloReadBackRefused: 'Scritto, non riletto: il controller ha rifiutato la lettura.',
  },
};
