import type { Bridge } from '../src/bridge';

/** One scripted answer: a value to resolve with, a failure to reject with, or a call left open. */
export type Answer = { ok: unknown } | { fail: unknown } | 'pending';

type Script = Record<string, Answer | Answer[] | ((args: object) => Answer)>;

interface OpenCall {
  cmd: string;
  args: object;
  resolve: (value: unknown) => void;
  reject: (reason: unknown) => void;
}

/**
 * A bridge that answers from a script: a list of answers is used in order and its last
 * answer repeats. Calls scripted as 'pending' stay open until the test settles them.
 */
export class ScriptedBridge implements Bridge {
  readonly calls: { cmd: string; args: object }[] = [];
  readonly open: OpenCall[] = [];
  private readonly listeners = new Map<string, Set<(payload: unknown) => void>>();
  private readonly used = new Map<string, number>();

  constructor(private script: Script = {}) {}

  set(cmd: string, answer: Script[string]): void {
    this.script[cmd] = answer;
    this.used.delete(cmd);
  }

  invoke(cmd: string, args: object = {}): Promise<unknown> {
    this.calls.push({ cmd, args });
    const answer = this.next(cmd, args);
    if (answer === 'pending') {
      return new Promise((resolve, reject) => this.open.push({ cmd, args, resolve, reject }));
    }
    return 'ok' in answer ? Promise.resolve(answer.ok) : Promise.reject(answer.fail);
  }

  listen(event: string, cb: (payload: unknown) => void): () => void {
    let set = this.listeners.get(event);
    if (!set) this.listeners.set(event, (set = new Set()));
    set.add(cb);
    return () => set.delete(cb);
  }

  emit(event: string, payload: unknown): void {
    for (const cb of [...(this.listeners.get(event) ?? [])]) cb(payload);
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  count(cmd: string): number {
    return this.calls.filter((call) => call.cmd === cmd).length;
  }

  /** Settles the oldest open call of a command. */
  settle(cmd: string, answer: { ok: unknown } | { fail: unknown }): void {
    const index = this.open.findIndex((call) => call.cmd === cmd);
    if (index < 0) throw new Error(`no open ${cmd} call`);
    const [call] = this.open.splice(index, 1);
    if ('ok' in answer) call.resolve(answer.ok);
    else call.reject(answer.fail);
  }

  private next(cmd: string, args: object): Answer {
    const entry = this.script[cmd];
    if (entry === undefined) return { fail: `Command ${cmd} not found` };
    if (typeof entry === 'function') return entry(args);
    if (!Array.isArray(entry)) return entry;
    const index = this.used.get(cmd) ?? 0;
    this.used.set(cmd, index + 1);
    return entry[Math.min(index, entry.length - 1)];
  }
}

export const PLACE = '1-4.2';
export const normalPort = { portName: 'COM7', isDfu: false, usbPath: PLACE };
export const bootPort = { portName: 'COM9', isDfu: true, usbPath: PLACE };
// The firmware tells type and serial; the boot loader neither.
export const info = (isDfu: boolean, serial = 'KV-000001') => ({
  deviceModel: 'Kelo',
  deviceType: isDfu ? 'Unknown' : 'Lumo',
  serial: isDfu ? '-' : serial,
  status: isDfu ? 'Unknown' : 'NotConfigured',
  version: null,
  updatedAt: null,
});
export const foundNormal = { ok: [info(false), normalPort] };
export const foundBoot = { ok: [info(true), bootPort] };
export const notFound = { fail: 'NotFound' };
