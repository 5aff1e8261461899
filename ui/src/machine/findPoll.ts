import type { Bridge } from '../bridge';
import { asFoundDevice, type FoundDevice } from './device';

export const FIND_POLL_INTERVAL_MS = 250;

/** Thrown into a task whose state was left; nobody waits for it any more. */
export class TaskStopped extends Error {
  constructor() {
    super('task stopped');
    this.name = 'TaskStopped';
  }
}

export function stopIfAborted(signal: AbortSignal): void {
  if (signal.aborted) throw new TaskStopped();
}

function pause(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    const onAbort = () => {
      clearTimeout(timer);
      reject(new TaskStopped());
    };
    const timer = setTimeout(() => {
      signal.removeEventListener('abort', onAbort);
      resolve();
    }, ms);
    signal.addEventListener('abort', onAbort, { once: true });
  });
}

/** The arguments that keep a command to the controller at one place; none when the place is unknown. */
export const atPlace = (usbPath: string | null): { usbPath: string } | undefined =>
  usbPath === null ? undefined : { usbPath };

/**
 * Asks for a controller until one answers, pausing after every empty or failed answer: the one
 * at `usbPath` when that is known, else the first one listed. It has no limit of its own: it
 * ends with a controller or when its state is left.
 */
export async function findPoll(bridge: Bridge, signal: AbortSignal, usbPath: string | null = null): Promise<FoundDevice> {
  for (;;) {
    stopIfAborted(signal);
    let answer: unknown = null;
    try {
      answer = await bridge.invoke('find_device', atPlace(usbPath));
    } catch {
      // "NotFound" and every other failure just mean: nothing yet.
    }
    stopIfAborted(signal);
    const found = asFoundDevice(answer);
    if (found) return found;
    await pause(FIND_POLL_INTERVAL_MS, signal);
  }
}

/**
 * Polls until the controller answers in the wanted mode. A wrong mode is asked again after the
 * same pause as an empty answer: the user may take minutes to press the button, and asking
 * as fast as the host answers would keep a core busy all that time.
 */
export async function findDeviceInMode(
  bridge: Bridge,
  signal: AbortSignal,
  isDfu: boolean,
  usbPath: string | null = null,
): Promise<FoundDevice> {
  for (;;) {
    const found = await findPoll(bridge, signal, usbPath);
    if (found[1].isDfu === isDfu) return found;
    await pause(FIND_POLL_INTERVAL_MS, signal);
  }
}
