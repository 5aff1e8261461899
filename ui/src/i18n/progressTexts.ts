// Texts of the write progress under a running step row; {0} is a duration such as "40 s".
import type { Language } from './translate';

export const progressTexts: Record<Language, Record<string, string>> = {
  en: { keloConfigurationTimeLeft: 'about {0} left' },
  it: { keloConfigurationTimeLeft: 'circa {0} rimanenti' },
};
