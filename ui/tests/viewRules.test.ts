import { describe, expect, it } from 'vitest';
import { INSTALL_STATUSES, type InstallStatus } from '../src/machine/device';
import { initialContext, type FlashSetupStatus, type WizardContext, type WizardStateName } from '../src/machine/wizardMachine';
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
