import { assign, not, raise, setup } from 'xstate';
import type { Bridge } from '../bridge';
import { FAILED_PROGRAM_STATUSES, knownSerial, type DeviceInfo, type DevicePort, type FoundDevice, type InstallStatus } from './device';
import { createTasks, type Sighting } from './tasks';

export type FlashSetupStatus = 'idle' | 'loading' | 'success' | 'error';

/** The controller the wizard resets: the one found first, told apart from others by its place on the bus. */
export interface Controller {
  info: DeviceInfo | null;
  usbPath: string | null;
}

export interface WizardContext {
  drivers: boolean | null;
  port: DevicePort | null;
  flashSetupStatus: FlashSetupStatus;
  flashProgramStatus: InstallStatus;
  /** Set once, when "connect-usb" finds it; null before. */
  controller: Controller | null;
  /** How many controllers were attached when it was found; 0 before. */
  attached: number;
}

export type WizardEvent = { type: 'NEXT' } | { type: 'RETRY' } | { type: 'UPDATE'; command: InstallStatus };

export const WIZARD_STATES = [
  'splash',
  'kelo-drivers-install',
  'connect-usb',
  'reset',
  'boot-mode',
  'boot-mode-manual',
  'flash-firmware',
  'configuration',
  'completed',
] as const;

export type WizardStateName = (typeof WIZARD_STATES)[number];

export const initialContext: WizardContext = {
  drivers: null,
  port: null,
  flashSetupStatus: 'idle',
  flashProgramStatus: 'Unknown',
  controller: null,
  attached: 0,
};

// Every command after the first find goes to the controller's place (when it is known).
const place = ({ context }: { context: WizardContext }) => ({ usbPath: context.controller?.usbPath ?? null });

export function createWizardMachine(bridge: Bridge) {
  return setup({
    types: {} as { context: WizardContext; events: WizardEvent },
    actors: createTasks(bridge),
    actions: {
      setDrivers: assign({ drivers: (_, output: boolean) => output }),
      setDriversError: assign({ drivers: false }),
      setPort: assign({ port: (_, found: FoundDevice) => found[1] }),
      resetPort: assign({ port: null }),
      setController: assign((_, { found: [info, port], attached }: Sighting) => ({
        controller: { info, usbPath: port.usbPath },
        attached,
      })),
      // The boot loader tells neither type nor serial: a later answer of the firmware, from
      // the same place, describes the same controller better.
      describeController: assign({
        controller: ({ context: { controller } }, [info, port]: FoundDevice) =>
          controller && port.usbPath === controller.usbPath && knownSerial(info) !== null ? { ...controller, info } : controller,
      }),
      flashSetupLoading: assign({ flashSetupStatus: 'loading' as const }),
      flashSetupSuccess: assign({ flashSetupStatus: 'success' as const }),
      flashSetupError: assign({ flashSetupStatus: 'error' as const }),
      flashProgramError: assign({ flashProgramStatus: 'Error' as const }),
      resetFlashProgramStatus: assign({ flashProgramStatus: 'Unknown' as const }),
      updateFlashProgramStatus: assign({ flashProgramStatus: (_, command: InstallStatus) => command }),
      // A raised event is handled before any other and sees the context just assigned.
      next: raise({ type: 'NEXT' }),
    },
    guards: {
      hasDrivers: ({ context }) => context.drivers === true,
      isInBootMode: ({ context }) => context.port !== null && context.port.isDfu === true,
      // The controller reported a failure (the program image not starting, say) even if the
      // command then ended without an error: the reset is not done.
      programFailed: ({ context }) => FAILED_PROGRAM_STATUSES.includes(context.flashProgramStatus),
    },
  }).createMachine({
    id: 'state-machine',
    initial: 'splash',
    context: initialContext,
    states: {
      splash: {
        invoke: {
          src: 'hasKeloDrivers',
          onDone: { actions: [{ type: 'setDrivers', params: ({ event }) => event.output }] },
          onError: { actions: ['setDriversError'] },
        },
        on: {
          NEXT: [{ target: 'connect-usb', guard: 'hasDrivers' }, { target: 'kelo-drivers-install' }],
        },
      },
      'kelo-drivers-install': {
        invoke: {
          src: 'installKeloDrivers',
          onDone: { actions: [{ type: 'setDrivers', params: ({ event }) => event.output }, 'next'] },
          onError: { actions: ['setDriversError', 'next'] },
        },
        on: {
          NEXT: [{ target: 'connect-usb', guard: 'hasDrivers' }, { target: 'splash' }],
        },
      },
      'connect-usb': {
        invoke: {
          src: 'findDevice',
          onDone: {
            actions: [
              { type: 'setPort', params: ({ event }) => event.output.found },
              { type: 'setController', params: ({ event }) => event.output },
              'next',
            ],
          },
        },
        on: {
          NEXT: [{ target: 'reset', guard: 'isInBootMode' }, { target: 'boot-mode' }],
        },
      },
      // The controller was found in its boot loader; one press of its reset button restarts it.
      // Back in normal mode, it is switched into the boot loader as usual; back in the boot
      // loader again, it has no program to start and takes the setup image at once.
      reset: {
        invoke: {
          src: 'waitForRestart',
          input: ({ context }) => ({ ...place({ context }), port: context.port }),
          onDone: {
            actions: [
              { type: 'setPort', params: ({ event }) => event.output },
              { type: 'describeController', params: ({ event }) => event.output },
              'next',
            ],
          },
        },
        on: {
          NEXT: [{ target: 'flash-firmware', guard: 'isInBootMode' }, { target: 'boot-mode' }],
        },
      },
      'boot-mode': {
        invoke: {
          src: 'enterBootMode',
          input: place,
          onDone: {
            actions: [
              { type: 'setPort', params: ({ event }) => event.output },
              { type: 'describeController', params: ({ event }) => event.output },
              'next',
            ],
          },
          onError: { actions: ['resetPort', 'next'] },
        },
        on: {
          NEXT: [{ target: 'flash-firmware', guard: 'isInBootMode' }, { target: 'boot-mode-manual' }],
        },
      },
      'boot-mode-manual': {
        entry: ['resetFlashProgramStatus'],
        invoke: {
          src: 'findDeviceInBootMode',
          input: place,
          onDone: { actions: [{ type: 'setPort', params: ({ event }) => event.output }, 'next'] },
        },
        on: { NEXT: { target: 'flash-firmware', guard: 'isInBootMode' } },
      },
      'flash-firmware': {
        entry: ['flashSetupLoading'],
        invoke: {
          src: 'flashSetup',
          input: place,
          onDone: { actions: ['flashSetupSuccess', 'next'] },
          onError: { actions: ['flashSetupError', 'next'] },
        },
        on: { NEXT: { target: 'configuration' } },
      },
      configuration: {
        invoke: {
          src: 'flashProgram',
          input: ({ context, self }) => ({ ...place({ context }), parent: self }),
          onDone: { actions: ['next'] },
          onError: { actions: ['flashProgramError'] },
        },
        on: {
          // After a reported failure the wizard stays here, with Try again.
          NEXT: { target: 'completed', guard: not('programFailed') },
          UPDATE: { actions: [{ type: 'updateFlashProgramStatus', params: ({ event }) => event.command }] },
          RETRY: { target: 'boot-mode-manual' },
        },
      },
      completed: { type: 'final' },
    },
  });
}

export type WizardMachine = ReturnType<typeof createWizardMachine>;
