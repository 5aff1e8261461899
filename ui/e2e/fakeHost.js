// Installed into the page before its own script: plays the native host behind the WebKitGTK
// message handler. Each command answers from a list (the last entry repeats); an entry
// "hold" leaves the call open until the test settles it.
(() => {
  const host = {
    answers: {},
    calls: [],
    held: [],
    delayMs: 15,
    answer(id, ok, value) {
      setTimeout(() => window.__kelo.reply(id, ok, value), host.delayMs);
    },
    settle(cmd, ok, value) {
      const index = host.held.findIndex((call) => call.cmd === cmd);
      if (index < 0) throw new Error(`no held ${cmd} call`);
      const [call] = host.held.splice(index, 1);
      host.answer(call.id, ok, value);
    },
    emit(name, payload) {
      window.__kelo.event(name, payload);
    },
  };
  window.__fakeHost = host;
  window.webkit = {
    messageHandlers: {
      ipc: {
        postMessage(text) {
          const { id, cmd, args } = JSON.parse(text);
          host.calls.push({ cmd, args, at: performance.now() });
          const list = host.answers[cmd];
          const entry = Array.isArray(list) ? (list.length > 1 ? list.shift() : list[0]) : undefined;
          if (entry === undefined) return host.answer(id, false, `Command ${cmd} not found`);
          if (entry === 'hold') return void host.held.push({ id, cmd });
          host.answer(id, 'ok' in entry, 'ok' in entry ? entry.ok : entry.fail);
        },
      },
    },
  };
})();
