import { fromPromise, type AnyActorRef } from 'xstate';
import type { Bridge } from '../bridge';
import { asDevicePort, asFoundDevice, asFoundDevices, isInstallStatus, type DevicePort, type FoundDevice } from './device';
import { atPlace, findDeviceInMode, findPoll, stopIfAborted } from './findPoll';

// The asynchronous tasks the wizard's states start on entry. Each one reports once:
// done with its output or error with the failure.

async function driverAnswer(bridge: Bridge, cmd: string): Promise<boolean> {
  try {
    return (await bridge.invoke(cmd)) === true;
  } catch (error) {
    console.error(`${cmd} failed`, error);
    throw error;
  }
}

export class BootModeAnswerError extends Error {
  constructor(answer: unknown) {
    super(`enter_boot_mode answered something that is not a port: ${JSON.stringify(answer)}`);
    this.name = 'BootModeAnswerError';
  }
}

/** The controller found first, and how many controllers were attached then (at least that one). */
export interface Sighting {
  found: FoundDevice;
  attached: number;
}

/** The place of the controller the wizard resets; null while it is unknown (every command then takes the first one). */
export interface PlaceInput {
  usbPath: string | null;
}

async function countAttached(bridge: Bridge): Promise<number> {
  try {
    const list = asFoundDevices(await bridge.invoke('list_devices'));
    if (list) return Math.max(1, list.length);
    console.warn('list_devices answered something that is not a list; counting one controller');
  } catch (error) {
    console.warn('list_devices failed; counting one controller', error);
  }
  return 1;
}

/**
 * The controller at the port's place once it restarted (the user pressed its reset button), in
 * whichever mode it came back. A host that cannot wait for it (an older one) leaves the page to
 * poll until the controller answers in normal mode.
 */
async function waitForRestart(bridge: Bridge, signal: AbortSignal, port: DevicePort | null, usbPath: string | null) {
  if (port !== null) {
    let answer: unknown;
    try {
      answer = await bridge.invoke('wait_for_restart', { port });
    } catch (error) {
      stopIfAborted(signal);
      console.warn('wait_for_restart failed; waiting for the controller in normal mode', error);
      return findDeviceInMode(bridge, signal, false, usbPath);
    }
    stopIfAborted(signal);
    const found = asFoundDevice(answer);
    if (found) return found;
    console.warn('wait_for_restart answered something that is not a controller; waiting for normal mode', answer);
  }
  return findDeviceInMode(bridge, signal, false, usbPath);
}

export function createTasks(bridge: Bridge) {
  return {
    hasKeloDrivers: fromPromise<boolean>(() => driverAnswer(bridge, 'has_kelo_drivers')),

    installKeloDrivers: fromPromise<boolean>(() => driverAnswer(bridge, 'install_kelo_drivers')),

    // The first controller found is the one the wizard resets; the others are only counted.
    findDevice: fromPromise<Sighting>(async ({ signal }) => {
      const found = await findPoll(bridge, signal);
      const attached = await countAttached(bridge);
      stopIfAborted(signal);
      return { found, attached };
    }),

    waitForRestart: fromPromise<FoundDevice, PlaceInput & { port: DevicePort | null }>(({ input, signal }) =>
      waitForRestart(bridge, signal, input.port, input.usbPath),
    ),

    findDeviceInBootMode: fromPromise<FoundDevice, PlaceInput>(({ input, signal }) =>
      findDeviceInMode(bridge, signal, true, input.usbPath),
    ),

    enterBootMode: fromPromise<FoundDevice, PlaceInput>(async ({ input, signal }) => {
      const [info, port] = await findPoll(bridge, signal, input.usbPath);
      const answer = await bridge.invoke('enter_boot_mode', { port });
      const bootPort = asDevicePort(answer);
      if (!bootPort) throw new BootModeAnswerError(answer);
      return [info, bootPort];
    }),

    flashSetup: fromPromise<void, PlaceInput>(async ({ input }) => {
      await bridge.invoke('install_setup', atPlace(input.usbPath));
    }),

    // Progress arrives as "install-status" events while install_program runs; the
    // subscription is in place before the command starts and ends with the task.
    flashProgram: fromPromise<void, PlaceInput & { parent: AnyActorRef }>(async ({ input, signal }) => {
      const stopListening = bridge.listen('install-status', (payload) => {
        if (signal.aborted) return;
        if (isInstallStatus(payload)) input.parent.send({ type: 'UPDATE', command: payload });
        else console.warn('install-status event with an unknown value ignored', payload);
      });
      signal.addEventListener('abort', stopListening, { once: true });
      try {
        await bridge.invoke('install_program', atPlace(input.usbPath));
      } finally {
        stopListening();
      }
    }),
  };
}
