// The page's only way to the native host: named commands with one answer each, and
// named events pushed by the host. The host answers by evaluating
// window.__kelo.reply(id, ok, value) and pushes events with window.__kelo.event(name, payload).

export interface Bridge {
  invoke(cmd: string, args?: object): Promise<unknown>;
  listen(event: string, cb: (payload: unknown) => void): () => void;
}

export interface HostInbox {
  reply(id: number, ok: boolean, value: unknown): void;
  event(name: string, payload: unknown): void;
}

interface PostTarget {
  postMessage(text: string): void;
}

export interface HostWindow {
  webkit?: { messageHandlers?: { ipc?: PostTarget } };
  chrome?: { webview?: PostTarget };
  __kelo?: HostInbox;
}

/** Rejection value of a call the page could not hand to the host. */
export class BridgeUnavailableError extends Error {
  constructor(cmd: string) {
    super(`no native message channel to send command ${cmd}`);
    this.name = 'BridgeUnavailableError';
  }
}

// WebKitGTK exposes a script message handler; WebView2 exposes chrome.webview.
function channelOf(win: HostWindow): PostTarget | undefined {
  return win.webkit?.messageHandlers?.ipc ?? win.chrome?.webview;
}

type Pending = { resolve: (value: unknown) => void; reject: (reason: unknown) => void };

/**
 * The first call id of one load of the page: a random safe integer below 2^52. The host's
 * answers outlive a reload, so ids must not repeat from one load to the next, or a late answer
 * to the old page's call would settle the new page's call with the same id. Two loads' runs of
 * ids meet only if their random starts lie closer than the number of calls made.
 */
export function loadUniqueFirstId(): number {
  const [high, low] = crypto.getRandomValues(new Uint32Array(2));
  return (high! & 0xfffff) * 2 ** 32 + low! + 1;
}

export function createNativeBridge(win: HostWindow, firstId: number = loadUniqueFirstId()): Bridge {
  let nextId = firstId;
  const pending = new Map<number, Pending>();
  const listeners = new Map<string, Set<(payload: unknown) => void>>();

  win.__kelo = {
    reply(id, ok, value) {
      const call = pending.get(id);
      if (!call) {
        console.warn(`reply for unknown call ${id} dropped`);
        return;
      }
      pending.delete(id);
      if (ok) call.resolve(value);
      else call.reject(value);
    },
    event(name, payload) {
      // Only the listeners present now get the event; there is no queue.
      const current = [...(listeners.get(name) ?? [])];
      for (const cb of current) {
        try {
          cb(payload);
        } catch (error) {
          console.error(`listener of ${name} failed`, error);
        }
      }
    },
  };

  return {
    invoke(cmd, args = {}) {
      const channel = channelOf(win);
      if (!channel) return Promise.reject(new BridgeUnavailableError(cmd));
      const id = nextId++;
      const text = JSON.stringify({ id, cmd, args });
      return new Promise((resolve, reject) => {
        pending.set(id, { resolve, reject });
        try {
          channel.postMessage(text);
        } catch (error) {
          pending.delete(id);
          reject(error);
        }
      });
    },
    listen(event, cb) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      // A wrapper per registration, so the same function may listen twice and leave once per call.
      const entry = (payload: unknown) => cb(payload);
      set.add(entry);
      return () => {
        set.delete(entry);
      };
    },
  };
}

/** The page's bridge to the host it runs in; installs window.__kelo as soon as this module loads. */
export const nativeBridge: Bridge = createNativeBridge(globalThis as HostWindow);
