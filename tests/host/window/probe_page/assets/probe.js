// Probes the window host from inside its webview: the bridge, the origin
// rule, the navigation lock and the content-security policy. Each check
// logs "PROBE <name> pass|FAIL <detail>"; the last line is "PROBE done".
const answers = new Map();
const waiting = new Map();
window.__kelo = {
  reply(id, ok, value) {
    answers.set(id, { ok, value });
    waiting.get(id)?.();
  },
  event() {},
};

const post = (text, target = window) => target.webkit.messageHandlers.ipc.postMessage(text);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function answerOf(id, timeoutMs = 5000) {
  if (answers.has(id)) return Promise.resolve(answers.get(id));
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(undefined), timeoutMs);
    waiting.set(id, () => {
      clearTimeout(timer);
      resolve(answers.get(id));
    });
  });
}

function report(name, ok, detail = "") {
  console.log(`PROBE ${name} ${ok ? "pass" : "FAIL"} ${detail}`.trimEnd());
}

async function probe() {
  post(JSON.stringify({ id: 1, cmd: "get_language", args: {} }));
  const language = await answerOf(1);
  report("get-language", language?.ok === true && language.value === "it-IT", JSON.stringify(language));

  post(JSON.stringify({ id: 2, cmd: "find_devices", args: {} }));
  const unknown = await answerOf(2);
  report("unknown-command", unknown?.ok === false && unknown.value === "Command find_devices not found",
    JSON.stringify(unknown));

  post(JSON.stringify({ id: 3, cmd: 42, args: {} }));
  const malformed = await answerOf(3);
  report("malformed-call", malformed?.ok === false && /cmd/.test(malformed.value), JSON.stringify(malformed));

  // Without an id nobody can be answered; the next call still works.
  post(JSON.stringify({ cmd: "get_language", args: {} }));
  post(JSON.stringify({ id: 4, cmd: "get_language", args: {} }));
  report("call-without-id", (await answerOf(4))?.ok === true);

  // An answer whose delivery throws on the page is reported; later answers still arrive.
  const reply = window.__kelo.reply;
  window.__kelo.reply = (id, ok, value) => {
    if (id === 6) throw new Error("probe reply failed");
    reply(id, ok, value);
  };
  post(JSON.stringify({ id: 6, cmd: "get_language", args: {} }));
  post(JSON.stringify({ id: 7, cmd: "get_language", args: {} }));
  report("throwing-reply", (await answerOf(7))?.ok === true);
  window.__kelo.reply = reply;

  // A call larger than the host takes is refused before it leaves the web
  // process; the next call still works. A console line that long is cut.
  post(JSON.stringify({ id: 8, cmd: "get_language", args: { pad: "x".repeat(200000) } }));
  post(JSON.stringify({ id: 9, cmd: "get_language", args: {} }));
  const next = await answerOf(9);
  report("oversized-call-refused", (await answerOf(8, 500)) === undefined && next?.ok === true,
    JSON.stringify(next));
  console.log("PROBE-LONG-LINE " + "y".repeat(200000));

  // A frame inside the page may not call commands.
  const frame = document.createElement("iframe");
  document.body.append(frame);
  const frameBridge = frame.contentWindow.webkit?.messageHandlers?.ipc;
  if (frameBridge) frameBridge.postMessage(JSON.stringify({ id: 5, cmd: "get_language", args: {} }));
  report("frame-call-ignored", (await answerOf(5, 1000)) === undefined, frameBridge ? "posted" : "no bridge");

  const violations = [];
  addEventListener("securitypolicyviolation", (event) => violations.push(event.effectiveDirective));
  await fetch("https://example.invalid/data.json").catch(() => {});
  const image = new Image();
  image.src = "https://example.invalid/picture.webp";
  await sleep(500);
  report("fetch-elsewhere-refused", violations.includes("connect-src"), violations.join(","));
  report("image-elsewhere-refused", violations.includes("img-src"), violations.join(","));

  report("window-open-refused", window.open("https://example.invalid/") === null);

  // A navigation away is refused: this page keeps running.
  location.href = "https://example.invalid/";
  await sleep(700);
  report("navigation-refused", location.href === "app://localhost/index.html", location.href);

  console.log("PROBE done");
}

probe().catch((error) => report("probe", false, String(error)));
