import { describe, expect, it } from 'vitest';
import { controllerTexts } from '../src/i18n/controllerTexts';
import { chooseLanguage, languageOfLocale } from '../src/i18n/language';
import { progressTexts } from '../src/i18n/progressTexts';
import { readBackTexts } from '../src/i18n/readBackTexts';
import { spoken } from '../src/i18n/spoken';
import { createTranslate, dictionaries } from '../src/i18n/translate';
import { yearText } from '../src/view/yearText';
import { ScriptedBridge, type Answer } from './scriptedBridge';

describe('language choice', () => {
  it.each<[string, Answer, string]>([
    ['it-IT', { ok: 'it-IT' }, 'it'],
    ['it-CH', { ok: 'it-CH' }, 'it'],
    ['it', { ok: 'it' }, 'it'],
    ['IT in capitals', { ok: 'IT' }, 'en'],
    ['en-US', { ok: 'en-US' }, 'en'],
    ['de-CH', { ok: 'de-CH' }, 'en'],
    ['empty text', { ok: '' }, 'en'],
    ['not a text', { ok: 42 }, 'en'],
    ['null', { ok: null }, 'en'],
    ['a failure', { fail: null }, 'en'],
  ])('%s', async (_, answer, language) => {
    const bridge = new ScriptedBridge({ get_language: answer });
    expect(await chooseLanguage(bridge)).toBe(language);
    expect(bridge.calls).toEqual([{ cmd: 'get_language', args: {} }]);
  });

  it('reads the prefix only', () => {
    expect(languageOfLocale('italiano')).toBe('it');
    expect(languageOfLocale(' it-IT')).toBe('en');
  });
});

describe('texts', () => {
  it('both dictionaries hold the same 37 keys with a text each', () => {
    const keys = Object.keys(dictionaries.en).sort();
    expect(keys).toHaveLength(37);
    expect(Object.keys(dictionaries.it).sort()).toEqual(keys);
    for (const dictionary of Object.values(dictionaries)) {
      for (const key of keys) expect(dictionary[key as keyof typeof dictionary].trim(), key).not.toBe('');
    }
  });

  it.each([
    ['it', 'splashActionStart', [], 'Inizia'],
    ['en', 'globalRetry', [], 'Try again'],
    ['it', 'keloConfigurationCompleteTitle', [], "Reset di fabbrica dell'KELO Vostrel completato"],
    ['en', 'keloBootModeManualTitle', [], 'We couldn’t communicate with the KELO Vostrel'],
    ['en', 'appShellCopyrightText', ['2024 - 2026'], '© 2024 - 2026 Halvik Quarn S.r.l. All rights reserved.'],
    ['it', 'appShellDialogLicencesSubtitle', ['2024'], '© 2024 Halvik Quarn S.r.l.'],
    ['en', 'noSuchKey', [], '[noSuchKey]'],
    ['en', 'toString', [], '[toString]'],
  ] as const)('%s %s', (language, key, args, text) => {
    expect(createTranslate(dictionaries[language])(key, ...args)).toBe(text);
  });

  // The texts added beside the table: the same keys in both languages, the same placeholders,
  // and none of them taking a key of the table or of another addition.
  it.each([
    ['controller', controllerTexts],
    ['progress', progressTexts],
    ['read-back', readBackTexts],
    ['spoken', spoken],
  ] as const)('the %s texts hold the same keys and placeholders in both languages', (_, texts) => {
    const placeholders = (text: string) => (text.match(/\{\d\}/g) ?? []).sort().join('');
    const keys = Object.keys(texts.en).sort();
    expect(Object.keys(texts.it).sort()).toEqual(keys);
    for (const key of keys) {
      const en = (texts.en as Record<string, string>)[key];
      const it = (texts.it as Record<string, string>)[key];
      expect(it.trim(), key).not.toBe('');
      expect(placeholders(it), key).toBe(placeholders(en));
    }
    const others = [dictionaries.en, controllerTexts.en, progressTexts.en, readBackTexts.en, spoken.en].filter((other) => other !== texts.en);
    for (const other of others) expect(keys.filter((key) => Object.hasOwn(other, key))).toEqual([]);
  });

  it.each([
    ['en', 'keloControllerSeveralAttached', [2, 'Kelo Lumo KV-000001'], '2 controllers are attached: resetting Kelo Lumo KV-000001 only.'],
    ['it', 'keloControllerSeveralAttached', [2, 'Kelo Lumo KV-000001'], 'Sono collegati 2 controller: il reset riguarda solo Kelo Lumo KV-000001.'],
    ['it', 'keloControllerSeveralAttachedDone', [3, 'Kelo Vanta KV-000002'], 'Dei 3 controller collegati, è stato reimpostato solo Kelo Vanta KV-000002.'],
    ['it', 'keloControllerSerialUnknown', [], 'numero di serie sconosciuto'],
  ] as const)('%s %s', (language, key, args, text) => {
    expect(createTranslate(controllerTexts[language])(key, ...args)).toBe(text);
  });

  it('keeps a placeholder that has no argument', () => {
    expect(createTranslate({ a: '{0} and {1}' })('a', 'x')).toBe('x and {1}');
  });

  it('the rights notice and the short notice carry the year placeholder in both languages', () => {
    for (const dictionary of Object.values(dictionaries)) {
      expect(dictionary.appShellCopyrightText).toContain('{0}');
      expect(dictionary.appShellDialogLicencesSubtitle).toContain('{0}');
      expect(dictionary.appShellDialogLicencesText.match(/<p>/g)).toHaveLength(3);
    }
    expect(dictionaries.it.appShellDialogLicencesSubtitle).toBe(dictionaries.en.appShellDialogLicencesSubtitle);
  });
});

describe('year text', () => {
  it.each([
    ['2024', new Date(2024, 0, 1), '2024'],
    ['the last day of 2024', new Date(2024, 11, 31, 23, 59), '2024'],
    ['a later year', new Date(2026, 5, 1), '2024 - 2026'],
    ['far later', new Date(2131, 0, 1), '2024 - 2131'],
    ['an earlier year', new Date(2019, 3, 2), '2024 - 2019'],
  ])('%s', (_, date, text) => {
    expect(yearText(date)).toBe(text);
  });

  it('writes a year below 1000 with four digits', () => {
    const date = new Date(2000, 0, 1);
    date.setFullYear(987);
    expect(yearText(date)).toBe('2024 - 0987');
  });
});
