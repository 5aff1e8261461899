import { fromPromise, type AnyActorRef } from 'xstate';
import type { Bridge } from '../bridge';
import { asDevicePort, isInstallStatus, type FoundDevice } from './device';
import { findDeviceInMode, findPoll } from './findPoll';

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

export function createTasks(bridge: Bridge) {
  return {
    hasKeloDrivers: fromPromise<boolean>(() => driverAnswer(bridge, 'has_kelo_drivers')),

    installKeloDrivers: fromPromise<boolean>(() => driverAnswer(bridge, 'install_kelo_drivers')),

    findDevice: fromPromise<FoundDevice>(({ signal }) => findPoll(bridge, signal)),

    findDeviceInNormalMode: fromPromise<FoundDevice>(({ signal }) => findDeviceInMode(bridge, signal, false)),

    findDeviceInBootMode: fromPromise<FoundDevice>(({ signal }) => findDeviceInMode(bridge, signal, true)),

    enterBootMode: fromPromise<FoundDevice>(async ({ signal }) => {
      const [info, port] = await findPoll(bridge, signal);
      const answer = await bridge.invoke('enter_boot_mode', { port });
      const bootPort = asDevicePort(answer);
      if (!bootPort) throw new BootModeAnswerError(answer);
      return [info, bootPort];
    }),

    flashSetup: fromPromise<void>(async () => {
      await bridge.invoke('install_setup');
    }),

    // Progress arrives as "install-status" events while install_program runs; the
    // subscription is in place before the command starts and ends with the task.
    flashProgram: fromPromise<void, { parent: AnyActorRef }>(async ({ input, signal }) => {
      const stopListening = bridge.listen('install-status', (payload) => {
        if (signal.aborted) return;
        if (isInstallStatus(payload)) input.parent.send({ type: 'UPDATE', command: payload });
        else console.warn('install-status event with an unknown value ignored', payload);
      });
      signal.addEventListener('abort', stopListening, { once: true });
      try {
        await bridge.invoke('install_program');
      } finally {
        stopListening();
      }
    }),
  };
}
