import { afterEach, describe, expect, it, vi } from 'vitest';
import { BridgeUnavailableError, createNativeBridge, nativeBridge, type HostWindow } from '../src/bridge';

afterEach(() => vi.restoreAllMocks());

function hostWith(channel: 'webkit' | 'webview2') {
  const sent: string[] = [];
  const postMessage = (text: string) => void sent.push(text);
  const win: HostWindow =
    channel === 'webkit' ? { webkit: { messageHandlers: { ipc: { postMessage } } } } : { chrome: { webview: { postMessage } } };
  const bridge = createNativeBridge(win, 1);
  return { win, bridge, sent, inbox: win.__kelo! };
}

describe('native bridge', () => {
  it('installs window.__kelo when the module loads', () => {
    expect(nativeBridge).toBeDefined();
    expect(typeof (globalThis as HostWindow).__kelo?.reply).toBe('function');
    expect(typeof (globalThis as HostWindow).__kelo?.event).toBe('function');
  });

  it.each(['webkit', 'webview2'] as const)('sends numbered calls through %s', (channel) => {
    const { bridge, sent } = hostWith(channel);
    void bridge.invoke('find_device');
    void bridge.invoke('enter_boot_mode', { port: { portName: 'COM3', isDfu: false } });
    expect(sent.map((text) => JSON.parse(text))).toEqual([
      { id: 1, cmd: 'find_device', args: {} },
      { id: 2, cmd: 'enter_boot_mode', args: { port: { portName: 'COM3', isDfu: false } } },
    ]);
  });

  it('numbers calls so that no id repeats on the next load of the page', async () => {
    const sent: string[] = [];
    const win: HostWindow = { webkit: { messageHandlers: { ipc: { postMessage: (t) => void sent.push(t) } } } };
    const idsOfOneLoad = () => {
      const bridge = createNativeBridge(win);
      for (let i = 0; i < 100; i++) void bridge.invoke('find_device');
      return sent.splice(0).map((text) => JSON.parse(text).id as number);
    };
    const loads = Array.from({ length: 20 }, idsOfOneLoad);
    const all = loads.flat();
    expect(new Set(all).size).toBe(all.length);
    for (const ids of loads) {
      expect(ids.every(Number.isSafeInteger)).toBe(true);
      expect(ids.every((id, i) => i === 0 || id === ids[i - 1]! + 1)).toBe(true);
    }
  });

  it('a late answer to the old load does not settle the new load\'s call', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const sent: string[] = [];
    const win: HostWindow = { webkit: { messageHandlers: { ipc: { postMessage: (t) => void sent.push(t) } } } };
    void createNativeBridge(win).invoke('install_program');
    const oldId = JSON.parse(sent[0]!).id as number;
    // The page reloads; its first call is still open when the old answer arrives.
    const newCall = createNativeBridge(win).invoke('find_device');
    let settled = false;
    newCall.then(
      () => (settled = true),
      () => (settled = true),
    );
    win.__kelo!.reply(oldId, false, 'UploadError');
    await Promise.resolve();
    expect(settled).toBe(false);
    expect(warn).toHaveBeenCalledWith(`reply for unknown call ${oldId} dropped`);
  });

  it('prefers the WebKitGTK channel when both exist', () => {
    const webkit: string[] = [];
    const webview2: string[] = [];
    const win: HostWindow = {
      webkit: { messageHandlers: { ipc: { postMessage: (t) => void webkit.push(t) } } },
      chrome: { webview: { postMessage: (t) => void webview2.push(t) } },
    };
    void createNativeBridge(win).invoke('get_language');
    expect([webkit.length, webview2.length]).toEqual([1, 0]);
  });

  it.each([
    { name: 'resolves with the value', ok: true, value: ['info', { portName: 'COM3', isDfu: true }] },
    { name: 'resolves with null', ok: true, value: null },
    { name: 'rejects with the error value', ok: false, value: 'NotFound' },
    { name: 'rejects with null', ok: false, value: null },
  ])('a reply $name', async ({ ok, value }) => {
    const { bridge, inbox } = hostWith('webkit');
    const call = bridge.invoke('find_device');
    inbox.reply(1, ok, value);
    if (ok) await expect(call).resolves.toEqual(value);
    else await expect(call).rejects.toEqual(value);
  });

  it('matches replies to calls by id, in any order, once each', async () => {
    const { bridge, inbox } = hostWith('webkit');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const first = bridge.invoke('has_kelo_drivers');
    const second = bridge.invoke('get_language');
    inbox.reply(2, true, 'it-IT');
    inbox.reply(1, true, false);
    inbox.reply(1, true, true);
    inbox.reply(99, true, null);
    await expect(first).resolves.toBe(false);
    await expect(second).resolves.toBe('it-IT');
    expect(warn).toHaveBeenCalledTimes(2);
  });

  it('rejects a call when there is no host channel', async () => {
    const bridge = createNativeBridge({});
    await expect(bridge.invoke('find_device')).rejects.toBeInstanceOf(BridgeUnavailableError);
  });

  it('rejects a call whose message cannot be posted', async () => {
    const failure = new Error('channel closed');
    const bridge = createNativeBridge({ chrome: { webview: { postMessage: () => { throw failure; } } } });
    await expect(bridge.invoke('install_setup')).rejects.toBe(failure);
  });

  it('hands an event to the listeners of that name present at that moment', () => {
    const { bridge, inbox } = hostWith('webkit');
    const seen: string[] = [];
    inbox.event('install-status', 'Unknown'); // nobody listens yet: gone
    const stopA = bridge.listen('install-status', (p) => seen.push(`a:${p}`));
    bridge.listen('install-status', (p) => seen.push(`b:${p}`));
    bridge.listen('other', (p) => seen.push(`other:${p}`));
    inbox.event('install-status', 'MemoryInitStart');
    stopA();
    inbox.event('install-status', 'MemoryInitSuccess');
    expect(seen).toEqual(['a:MemoryInitStart', 'b:MemoryInitStart', 'b:MemoryInitSuccess']);
  });

  it('keeps delivering when one listener throws', () => {
    const { bridge, inbox } = hostWith('webkit');
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const seen: unknown[] = [];
    bridge.listen('install-status', () => {
      throw new Error('broken listener');
    });
    bridge.listen('install-status', (p) => seen.push(p));
    inbox.event('install-status', 'InitComplete');
    expect(seen).toEqual(['InitComplete']);
  });

  it('lets the same function listen twice and leave once per registration', () => {
    const { bridge, inbox } = hostWith('webkit');
    const cb = vi.fn();
    const stop = bridge.listen('install-status', cb);
    bridge.listen('install-status', cb);
    stop();
    stop();
    inbox.event('install-status', 'Success');
    expect(cb).toHaveBeenCalledTimes(1);
  });
});
