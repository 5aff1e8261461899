import { describe, expect, it } from 'vitest';
import { INSTALL_STATUSES, type InstallStatus } from '../src/machine/device';
import { initialContext, type FlashSetupStatus, type WizardContext, type WizardStateName } from '../src/machine/wizardMachine';
import { controllerTexts } from '../src/i18n/controllerTexts';
import { createTranslate } from '../src/i18n/translate';
import type { DeviceInfo } from '../src/machine/device';
import { controllerLabels, severalAttachedNotice } from '../src/view/controllerName';
import { actionBar, ledStates, splashSubtitleKey, stepStatuses } from '../src/view/rules';

describe('step statuses', () => {
  it.each<[FlashSetupStatus, InstallStatus, string]>([
    ['error', 'Unknown', 'Error Pending Pending'],
    ['error', 'InitComplete', 'Error Pending Pending'],
    ['error', 'MemoryInitStart', 'Error Pending Pending'],
    ['idle', 'Unknown', 'Progress Pending Pending'],
    ['loading', 'Unknown', 'Progress Pending Pending'],
    ['loading', 'MemoryInitSuccess', 'Progress Pending Pending'],
    ['success', 'MemoryInitStart', 'Success Progress Pending'],
    ['success', 'MemoryInitSuccess', 'Success Success Pending'],
    ['success', 'MemoryInitError', 'Success Error Pending'],
    ['success', 'FirmwareInstallStart', 'Success Success Progress'],
    ['success', 'FirmwareInstallSuccess', 'Success Success Success'],
    ['success', 'FirmwareInstallError', 'Success Success Error'],
    ['success', 'InitComplete', 'Success Success Success'],
    ['success', 'Error', 'Success Error Error'],
    ['success', 'Unknown', 'Success Pending Pending'],
    ['success', 'Success', 'Success Pending Pending'],
    ['success', 'CryptochipInitStart', 'Success Pending Pending'],
    ['success', 'CryptochipInitSuccess', 'Success Pending Pending'],
    ['success', 'CryptochipInitError', 'Success Pending Pending'],
  ])('setup %s, program %s: %s', (setup, program, expected) => {
    expect(stepStatuses(setup, program).join(' ')).toBe(expected);
  });
});

describe('LED states', () => {
  const lit: Partial<Record<InstallStatus, string>> = {
    MemoryInitStart: 'BLINK',
    MemoryInitError: 'BLINK',
    MemoryInitSuccess: 'ON',
  };
  const cases = INSTALL_STATUSES.flatMap((program) =>
    (['idle', 'loading', 'success', 'error'] as FlashSetupStatus[]).map(
      (setup) => [setup, program, setup === 'success' ? (lit[program] ?? 'OFF') : 'OFF'] as const,
    ),
  );

  it.each(cases)('setup %s, program %s: LED 1 %s, the others off', (setup, program, first) => {
    expect(ledStates(setup, program)).toEqual([
      { led: 1, status: first },
      { led: 2, status: 'OFF' },
      { led: 3, status: 'OFF' },
      { led: 4, status: 'OFF' },
    ]);
  });
});

describe('action bar', () => {
  const ctx = (patch: Partial<WizardContext>): WizardContext => ({ ...initialContext, ...patch });
  it.each<[WizardStateName, Partial<WizardContext>, string]>([
    ['splash', { drivers: null }, 'spinner'],
    ['splash', { drivers: false }, 'splashActionInstallDrivers NEXT arrow-right'],
    ['splash', { drivers: true }, 'splashActionStart NEXT arrow-right'],
    ['kelo-drivers-install', { drivers: false }, 'spinner'],
    ['kelo-drivers-install', { drivers: true }, 'spinner'],
    ['connect-usb', {}, 'spinner'],
    ['reset', {}, 'spinner'],
    ['boot-mode', {}, 'spinner'],
    ['boot-mode-manual', { flashSetupStatus: 'error' }, 'spinner'],
    ['flash-firmware', { flashSetupStatus: 'loading' }, 'spinner'],
    ['configuration', { flashSetupStatus: 'success' }, 'spinner'],
    ['configuration', { flashSetupStatus: 'success', flashProgramStatus: 'CryptochipInitError' }, 'spinner'],
    ['configuration', { flashSetupStatus: 'success', flashProgramStatus: 'MemoryInitStart' }, 'spinner'],
    ['configuration', { flashSetupStatus: 'error' }, 'globalRetry RETRY retry'],
    ['configuration', { flashSetupStatus: 'error', flashProgramStatus: 'InitComplete' }, 'globalRetry RETRY retry'],
    ['configuration', { flashSetupStatus: 'success', flashProgramStatus: 'MemoryInitError' }, 'globalRetry RETRY retry'],
    ['configuration', { flashSetupStatus: 'success', flashProgramStatus: 'FirmwareInstallError' }, 'globalRetry RETRY retry'],
    ['configuration', { flashSetupStatus: 'success', flashProgramStatus: 'Error' }, 'globalRetry RETRY retry'],
    ['configuration', { flashSetupStatus: 'success', flashProgramStatus: 'InitComplete' }, 'empty'],
    ['completed', { flashSetupStatus: 'success', flashProgramStatus: 'InitComplete' }, 'empty'],
    ['completed', { flashSetupStatus: 'error', flashProgramStatus: 'FirmwareInstallError' }, 'empty'],
  ])('%s with %o: %s', (state, patch, expected) => {
    const bar = actionBar(state, ctx(patch));
    const shown = bar.kind === 'button' ? `${bar.label} ${bar.event} ${bar.icon}` : bar.kind;
    expect(shown).toBe(expected);
  });
});

describe('welcome subtitle', () => {
  it.each<[WizardStateName, boolean | null, string]>([
    ['splash', null, 'splashSubtitle'],
    ['splash', true, 'splashSubtitle'],
    ['splash', false, 'splashSubtitleDrivers'],
    ['kelo-drivers-install', false, 'splashSubtitleDrivers'],
    ['kelo-drivers-install', null, 'splashSubtitleDrivers'],
  ])('%s with drivers %s: %s', (state, drivers, key) => {
    expect(splashSubtitleKey(state, drivers)).toBe(key);
  });
});

describe('naming the controller', () => {
  const t = createTranslate(controllerTexts.en);
  const described = (deviceType: string, serial: string): DeviceInfo => ({ deviceModel: 'Kelo', deviceType, serial, status: 'NotConfigured' });

  it.each<[string, DeviceInfo | null, string | null, string, string]>([
    ['model, type and serial', described('Lumo', 'KV-000001'), '1-4.2', 'Kelo Lumo · KV-000001', 'Kelo Lumo KV-000001'],
    ['another type', described('Ostrix', 'KV-000123'), null, 'Kelo Ostrix · KV-000123', 'Kelo Ostrix KV-000123'],
    ['no serial: by its place', described('Lumo', '-'), '1-4.2', 'Kelo Lumo · USB 1-4.2', 'Kelo Lumo (USB 1-4.2)'],
    ['its boot loader: no type either', described('Unknown', '-'), '2-1', 'Kelo · USB 2-1', 'Kelo (USB 2-1)'],
    ['neither serial nor place', described('Vanta', ''), null, 'Kelo Vanta · serial number unknown', 'Kelo Vanta'],
    ['no description', null, '1-1', 'KELO Vostrel · USB 1-1', 'KELO Vostrel (USB 1-1)'],
  ])('%s', (_, info, usbPath, caption, inSentence) => {
    expect(controllerLabels({ info, usbPath }, t)).toEqual({ caption, inSentence });
  });

  const lumo = described('Lumo', 'KV-000001');
  it.each<[string, string | null, number, boolean, string | null]>([
    ['alone', '1-4.2', 1, false, null],
    ['not counted', '1-4.2', 0, false, null],
    ['alone, done', '1-4.2', 1, true, null],
    ['with another', '1-4.2', 2, false, '2 controllers are attached: resetting |Kelo Lumo KV-000001| only.'],
    ['with two others, done', '1-4.2', 3, true, 'Of the 3 controllers attached, only |Kelo Lumo KV-000001| was reset.'],
    ['with another, no place known', null, 2, false, '2 controllers are attached: keep only |Kelo Lumo KV-000001| plugged in.'],
    ['with another, no place known, done', null, 2, true, null],
  ])('several attached: %s', (_, usbPath, attached, done, notice) => {
    expect(severalAttachedNotice({ info: lumo, usbPath }, attached, done, t)?.join('|') ?? null).toBe(notice);
  });
});
