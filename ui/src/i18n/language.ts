import type { Bridge } from '../bridge';
import type { Language } from './translate';

/** The host answers with the system's locale name as it is (it-IT, it-CH, en-US...). */
export function languageOfLocale(answer: unknown): Language {
  return typeof answer === 'string' && answer.startsWith('it') ? 'it' : 'en';
}

/** Asks the host once; a failed call means English. */
export async function chooseLanguage(bridge: Bridge): Promise<Language> {
  try {
    return languageOfLocale(await bridge.invoke('get_language'));
  } catch {
    return 'en';
  }
}
