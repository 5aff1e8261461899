// Installed into the page before its own script: plays the native host behind the WebKitGTK
// message handler. Each command answers from a list (the last entry repeats); an entry
// "hold" leaves the call open until the test settles it.
//
// A command without a list is answered from the bus, when the walk put controllers on it
// (host.attach): find_device, list_devices, wait_for_restart and enter_boot_mode then follow
// the controllers' places and modes, as the real host does. host.pressReset(usbPath) restarts
// a controller: back in normal mode, or in its boot loader again when it is stranded (it has
// no program to start).
//
// host.writeImage(image, readBack) plays the write of an image as the host reports it, on the
// page's own clock (performance.now, moved on by the fake host alone): erase, write, the
// read-back when the finish says "verified", then finish with its readBack; readBack null plays
// an older host, which sends neither. host.runImage(phase, part) sends the reports up to that
// part of a phase; host.runImage() the rest.
(() => {
  const NOT_FOUND = { fail: 'NotFound' };
  const info = (controller) =>
    controller.isDfu
      ? { deviceModel: 'Kelo', deviceType: 'Unknown', serial: '-', status: 'Unknown', version: null, updatedAt: null }
      : { deviceModel: 'Kelo', deviceType: controller.deviceType, serial: controller.serial, status: 'NotConfigured', version: null, updatedAt: null };
  const port = (controller) => ({
    portName: controller.isDfu ? controller.bootPortName : controller.portName,
    isDfu: controller.isDfu,
    usbPath: controller.usbPath,
  });
  const pair = (controller) => [info(controller), port(controller)];

  // The page's clock: the real one plus the time the walk let pass.
  const realNow = performance.now.bind(performance);
  let skipped = 0;
  performance.now = () => realNow() + skipped;

  // A write on the real controller: the erase about a quarter of the write's time, the read-back
  // a tenth; a report every 250 ms, the first and last of each phase always.
  const IMAGE_BYTES = 196608;
  const PHASE_MS = { erase: 10000, write: 40000, verify: 4000 };
  const REPORT_MS = 250;
  function imageReports(image, readBack) {
    const phases = readBack === 'verified' ? ['erase', 'write', 'verify'] : ['erase', 'write'];
    const reports = [];
    for (const phase of phases) {
      for (let at = 0; at <= PHASE_MS[phase]; at += REPORT_MS) {
        const done = Math.round((IMAGE_BYTES * at) / PHASE_MS[phase]);
        reports.push({ afterMs: at === 0 ? 0 : REPORT_MS, payload: { image, phase, done, total: IMAGE_BYTES } });
      }
    }
    const finish = { image, phase: 'finish', done: IMAGE_BYTES, total: IMAGE_BYTES };
    if (readBack !== null) finish.readBack = readBack;
    reports.push({ afterMs: 150, payload: finish });
    return reports;
  }

  const host = {
    answers: {},
    calls: [],
    held: [],
    delayMs: 15,
    /** The controllers attached, in listing order; modelled once a walk attached one. */
    bus: [],
    modelsBus: false,
    /** wait_for_restart calls that wait for a press of the reset button. */
    restarts: [],
    /** The commands whose answers reached the page, in order. */
    answered: [],
    answer(id, ok, value, cmd) {
      setTimeout(() => {
        window.__kelo.reply(id, ok, value);
        host.answered.push(cmd);
      }, host.delayMs);
    },
    settle(cmd, ok, value) {
      const index = host.held.findIndex((call) => call.cmd === cmd);
      if (index < 0) throw new Error(`no held ${cmd} call`);
      const [call] = host.held.splice(index, 1);
      host.answer(call.id, ok, value, cmd);
    },
    emit(name, payload) {
      window.__kelo.event(name, payload);
    },
    /** Lets time pass on the page's clock. */
    skipTime(ms) {
      skipped += ms;
    },
    /** The reports of the image being written that are still to come. */
    flashing: [],
    writeImage(image, readBack) {
      host.flashing = imageReports(image, readBack);
    },
    /** Sends the reports until `part` (0..1) of `phase` is reported, or to the end. */
    runImage(phase, part = 1) {
      while (host.flashing.length > 0) {
        const { afterMs, payload } = host.flashing.shift();
        host.skipTime(afterMs);
        host.emit('flash-progress', payload);
        if (payload.phase === phase && payload.done >= part * payload.total) return;
      }
    },
    /** Puts a controller on the bus: { usbPath, serial, deviceType, isDfu, stranded }. */
    attach(controller) {
      host.modelsBus = true;
      const n = host.bus.length * 2;
      host.bus.push({
        deviceType: 'Lumo',
        isDfu: false,
        stranded: false,
        portName: `/dev/ttyACM${n}`,
        bootPortName: `/dev/ttyACM${n + 1}`,
        ...controller,
      });
    },
    at(usbPath) {
      return host.bus.find((controller) => controller.usbPath === usbPath);
    },
    pressReset(usbPath) {
      const controller = host.at(usbPath);
      controller.isDfu = controller.stranded;
      for (const wait of host.restarts.filter((w) => w.usbPath === usbPath)) host.answer(wait.id, true, pair(controller), 'wait_for_restart');
      host.restarts = host.restarts.filter((w) => w.usbPath !== usbPath);
    },
  };

  const model = {
    find_device(id, args) {
      const found = args.usbPath === undefined ? host.bus[0] : host.at(args.usbPath);
      return found ? { ok: pair(found) } : NOT_FOUND;
    },
    list_devices() {
      return { ok: host.bus.map(pair) };
    },
    wait_for_restart(id, { port: asked }) {
      const controller = host.at(asked.usbPath);
      if (controller && !controller.isDfu) return { ok: pair(controller) };
      host.restarts.push({ id, usbPath: asked.usbPath });
      return 'waiting';
    },
    enter_boot_mode(id, { port: asked }) {
      const controller = host.at(asked.usbPath);
      if (!controller) return { fail: 'Disconnected' };
      controller.isDfu = true;
      return { ok: port(controller) };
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
          let entry = Array.isArray(list) ? (list.length > 1 ? list.shift() : list[0]) : undefined;
          if (entry === undefined && host.modelsBus && cmd in model) entry = model[cmd](id, args);
          if (entry === undefined) return host.answer(id, false, `Command ${cmd} not found`, cmd);
          if (entry === 'waiting') return;
          if (entry === 'hold') return void host.held.push({ id, cmd });
          host.answer(id, 'ok' in entry, 'ok' in entry ? entry.ok : entry.fail, cmd);
        },
      },
    },
  };
})();
