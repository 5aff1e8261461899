import { FAILED_PROGRAM_STATUSES, type InstallStatus } from '../machine/device';
import type { FlashSetupStatus, WizardContext, WizardStateName } from '../machine/wizardMachine';
import type { TextKey } from '../i18n/en';

// What each screen shows, as pure functions of the machine's state and context.

export type StepStatus = 'Success' | 'Error' | 'Pending' | 'Progress';
export type LedStatus = 'ON' | 'OFF' | 'BLINK';
export interface LedState {
  led: 1 | 2 | 3 | 4;
  status: LedStatus;
}

export type ScreenName = 'welcome' | 'connect' | 'reset' | 'boot-mode-manual' | 'progress' | 'completion';

const screens: Record<WizardStateName, ScreenName> = {
  splash: 'welcome',
  'kelo-drivers-install': 'welcome',
  'connect-usb': 'connect',
  reset: 'reset',
  'boot-mode-manual': 'boot-mode-manual',
  'boot-mode': 'progress',
  'flash-firmware': 'progress',
  configuration: 'progress',
  completed: 'completion',
};

export const screenOf = (state: WizardStateName): ScreenName => screens[state];

const programSteps: Partial<Record<InstallStatus, [StepStatus, StepStatus]>> = {
  MemoryInitStart: ['Progress', 'Pending'],
  MemoryInitSuccess: ['Success', 'Pending'],
  MemoryInitError: ['Error', 'Pending'],
  FirmwareInstallStart: ['Success', 'Progress'],
  FirmwareInstallSuccess: ['Success', 'Success'],
  FirmwareInstallError: ['Success', 'Error'],
  InitComplete: ['Success', 'Success'],
  Error: ['Error', 'Error'],
};

/** Statuses of the three reset steps: preparing, memory, factory firmware. */
export function stepStatuses(setup: FlashSetupStatus, program: InstallStatus): [StepStatus, StepStatus, StepStatus] {
  if (setup === 'error') return ['Error', 'Pending', 'Pending'];
  if (setup !== 'success') return ['Progress', 'Pending', 'Pending'];
  const [memory, firmware] = programSteps[program] ?? ['Pending', 'Pending'];
  return ['Success', memory, firmware];
}

/** The four status LEDs of the drawing: only LED 1 follows the memory initialisation. */
export function ledStates(setup: FlashSetupStatus, program: InstallStatus): LedState[] {
  let first: LedStatus = 'OFF';
  if (setup === 'success') {
    if (program === 'MemoryInitStart' || program === 'MemoryInitError') first = 'BLINK';
    else if (program === 'MemoryInitSuccess') first = 'ON';
  }
  return [
    { led: 1, status: first },
    { led: 2, status: 'OFF' },
    { led: 3, status: 'OFF' },
    { led: 4, status: 'OFF' },
  ];
}

export type ActionBarContent =
  | { kind: 'button'; label: TextKey; icon: 'arrow-right' | 'retry'; event: 'NEXT' | 'RETRY' }
  | { kind: 'spinner' }
  | { kind: 'empty' };

const waitingStates: WizardStateName[] = ['connect-usb', 'reset', 'boot-mode', 'boot-mode-manual', 'flash-firmware', 'kelo-drivers-install'];

export function retryOffered(state: WizardStateName, context: WizardContext): boolean {
  if (state !== 'configuration') return false;
  return context.flashSetupStatus === 'error' || FAILED_PROGRAM_STATUSES.includes(context.flashProgramStatus);
}

/** The one element of the action bar, by the first rule that holds. */
export function actionBar(state: WizardStateName, context: WizardContext): ActionBarContent {
  if (state === 'splash' && context.drivers === false) {
    return { kind: 'button', label: 'splashActionInstallDrivers', icon: 'arrow-right', event: 'NEXT' };
  }
  if (state === 'splash' && context.drivers === true) {
    return { kind: 'button', label: 'splashActionStart', icon: 'arrow-right', event: 'NEXT' };
  }
  const retry = retryOffered(state, context);
  const done = state === 'configuration' && context.flashProgramStatus === 'InitComplete';
  if (waitingStates.includes(state) || state === 'splash' || (state === 'configuration' && !retry && !done)) {
    return { kind: 'spinner' };
  }
  if (retry) return { kind: 'button', label: 'globalRetry', icon: 'retry', event: 'RETRY' };
  return { kind: 'empty' };
}

/** The welcome screen tells about the drivers once they are known to be missing. */
export function splashSubtitleKey(state: WizardStateName, drivers: boolean | null): TextKey {
  const missing = state === 'kelo-drivers-install' || (state === 'splash' && drivers === false);
  return missing ? 'splashSubtitleDrivers' : 'splashSubtitle';
}
