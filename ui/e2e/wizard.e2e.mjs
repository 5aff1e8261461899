// End-to-end walks through every screen of the built wizard, in both languages and at both
// window sizes the host chooses, with the host played by e2e/fakeHost.js.
import assert from 'node:assert/strict';
import { LOCALES, TEXTS } from './texts.mjs';
import { openWizard } from './wizardPage.mjs';

// The host of the full walk is an older one: its ports carry no place on the bus, and it knows
// neither list_devices nor wait_for_restart. The boot loader tells neither type nor serial.
const info = (isDfu) => ({ deviceModel: 'Kelo', deviceType: isDfu ? 'Unknown' : 'Lumo', serial: isDfu ? '-' : 'K0042', status: isDfu ? 'Unknown' : 'NotConfigured', version: null, updatedAt: null });
const NORMAL = { ok: [info(false), { portName: 'COM7', isDfu: false }] };
const BOOT = { ok: [info(true), { portName: 'COM9', isDfu: true }] };
const NOT_FOUND = { fail: 'NotFound' };

const SIZES = [
  { width: 800, height: 800 },
  { width: 800, height: 640 },
];

async function fullReset(context, url, { language, width, height }) {
  const T = TEXTS[language];
  const w = await openWizard(context, url, {
    language,
    width,
    height,
    answers: {
      get_language: ['hold'],
      has_kelo_drivers: ['hold'],
      install_kelo_drivers: ['hold'],
      find_device: [NOT_FOUND],
      enter_boot_mode: ['hold'],
      install_setup: ['hold'],
      install_program: ['hold'],
    },
  });

  // Nothing is drawn until the language is known.
  await w.waitForHeld('get_language');
  assert.equal(await w.page.locator('#root').innerHTML(), '');
  await w.shot('00-before-language');
  await w.settle('get_language', { ok: LOCALES[language] });

  // Welcome: spinner while the drivers are checked, then Install drivers.
  await w.waitForState('splash');
  await w.waitForHeld('has_kelo_drivers');
  assert.equal(await w.text('.screen__title'), T.welcome);
  assert.equal(await w.text('.screen__subtitle'), T.subtitle);
  assert.equal(await w.actionBar(), 'spinner');
  assert.match(await w.text('.app-footer'), new RegExp(`© 2024 - ${new Date().getFullYear()} Halvik Quarn S\\.r\\.l\\. ${T.rights}`));
  await w.shot('01-welcome-checking');
  await w.settle('has_kelo_drivers', { ok: false });
  await w.page.getByRole('button', { name: T.installDrivers }).waitFor();
  assert.ok((await w.text('.screen__subtitle')).endsWith(T.subtitleDrivers));
  await w.shot('02-welcome-drivers-missing');

  await w.press(T.installDrivers);
  await w.waitForState('kelo-drivers-install');
  assert.equal(await w.actionBar(), 'spinner');
  await w.shot('03-drivers-installing');
  await w.waitForHeld('install_kelo_drivers');
  await w.settle('install_kelo_drivers', { ok: true });

  // No controller yet: the connect screen waits.
  await w.waitForState('connect-usb');
  assert.equal(await w.text('.screen__title'), T.connect);
  // The poll pauses 250 ms after each empty answer. Timed by the page's own clock, so that a busy
  // machine, which only lengthens the pauses, cannot fail it.
  await w.page.waitForFunction(() => window.__fakeHost.calls.filter((call) => call.cmd === 'find_device').length >= 3);
  const pollTimes = await w.host(() => window.__fakeHost.calls.filter((call) => call.cmd === 'find_device').map((call) => call.at));
  const gaps = pollTimes.slice(1).map((at, i) => at - pollTimes[i]);
  assert.ok(gaps.every((gap) => gap >= 245), `find_device 250 ms apart, got gaps of ${gaps.map(Math.round).join(', ')} ms`);
  await w.shot('04-connect');

  // A controller already in boot mode: press reset once, then it answers in normal mode.
  await w.setAnswers('find_device', [BOOT, BOOT, NOT_FOUND]);
  await w.waitForState('reset');
  assert.equal(await w.text('.screen__title'), T.reset);
  await w.shot('05-reset');
  // This host cannot wait for the restart: the page polls until the controller is in normal mode.
  assert.deepEqual(await w.callArgs('wait_for_restart'), [{ port: { portName: 'COM9', isDfu: true, usbPath: null } }]);
  await w.setAnswers('find_device', [NORMAL]);

  // Boot-mode entry runs under the progress screen.
  await w.waitForState('boot-mode');
  await w.waitForHeld('enter_boot_mode');
  const enter = await w.host(() => window.__fakeHost.calls.find((call) => call.cmd === 'enter_boot_mode').args);
  assert.deepEqual(enter, { port: { portName: 'COM7', isDfu: false, usbPath: null } });
  assert.equal(await w.text('.screen__title'), T.progress);
  // Named by the firmware's answer, which told what the boot loader could not; no list, one controller.
  assert.deepEqual(await w.caption(), { name: 'Kelo Lumo · K0042', notice: '' });
  assert.deepEqual(await w.page.locator('.step-row__text').allInnerTexts(), T.steps);
  assert.equal(await w.steps(), 'Progress Pending Pending');
  assert.equal(await w.ledClasses(), 'kelo__led-1--OFF kelo__led-2--OFF kelo__led-3--OFF kelo__led-4--OFF');
  await w.shot('06-boot-mode');

  // The switch fails: the user does it by hand.
  await w.setAnswers('find_device', [NOT_FOUND]);
  await w.settle('enter_boot_mode', { fail: 'BootModeFail' });
  await w.waitForState('boot-mode-manual');
  assert.equal(await w.text('.screen__title'), T.manual);
  assert.ok(await w.page.locator('.animation__device-kelo--boot-mode-manual #led-1-light').isVisible());
  await w.shot('07-boot-mode-manual');
  // Asked for less motion, the blinking LED and the spinner stand still.
  const animations = () =>
    w.page.evaluate(() =>
      ['.animation__device-kelo--boot-mode-manual #led-1-light', '.spinner__svg', '.spinner__arc']
        .map((selector) => getComputedStyle(document.querySelector(selector)).animationName)
        .join(' '),
    );
  assert.equal(await w.actionBar(), 'spinner');
  assert.notEqual(await animations(), 'none none none');
  await w.page.emulateMedia({ reducedMotion: 'reduce' });
  assert.equal(await animations(), 'none none none');
  await w.page.emulateMedia({ reducedMotion: 'no-preference' });

  await w.setAnswers('find_device', [BOOT]);
  await w.waitForState('flash-firmware');
  assert.equal(await w.steps(), 'Progress Pending Pending');
  assert.equal(await w.actionBar(), 'spinner');
  await w.shot('08-flash-firmware');
  await w.waitForHeld('install_setup');
  await w.settle('install_setup', { ok: null });

  // Progress of the setup image.
  await w.waitForState('configuration');
  await w.waitForHeld('install_program');
  assert.equal(await w.steps(), 'Success Pending Pending');
  await w.emit('MemoryInitStart');
  await w.waitForState('configuration');
  assert.equal(await w.steps(), 'Success Progress Pending');
  assert.match(await w.ledClasses(), /kelo__led-1--BLINK/);
  await w.shot('09-memory-init');
  await w.emit('MemoryInitSuccess');
  await w.waitForState('configuration');
  assert.match(await w.ledClasses(), /kelo__led-1--ON/);
  assert.equal(await w.page.locator('#led-1-light').evaluate((el) => getComputedStyle(el.parentElement).opacity), '1');
  assert.equal(await w.page.locator('#led-1-glow').evaluate((el) => getComputedStyle(el).opacity), '0');
  await w.shot('10-memory-ready');
  await w.emit('FirmwareInstallStart');
  await w.waitForState('configuration');
  assert.equal(await w.steps(), 'Success Success Progress');
  assert.match(await w.ledClasses(), /kelo__led-1--OFF/);
  await w.shot('11-firmware-install');

  // The program image fails: Try again shows at once, the failure marks both steps.
  await w.emit('FirmwareInstallError');
  await w.waitForState('configuration');
  assert.equal(await w.actionBar(), T.retry);
  assert.equal(await w.steps(), 'Success Success Error');
  await w.settle('install_program', { fail: 'Timeout' });
  await w.page.waitForFunction(() => document.querySelectorAll('.step-row[data-status="Error"]').length === 2);
  assert.equal(await w.steps(), 'Success Error Error');
  await w.shot('12-program-failed');

  // Try again: by hand into boot mode, and this time the setup image fails.
  await w.press(T.retry);
  await w.waitForState('boot-mode-manual');
  await w.waitForHeld('install_setup');
  await w.settle('install_setup', { fail: 'UploadError' });
  await w.waitForState('configuration');
  await w.page.getByRole('button', { name: T.retry }).waitFor();
  assert.equal(await w.steps(), 'Error Pending Pending');
  await w.shot('13-setup-failed');
  await w.waitForHeld('install_program');
  await w.settle('install_program', { fail: 'Timeout' });

  // Try again once more: everything works.
  await w.press(T.retry);
  await w.waitForState('boot-mode-manual');
  await w.waitForHeld('install_setup');
  await w.settle('install_setup', { ok: null });
  await w.waitForState('configuration');
  await w.waitForHeld('install_program');
  for (const status of ['CryptochipInitStart', 'CryptochipInitSuccess', 'MemoryInitStart', 'MemoryInitSuccess', 'FirmwareInstallStart', 'FirmwareInstallSuccess', 'InitComplete']) {
    await w.emit(status);
  }
  await w.waitForState('configuration');
  assert.equal(await w.steps(), 'Success Success Success');
  assert.equal(await w.actionBar(), 'empty');
  await w.shot('14-init-complete');
  await w.settle('install_program', { ok: null });

  await w.waitForState('completed');
  assert.equal(await w.text('.screen__title'), T.completed);
  assert.equal(await w.actionBar(), 'empty');
  assert.deepEqual(await w.caption(), { name: 'Kelo Lumo · K0042', notice: '' });
  await w.shot('15-completed');
  // With no place known, every command goes as it always did: to the first controller listed.
  for (const cmd of ['find_device', 'install_setup', 'install_program']) {
    assert.ok((await w.callArgs(cmd)).every((args) => Object.keys(args).length === 0), `${cmd} without a place`);
  }

  assert.deepEqual(dedupe(w.states), [
    'splash', 'kelo-drivers-install', 'connect-usb', 'reset', 'boot-mode', 'boot-mode-manual', 'flash-firmware', 'configuration',
    'boot-mode-manual', 'flash-firmware', 'configuration', 'boot-mode-manual', 'flash-firmware', 'configuration', 'completed',
  ]);
  assert.deepEqual(w.problems, []);
  await w.page.close();
}

const LUMO = { usbPath: '1-4.2', serial: 'KV-000001' };
const VANTA = { usbPath: '1-1', serial: 'KV-000002', deviceType: 'Vanta' };

/**
 * A reset of the controller found first, with the host modelling the bus: the progress and
 * completion screens name it, say so when others are attached, and nothing but it is touched.
 */
async function namedReset(context, url, { language, width, height, bus, shots }) {
  const T = TEXTS[language];
  const [mine, ...others] = bus;
  const count = bus.length;
  const name = `Kelo Lumo ${mine.serial}`;
  const w = await openWizard(context, url, {
    language,
    width,
    height,
    bus,
    answers: {
      get_language: [{ ok: LOCALES[language] }],
      has_kelo_drivers: [{ ok: true }],
      install_setup: ['hold'],
      install_program: ['hold'],
    },
  });
  await w.press(T.start);
  await w.waitForState('flash-firmware');
  await w.waitForHeld('install_setup');
  // Alone, it is named under the drawing; with others, one line says so and names it within.
  const caption = count > 1 ? { name, notice: T.severalAttached(count, name) } : { name: `Kelo Lumo · ${mine.serial}`, notice: '' };
  assert.deepEqual(await w.caption(), caption);
  await w.settle('install_setup', { ok: null });
  await w.waitForState('configuration');
  await w.waitForHeld('install_program');
  for (const status of ['MemoryInitStart', 'MemoryInitSuccess', 'FirmwareInstallStart']) await w.emit(status);
  await w.page.waitForFunction(() => document.querySelectorAll('.step-row[data-status="Success"]').length === 2);
  assert.equal(await w.steps(), 'Success Success Progress');
  assert.deepEqual(await w.caption(), caption);
  await w.assertReadableWhole();
  await w.shot(shots.progress);
  for (const status of ['FirmwareInstallSuccess', 'InitComplete']) await w.emit(status);
  await w.settle('install_program', { ok: null });

  await w.waitForState('completed');
  assert.equal(await w.text('.screen__title'), T.completed);
  assert.deepEqual(await w.caption(), { ...caption, notice: count > 1 ? T.severalAttachedDone(count, name) : '' });
  await w.assertReadableWhole();
  await w.shot(shots.completed);

  // Counted once, then only the controller at its place was asked, switched and written.
  assert.deepEqual(await w.callArgs('list_devices'), [{}]);
  assert.deepEqual(await w.callArgs('find_device'), [{}, { usbPath: mine.usbPath }]);
  assert.deepEqual((await w.callArgs('enter_boot_mode')).map((args) => args.port.usbPath), [mine.usbPath]);
  assert.deepEqual(await w.callArgs('install_setup'), [{ usbPath: mine.usbPath }]);
  assert.deepEqual(await w.callArgs('install_program'), [{ usbPath: mine.usbPath }]);
  const modes = await w.host(() => window.__fakeHost.bus.map((c) => `${c.usbPath} ${c.isDfu ? 'boot loader' : 'normal'}`));
  assert.deepEqual(modes, [`${mine.usbPath} boot loader`, ...others.map((c) => `${c.usbPath} normal`)]);
  assert.deepEqual(dedupe(w.states), ['splash', 'connect-usb', 'boot-mode', 'flash-firmware', 'configuration', 'completed']);
  assert.deepEqual(w.problems, []);
  await w.page.close();
}

/**
 * A controller found in its boot loader that comes back there after the press of its reset
 * button (it has no program to start): the setup image goes to it at once. Its program image
 * then does not start, and although install_program ends without an error the wizard does not
 * claim success: row 3 failed, Try again.
 */
async function strandedController(context, url, { language, width, height }) {
  const T = TEXTS[language];
  const place = '1-3';
  const w = await openWizard(context, url, {
    language,
    width,
    height,
    bus: [{ usbPath: place, serial: 'KV-000007', isDfu: true, stranded: true }],
    answers: {
      get_language: [{ ok: LOCALES[language] }],
      has_kelo_drivers: [{ ok: true }],
      install_setup: ['hold'],
      install_program: ['hold'],
    },
  });
  await w.press(T.start);
  await w.waitForState('reset');
  await w.waitForRestartCall(place);
  assert.equal(await w.text('.screen__title'), T.reset);
  assert.deepEqual(await w.callArgs('wait_for_restart'), [{ port: { portName: '/dev/ttyACM1', isDfu: true, usbPath: place } }]);
  await w.pressReset(place);

  await w.waitForState('flash-firmware');
  await w.waitForHeld('install_setup');
  // The host waited for the restart: no find poll meanwhile, and no switch into the boot loader.
  assert.deepEqual(await w.callArgs('find_device'), [{}]);
  assert.deepEqual(await w.callArgs('enter_boot_mode'), []);
  // Its boot loader tells neither type nor serial: the place names it.
  assert.deepEqual(await w.caption(), { name: 'Kelo · USB 1-3', notice: '' });
  await w.shot('stranded-flash-firmware');
  await w.settle('install_setup', { ok: null });

  await w.waitForState('configuration');
  await w.waitForHeld('install_program');
  for (const status of ['MemoryInitStart', 'MemoryInitSuccess', 'FirmwareInstallStart', 'FirmwareInstallError']) await w.emit(status);
  await w.settle('install_program', { ok: null });
  await w.waitForAnswer('install_program');
  assert.equal(w.states.includes('completed'), false, `states: ${w.states.join(' > ')}`);
  assert.equal(await w.text('.screen__title'), T.progress);
  assert.equal(await w.steps(), 'Success Success Error');
  assert.equal(await w.actionBar(), T.retry);
  await w.shot('stranded-program-not-started');

  // Try again: still in its boot loader, it takes the setup image again, at the same place.
  await w.press(T.retry);
  await w.waitForState('boot-mode-manual');
  await w.waitForState('flash-firmware');
  await w.waitForHeld('install_setup');
  assert.deepEqual(await w.callArgs('find_device'), [{}, { usbPath: place }]);
  assert.deepEqual(await w.callArgs('install_setup'), [{ usbPath: place }, { usbPath: place }]);
  assert.deepEqual(await w.callArgs('install_program'), [{ usbPath: place }]);
  assert.deepEqual(dedupe(w.states), ['splash', 'connect-usb', 'reset', 'flash-firmware', 'configuration', 'boot-mode-manual', 'flash-firmware']);
  assert.deepEqual(w.problems, []);
  await w.page.close();
}

/**
 * Both images written on a controller whose boot loader reads them back ("verified"), does not
 * ("upload-not-allowed", "plain-dfu", "upload-refused"), or behind an older host that tells
 * neither (null). One bar runs through erase, write and the read-back with the time left; an
 * image finished without a read-back puts a note under its row in the bar's place, kept once the
 * row is done, and no row moves for it.
 */
async function readBackWalk(context, url, { language, width, height, readBack }) {
  const T = TEXTS[language];
  const noted = readBack !== null && readBack !== 'verified';
  const tag = readBack ?? 'older-host';
  const w = await openWizard(context, url, {
    language,
    width,
    height,
    bus: [LUMO],
    answers: {
      get_language: [{ ok: LOCALES[language] }],
      has_kelo_drivers: [{ ok: true }],
      install_setup: ['hold'],
      install_program: ['hold'],
    },
  });
  const none = { bar: '', label: '', note: '' };
  const running = (percent, left) => ({ bar: String(percent), label: left ? `${percent} % · ${T.timeLeft(left)}` : `${percent} %`, note: '' });
  const note = { ...none, note: noted ? T.notReadBack[readBack] : '' };
  const unmoved = async (before) => {
    const after = await w.rowEdges();
    assert.ok(after.every((edges, row) => edges.every((px, i) => Math.abs(px - before[row][i]) < 0.5)), `rows moved: ${JSON.stringify([before, after])}`);
  };
  await w.press(T.start);
  await w.waitForState('flash-firmware');
  await w.waitForHeld('install_setup');
  await w.writeImage('setup', readBack);

  // The erase is the first fifth of the bar; no estimate in its first seconds.
  await w.runImage('erase', 0.1);
  assert.deepEqual(await w.stepDetails(), [running(2), none, none]);
  await w.runImage('erase');
  await w.runImage('write', 0.5);
  assert.deepEqual(await w.stepDetails(), [running(56, '25 s'), none, none]);
  await w.runImage('write');
  assert.deepEqual(await w.stepDetails(), [running(92, '5 s'), none, none]);
  if (readBack === 'verified') {
    await w.runImage('verify', 0.5);
    assert.deepEqual(await w.stepDetails(), [running(96, '5 s'), none, none]);
    await w.assertReadableWhole();
    await w.shot('verify');
  }
  let edges = await w.rowEdges();
  await w.runImage();
  // Finished while install_setup still runs: the full bar, or the note in its place.
  assert.deepEqual(await w.stepDetails(), [noted ? note : running(100), none, none]);
  await unmoved(edges);
  await w.settle('install_setup', { ok: null });

  await w.waitForState('configuration');
  await w.waitForHeld('install_program');
  for (const status of ['MemoryInitStart', 'MemoryInitSuccess', 'FirmwareInstallStart']) await w.emit(status);
  await w.page.waitForFunction(() => document.querySelectorAll('.step-row[data-status="Success"]').length === 2);
  assert.deepEqual(await w.stepDetails(), [noted ? note : none, none, none]);
  await w.writeImage('program', readBack);
  await w.runImage('write', 0.5);
  assert.deepEqual(await w.stepDetails(), [noted ? note : none, none, running(56, '25 s')]);
  edges = await w.rowEdges();
  await w.runImage();
  assert.deepEqual(await w.stepDetails(), [noted ? note : none, none, noted ? note : running(100)]);
  await unmoved(edges);
  await w.emit('FirmwareInstallSuccess');
  await w.page.waitForFunction(() => document.querySelectorAll('.step-row[data-status="Success"]').length === 3);
  assert.deepEqual(await w.stepDetails(), [noted ? note : none, none, noted ? note : none]);
  await w.assertReadableWhole();
  await w.shot(`read-back-${tag}`);
  await w.emit('InitComplete');
  await w.settle('install_program', { ok: null });
  await w.waitForState('completed');
  assert.deepEqual(w.problems, []);
  await w.page.close();
}

function dedupe(states) {
  return states.filter((state, index) => state !== states[index - 1]);
}

/** Sizes of the frame and screens at both window heights. */
async function measures(context, url, { language, width, height }) {
  const T = TEXTS[language];
  const w = await openWizard(context, url, {
    language,
    width,
    height,
    answers: { get_language: [{ ok: LOCALES[language] }], has_kelo_drivers: [{ ok: true }], find_device: [BOOT, NOT_FOUND] },
  });
  await w.page.getByRole('button', { name: T.start }).waitFor();
  const short = height <= 750;
  const box = (selector) => w.page.locator(selector).evaluate((el) => {
    const r = el.getBoundingClientRect();
    return { width: Math.round(r.width * 100) / 100, height: Math.round(r.height * 100) / 100 };
  });
  assert.deepEqual(await box('.welcome-tile'), short ? { width: 256, height: 256 } : { width: 380, height: 380 });
  assert.equal((await box('.app-header__banner')).height, short ? 16 : 24);
  // The wordmark keeps its 168 x 26 proportions.
  const logo = await box('.app-header__logo');
  assert.equal(logo.width, short ? 128 : 160);
  assert.ok(Math.abs(logo.height - (logo.width * 26) / 168) < 0.1, `wordmark ${logo.width}x${logo.height}`);
  assert.deepEqual(await box('.button-primary').then((b) => b.height), 40);
  assert.ok((await box('.action-bar')).height >= 56);
  assert.equal(await w.page.evaluate(() => document.fonts.check('500 16px RethinkSans')), true);
  assert.equal(await w.page.evaluate(() => document.scrollingElement.scrollHeight <= window.innerHeight), true);
  assert.equal(await w.page.evaluate(() => getComputedStyle(document.querySelector('.screen__title')).fontSize), short ? '25px' : '28px');

  await w.press(T.start);
  await w.waitForState('reset');
  assert.equal((await box('.drawing--reset')).height, short ? 196 : 245);

  // The header divider shows exactly when the content area scrolls.
  const divider = await w.page.evaluate(() => {
    const content = document.querySelector('.app-content');
    const header = document.querySelector('.app-header');
    return { scrolls: content.scrollHeight > content.clientHeight, shown: header.classList.contains('app-header--divided') };
  });
  assert.equal(divider.shown, divider.scrolls);
  assert.deepEqual(w.problems, []);
  await w.page.close();
}

/** Drivers that cannot be installed: back to the welcome screen, which offers to try again. */
async function driversRefused(context, url, { language, width, height }) {
  const T = TEXTS[language];
  const w = await openWizard(context, url, {
    language,
    width,
    height,
    answers: {
      get_language: [{ ok: LOCALES[language] }],
      has_kelo_drivers: [{ fail: null }],
      install_kelo_drivers: [{ ok: false }],
    },
  });
  await w.press(T.installDrivers);
  await w.waitForState('kelo-drivers-install');
  await w.waitForState('splash');
  await w.page.getByRole('button', { name: T.installDrivers }).waitFor();
  const checks = await w.host(() => window.__fakeHost.calls.filter((call) => call.cmd === 'has_kelo_drivers').length);
  assert.equal(checks, 2);
  assert.deepEqual(w.problems, []);
  await w.page.close();
}

/** The welcome tile at the window heights around the two short-window limits. */
async function tileSizes(context, url) {
  const w = await openWizard(context, url, {
    language: 'en',
    width: 800,
    height: 800,
    answers: { get_language: [{ ok: 'en-GB' }], has_kelo_drivers: [{ ok: true }] },
  });
  await w.page.getByRole('button', { name: TEXTS.en.start }).waitFor();
  const sizes = [];
  for (const height of [800, 751, 750, 700, 651, 650, 600]) {
    await w.page.setViewportSize({ width: 800, height });
    sizes.push(await w.page.locator('.welcome-tile').evaluate((el) => `${el.offsetWidth}x${el.offsetHeight}`));
  }
  assert.deepEqual(sizes, ['380x380', '380x380', '288x288', '288x288', '288x288', '256x256', '256x256']);
  await w.page.close();
}

/** In a window too short for the screen, only the content area scrolls and the header shows its divider. */
async function scrollingContent(context, url) {
  const w = await openWizard(context, url, {
    language: 'it',
    width: 800,
    height: 480,
    answers: { get_language: [{ ok: 'it-CH' }], has_kelo_drivers: [{ ok: true }], find_device: [{ fail: 'NotFound' }] },
  });
  await w.press(TEXTS.it.start);
  await w.waitForState('connect-usb');
  const layout = () =>
    w.page.evaluate(() => {
      const content = document.querySelector('.app-content');
      const footer = document.querySelector('.app-footer').getBoundingClientRect();
      return {
        scrolls: content.scrollHeight > content.clientHeight,
        divided: document.querySelector('.app-header').classList.contains('app-header--divided'),
        pageScrolls: document.scrollingElement.scrollHeight > window.innerHeight,
        footerAtBottom: Math.round(footer.bottom) === window.innerHeight,
      };
    });
  assert.deepEqual(await layout(), { scrolls: true, divided: true, pageScrolls: false, footerAtBottom: true });
  await w.page.locator('.app-content').evaluate((el) => el.scrollTo(0, el.scrollHeight));
  await w.shot('scrolled');
  await w.page.setViewportSize({ width: 800, height: 800 });
  await w.page.waitForFunction(() => !document.querySelector('.app-header--divided'));
  assert.deepEqual(await layout(), { scrolls: false, divided: false, pageScrolls: false, footerAtBottom: true });
  await w.page.close();
}

export const tests = [
  { name: 'welcome tile at short window heights', run: tileSizes },
  { name: 'content scrolls inside the frame', run: scrollingContent },
];
for (const language of ['it', 'en']) {
  for (const size of SIZES) {
    const options = { language, ...size };
    const tag = `${language} ${size.width}x${size.height}`;
    tests.push({ name: `full reset with failures and retries, ${tag}`, run: (context, url) => fullReset(context, url, options) });
    tests.push({ name: `frame and screen sizes, ${tag}`, run: (context, url) => measures(context, url, options) });
    tests.push({
      name: `the controller named on progress and completion, ${tag}`,
      run: (context, url) => namedReset(context, url, { ...options, bus: [LUMO], shots: { progress: 'named-progress', completed: 'named-completed' } }),
    });
    tests.push({
      name: `two controllers attached, only the first one reset, ${tag}`,
      run: (context, url) => namedReset(context, url, { ...options, bus: [LUMO, VANTA], shots: { progress: 'several-progress', completed: 'several-completed' } }),
    });
  }
  // Each reason at the window height that leaves the least room; one at the other.
  const notReadBack = [
    ['upload-not-allowed', SIZES[0]],
    ['upload-not-allowed', SIZES[1]],
    ['plain-dfu', SIZES[1]],
    ['upload-refused', SIZES[1]],
  ];
  for (const [readBack, size] of notReadBack) {
    tests.push({
      name: `images written but not read back (${readBack}), ${language} ${size.width}x${size.height}`,
      run: (context, url) => readBackWalk(context, url, { language, ...size, readBack }),
    });
  }
  tests.push({ name: `images read back, ${language}`, run: (context, url) => readBackWalk(context, url, { language, ...SIZES[1], readBack: 'verified' }) });
  tests.push({ name: `an older host without the read-back, ${language}`, run: (context, url) => readBackWalk(context, url, { language, ...SIZES[0], readBack: null }) });
  tests.push({ name: `stranded controller, ${language}`, run: (context, url) => strandedController(context, url, { language, ...SIZES[0] }) });
  tests.push({ name: `refused driver installation, ${language}`, run: (context, url) => driversRefused(context, url, { language, ...SIZES[0] }) });
}
