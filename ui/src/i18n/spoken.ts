// Texts that only screen readers hear: the step rows' statuses and the busy mark's name.
// Kept apart from the screens' texts, which are shown.
export const spoken = {
  en: {
    spokenStepPending: 'waiting',
    spokenStepProgress: 'in progress',
    spokenStepSuccess: 'done',
    spokenStepError: 'failed',
    spokenBusy: 'Please wait',
  },
  it: {
    spokenStepPending: 'in attesa',
    spokenStepProgress: 'in corso',
    spokenStepSuccess: 'completato',
    spokenStepError: 'non riuscito',
    spokenBusy: 'Attendere',
  },
} as const;

export type SpokenKey = keyof (typeof spoken)['en'];
