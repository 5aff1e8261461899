// Texts that name the controller being reset on the progress and completion screens.
// {0} is the number of controllers attached, {1} the controller as named in a sentence.
import type { Language } from './translate';

export const controllerTexts: Record<Language, Record<string, string>> = {
  en: {
    keloControllerPlace: 'USB {0}',
    keloControllerSerialUnknown: 'serial number unknown',
    keloControllerSeveralAttached: '{0} controllers are attached: resetting {1} only.',
    keloControllerSeveralAttachedPlaceUnknown: '{0} controllers are attached: keep only {1} plugged in.',
    keloControllerSeveralAttachedDone: 'Of the {0} controllers attached, only {1} was reset.',
  },
  it: {
    keloControllerPlace: 'USB {0}',
    keloControllerSerialUnknown: 'numero di serie sconosciuto',
    keloControllerSeveralAttached: 'Sono collegati {0} controller: il reset riguarda solo {1}.',
    keloControllerSeveralAttachedPlaceUnknown: 'Sono collegati {0} controller: lascia collegato solo {1}.',
    keloControllerSeveralAttachedDone: 'Dei {0} controller collegati, è stato reimpostato solo {1}.',
  },
};
