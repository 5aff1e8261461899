// The placeholder page's side of the bridge: enough to show that the host
// answers. It logs the answer of get_language and then a state line like
// the wizard's first one.
const pending = new Map();
let nextId = 1;

window.__kelo = {
  reply(id, ok, value) {
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    (ok ? call.resolve : call.reject)(value);
  },
  event(name, payload) {
    console.log("event " + name + " " + JSON.stringify(payload));
  },
};

function invoke(cmd, args = {}) {
  const id = nextId++;
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject });
    const channel = window.webkit?.messageHandlers?.ipc ?? window.chrome?.webview;
    channel.postMessage(JSON.stringify({ id, cmd, args }));
  });
}

invoke("get_language").then(
  (language) => {
    console.log("get_language answered: " + JSON.stringify(language));
    document.getElementById("language").textContent = "Language: " + language;
  },
  (error) => console.log("get_language failed: " + JSON.stringify(error)),
).finally(() => console.log("********** STATE placeholder"));
