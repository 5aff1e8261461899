import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createActor } from 'xstate';
import { createWizardMachine, type WizardContext, type WizardEvent } from '../src/machine/wizardMachine';
import { traceStates } from '../src/machine/stateTrace';
import { actionBar, stepStatuses } from '../src/view/rules';
import { bootPort, foundBoot, foundNormal, info, normalPort, notFound, PLACE, ScriptedBridge, type Answer } from './scriptedBridge';

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const settled = () => vi.advanceTimersByTimeAsync(0);

async function startWizard(bridge: ScriptedBridge) {
  const actor = createActor(createWizardMachine(bridge));
  const visited: string[] = [String(actor.getSnapshot().value)];
  actor.subscribe((snapshot) => {
    const name = String(snapshot.value);
    if (visited.at(-1) !== name) visited.push(name);
  });
  actor.start();
  await settled();
  const send = async (event: WizardEvent) => {
    actor.send(event);
    await settled();
  };
  const stop = () => actor.stop();
  return { actor, visited, send, stop, state: () => actor.getSnapshot() };
}

// A controller that is found in normal mode, alone, switches into boot mode and takes the setup image.
const happyPath = (): Record<string, Answer | Answer[]> => ({
  has_kelo_drivers: { ok: true },
  find_device: foundNormal,
  list_devices: { ok: [foundNormal.ok] },
  enter_boot_mode: { ok: bootPort },
  install_setup: { ok: null },
  install_program: 'pending',
});

describe('drivers', () => {
  it.each([
    { name: 'present', answer: { ok: true }, drivers: true, afterNext: 'connect-usb' },
    { name: 'missing', answer: { ok: false }, drivers: false, afterNext: 'kelo-drivers-install' },
    { name: 'check failing', answer: { fail: null }, drivers: false, afterNext: 'kelo-drivers-install' },
    { name: 'odd answer', answer: { ok: 'yes' }, drivers: false, afterNext: 'kelo-drivers-install' },
  ])('check $name', async ({ answer, drivers, afterNext }) => {
    const bridge = new ScriptedBridge({ has_kelo_drivers: answer, install_kelo_drivers: 'pending', find_device: 'pending' });
    const wizard = await startWizard(bridge);
    expect(wizard.state().value).toBe('splash');
    expect(wizard.state().context.drivers).toBe(drivers);
    await wizard.send({ type: 'NEXT' });
    expect(wizard.state().value).toBe(afterNext);
  });

  it('has no driver answer before the check answers', async () => {
    const bridge = new ScriptedBridge({ has_kelo_drivers: 'pending' });
    const wizard = await startWizard(bridge);
    expect(wizard.state().context.drivers).toBeNull();
  });

  it.each([
    { name: 'true', answer: { ok: true }, state: 'connect-usb', drivers: true, checks: 1 },
    { name: 'false', answer: { ok: false }, state: 'splash', drivers: false, checks: 2 },
    { name: 'failing', answer: { fail: 'denied' }, state: 'splash', drivers: false, checks: 2 },
  ])('installation answering $name', async ({ answer, state, drivers, checks }) => {
    const bridge = new ScriptedBridge({
      has_kelo_drivers: [{ ok: false }, 'pending'],
      install_kelo_drivers: answer,
      find_device: 'pending',
    });
    const wizard = await startWizard(bridge);
    await wizard.send({ type: 'NEXT' });
    expect(wizard.state().value).toBe(state);
    expect(wizard.state().context.drivers).toBe(drivers);
    // Going back to "splash" checks the drivers again.
    expect(bridge.count('has_kelo_drivers')).toBe(checks);
  });
});

type PathCase = { name: string; script: Record<string, Answer | Answer[]>; path: string[]; port: unknown };

describe('finding the controller and entering boot mode', () => {
  it.each<PathCase>([
    {
      name: 'normal mode, boot-mode entry works',
      script: { enter_boot_mode: { ok: bootPort } },
      path: ['connect-usb', 'boot-mode', 'flash-firmware', 'configuration'],
      port: bootPort,
    },
    {
      name: 'enter_boot_mode failing',
      script: { enter_boot_mode: { fail: 'BootModeFail' }, find_device: [foundNormal, foundNormal, notFound] },
      path: ['connect-usb', 'boot-mode', 'boot-mode-manual'],
      port: null,
    },
    {
      name: 'enter_boot_mode answering a port not in boot mode',
      script: { enter_boot_mode: { ok: normalPort }, find_device: [foundNormal, foundNormal, notFound] },
      path: ['connect-usb', 'boot-mode', 'boot-mode-manual'],
      port: normalPort,
    },
    {
      name: 'enter_boot_mode answering garbage',
      script: { enter_boot_mode: { ok: { portName: 7 } }, find_device: [foundNormal, foundNormal, notFound] },
      path: ['connect-usb', 'boot-mode', 'boot-mode-manual'],
      port: null,
    },
    {
      name: 'boot mode found at once',
      script: { find_device: [foundBoot, notFound] },
      path: ['connect-usb', 'reset'],
      port: bootPort,
    },
  ])('$name', async ({ script, path, port }) => {
    const bridge = new ScriptedBridge({ ...happyPath(), ...script });
    const wizard = await startWizard(bridge);
    await wizard.send({ type: 'NEXT' });
    expect(wizard.visited).toEqual(['splash', ...path]);
    expect(wizard.state().context.port).toEqual(port);
  });

  it('asks enter_boot_mode for the port just found', async () => {
    const bridge = new ScriptedBridge(happyPath());
    const wizard = await startWizard(bridge);
    await wizard.send({ type: 'NEXT' });
    expect(bridge.calls.find((call) => call.cmd === 'enter_boot_mode')?.args).toEqual({ port: normalPort });
  });

  // An older host: no wait_for_restart, so the page polls for normal mode as it always did.
  it('reset without wait_for_restart waits for normal mode, pausing 250 ms after every answer in the wrong mode', async () => {
    const bridge = new ScriptedBridge({
      ...happyPath(),
      find_device: [foundBoot, foundBoot, foundBoot, notFound, foundNormal],
      enter_boot_mode: 'pending',
    });
    const wizard = await startWizard(bridge);
    await wizard.send({ type: 'NEXT' });
    // connect-usb found the boot loader; reset asked once and got it again.
    expect(wizard.state().value).toBe('reset');
    expect(bridge.count('find_device')).toBe(2);
    await vi.advanceTimersByTimeAsync(249);
    expect(bridge.count('find_device')).toBe(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(bridge.count('find_device')).toBe(3);
    await vi.advanceTimersByTimeAsync(250);
    expect(bridge.count('find_device')).toBe(4);
    expect(wizard.state().value).toBe('reset');
    await vi.advanceTimersByTimeAsync(250);
    expect(wizard.visited).toEqual(['splash', 'connect-usb', 'reset', 'boot-mode']);
  });

  it('manual boot mode waits for a boot-mode port, pausing 250 ms after every other answer', async () => {
    const bridge = new ScriptedBridge({
      ...happyPath(),
      enter_boot_mode: { fail: 'Disconnected' },
      find_device: [foundNormal, foundNormal, notFound, foundNormal, notFound, foundBoot],
    });
    const wizard = await startWizard(bridge);
    await wizard.send({ type: 'NEXT' });
    // connect-usb and boot-mode asked once each; the wait asked and got nothing.
    expect(wizard.state().value).toBe('boot-mode-manual');
    expect(bridge.count('find_device')).toBe(3);
    for (const calls of [4, 5]) {
      await vi.advanceTimersByTimeAsync(250);
      expect(bridge.count('find_device')).toBe(calls);
      expect(wizard.state().value).toBe('boot-mode-manual');
    }
    await vi.advanceTimersByTimeAsync(250);
    expect(wizard.state().value).toBe('configuration');
    expect(wizard.state().context.port).toEqual(bootPort);
  });

  // A controller that stays in the wrong mode while the user takes a minute to press the button.
  it.each([
    ['reset', foundBoot, {}],
    ['boot-mode-manual', foundNormal, { enter_boot_mode: { fail: 'Disconnected' } }],
  ] as const)('%s asks at most every 250 ms while the mode stays wrong', async (screen, answer, script) => {
    const bridge = new ScriptedBridge({ ...happyPath(), ...script, find_device: answer });
    const wizard = await startWizard(bridge);
    await wizard.send({ type: 'NEXT' });
    expect(wizard.state().value).toBe(screen);
    const before = bridge.count('find_device');
    await vi.advanceTimersByTimeAsync(60_000);
    expect(bridge.count('find_device') - before).toBe(240);
    expect(wizard.state().value).toBe(screen);
  });

  it('polls find_device every 250 ms for as long as nothing answers', async () => {
    const bridge = new ScriptedBridge({ has_kelo_drivers: { ok: true }, find_device: notFound });
    const wizard = await startWizard(bridge);
    await wizard.send({ type: 'NEXT' });
    expect(bridge.count('find_device')).toBe(1);
    await vi.advanceTimersByTimeAsync(249);
    expect(bridge.count('find_device')).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(bridge.count('find_device')).toBe(2);
    await vi.advanceTimersByTimeAsync(60_000 - 250);
    expect(bridge.count('find_device')).toBe(241);
    expect(wizard.state().value).toBe('connect-usb');
  });

  it('stops polling when the machine stops', async () => {
    const bridge = new ScriptedBridge({ has_kelo_drivers: { ok: true }, find_device: notFound });
    const wizard = await startWizard(bridge);
    await wizard.send({ type: 'NEXT' });
    wizard.stop();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(bridge.count('find_device')).toBe(1);
    expect(vi.getTimerCount()).toBe(0);
  });
});

async function wizardInConfiguration(script: Record<string, Answer | Answer[]> = {}) {
  const bridge = new ScriptedBridge({ ...happyPath(), ...script });
  const wizard = await startWizard(bridge);
  await wizard.send({ type: 'NEXT' });
  expect(wizard.state().value).toBe('configuration');
  return { bridge, wizard };
}

describe('rewriting the controller', () => {
  it('marks the setup image loading while it is written', async () => {
    const bridge = new ScriptedBridge({ ...happyPath(), install_setup: 'pending' });
    const loading = await startWizard(bridge);
    await loading.send({ type: 'NEXT' });
    expect(loading.state().value).toBe('flash-firmware');
    expect(loading.state().context.flashSetupStatus).toBe('loading');
  });

  it('subscribes to progress before it calls install_program', async () => {
    const { bridge } = await wizardInConfiguration();
    expect(bridge.listenerCount('install-status')).toBe(1);
    expect(bridge.calls.at(-1)?.cmd).toBe('install_program');
  });

  it.each([
    { name: 'setup image written', setup: { ok: null }, status: 'success' },
    { name: 'setup image failing', setup: { fail: 'UploadError' }, status: 'error' },
  ])('$name: install_program still runs', async ({ setup, status }) => {
    const { bridge, wizard } = await wizardInConfiguration({ install_setup: setup });
    expect(wizard.state().context.flashSetupStatus).toBe(status);
    expect(bridge.count('install_program')).toBe(1);
  });

  it.each([
    { name: 'success', events: ['MemoryInitStart', 'MemoryInitSuccess', 'FirmwareInstallStart', 'FirmwareInstallSuccess', 'InitComplete'], result: { ok: null }, state: 'completed', status: 'InitComplete' },
    { name: 'FirmwareInstallError, then success', events: ['MemoryInitSuccess', 'FirmwareInstallStart', 'FirmwareInstallError'], result: { ok: null }, state: 'configuration', status: 'FirmwareInstallError' },
    { name: 'MemoryInitError, then success', events: ['MemoryInitStart', 'MemoryInitError'], result: { ok: null }, state: 'configuration', status: 'MemoryInitError' },
    { name: 'Error reported, then success', events: ['FirmwareInstallStart', 'Error'], result: { ok: null }, state: 'configuration', status: 'Error' },
    { name: 'failure after FirmwareInstallError', events: ['FirmwareInstallStart', 'FirmwareInstallError'], result: { fail: 'Timeout' }, state: 'configuration', status: 'Error' },
    { name: 'failure after MemoryInitError', events: ['MemoryInitStart', 'MemoryInitError'], result: { fail: 'Timeout' }, state: 'configuration', status: 'Error' },
    { name: 'still running', events: ['CryptochipInitStart', 'CryptochipInitError'], result: null, state: 'configuration', status: 'CryptochipInitError' },
  ])('install_program: $name', async ({ events, result, state, status }) => {
    const { bridge, wizard } = await wizardInConfiguration();
    for (const value of events) bridge.emit('install-status', value);
    if (result) bridge.settle('install_program', result);
    await settled();
    expect(wizard.state().value).toBe(state);
    expect(wizard.state().context.flashProgramStatus).toBe(status);
  });

  it('after FirmwareInstallError and a successful end, the program row failed and Try again leads on', async () => {
    const { bridge, wizard } = await wizardInConfiguration({ find_device: [foundNormal, foundNormal, foundBoot] });
    for (const value of ['MemoryInitSuccess', 'FirmwareInstallStart', 'FirmwareInstallError']) bridge.emit('install-status', value);
    bridge.settle('install_program', { ok: null });
    await settled();
    const { context } = wizard.state();
    expect(wizard.state().value).toBe('configuration');
    expect(stepStatuses(context.flashSetupStatus, context.flashProgramStatus)).toEqual(['Success', 'Success', 'Error']);
    expect(actionBar('configuration', context)).toMatchObject({ kind: 'button', event: 'RETRY' });
    await wizard.send({ type: 'RETRY' });
    expect(wizard.visited.slice(-3)).toEqual(['boot-mode-manual', 'flash-firmware', 'configuration']);
    expect(wizard.state().context.flashProgramStatus).toBe('Unknown');
  });

  it('ignores progress values it does not know', async () => {
    const { bridge, wizard } = await wizardInConfiguration();
    bridge.emit('install-status', 'MemoryInitStart');
    bridge.emit('install-status', 'Bogus');
    bridge.emit('install-status', 42);
    expect(wizard.state().context.flashProgramStatus).toBe('MemoryInitStart');
    expect(console.warn).toHaveBeenCalledTimes(2);
  });

  it('Try again leads to manual boot mode with the progress cleared', async () => {
    const { bridge, wizard } = await wizardInConfiguration({ find_device: [foundNormal, foundNormal, notFound] });
    bridge.emit('install-status', 'MemoryInitError');
    await wizard.send({ type: 'RETRY' });
    expect(wizard.state().value).toBe('boot-mode-manual');
    expect(wizard.state().context.flashProgramStatus).toBe('Unknown');
    expect(wizard.state().context.flashSetupStatus).toBe('success');
    // The left state's subscription is gone and its late result is dropped.
    expect(bridge.listenerCount('install-status')).toBe(0);
    bridge.settle('install_program', { ok: null });
    await settled();
    expect(wizard.state().value).toBe('boot-mode-manual');
  });

  it('after Try again the setup image is written anew', async () => {
    const { bridge, wizard } = await wizardInConfiguration({
      install_setup: [{ fail: 'UploadError' }, { ok: null }],
      find_device: [foundNormal, foundNormal, foundBoot],
    });
    expect(wizard.state().context.flashSetupStatus).toBe('error');
    bridge.settle('install_program', { fail: 'Timeout' });
    await settled();
    await wizard.send({ type: 'RETRY' });
    expect(wizard.visited.slice(-4)).toEqual(['configuration', 'boot-mode-manual', 'flash-firmware', 'configuration']);
    expect(wizard.state().context.flashSetupStatus).toBe('success');
    expect(bridge.count('install_setup')).toBe(2);
    expect(bridge.count('install_program')).toBe(2);
  });
});

// A controller found in its boot loader: after one press of its reset button, wait_for_restart
// tells in which mode it came back.
describe('the restart after the reset button', () => {
  it.each<{ name: string; restart: Answer; path: string[]; finds: number; enters: number; port: unknown }>([
    {
      name: 'back in normal mode: into the boot loader as usual',
      restart: foundNormal,
      path: ['reset', 'boot-mode', 'flash-firmware', 'configuration'],
      finds: 2,
      enters: 1,
      port: bootPort,
    },
    {
      name: 'back in its boot loader (stranded): the setup image at once',
      restart: foundBoot,
      path: ['reset', 'flash-firmware', 'configuration'],
      finds: 1,
      enters: 0,
      port: bootPort,
    },
    {
      name: 'wait_for_restart failing: the find poll for normal mode',
      restart: { fail: 'Command wait_for_restart not found' },
      path: ['reset', 'boot-mode', 'flash-firmware', 'configuration'],
      finds: 3,
      enters: 1,
      port: bootPort,
    },
    {
      name: 'wait_for_restart answering something else: the find poll for normal mode',
      restart: { ok: 'restarted' },
      path: ['reset', 'boot-mode', 'flash-firmware', 'configuration'],
      finds: 3,
      enters: 1,
      port: bootPort,
    },
  ])('$name', async ({ restart, path, finds, enters, port }) => {
    const bridge = new ScriptedBridge({ ...happyPath(), find_device: [foundBoot, foundNormal], wait_for_restart: restart });
    const wizard = await startWizard(bridge);
    await wizard.send({ type: 'NEXT' });
    expect(wizard.visited).toEqual(['splash', 'connect-usb', ...path]);
    expect(bridge.calls.filter((call) => call.cmd === 'wait_for_restart')).toEqual([{ cmd: 'wait_for_restart', args: { port: bootPort } }]);
    expect(bridge.count('find_device')).toBe(finds);
    expect(bridge.count('enter_boot_mode')).toBe(enters);
    expect(wizard.state().context.port).toEqual(port);
  });

  it('waits for the restart for as long as it takes, without asking for the controller meanwhile', async () => {
    const bridge = new ScriptedBridge({ ...happyPath(), find_device: foundBoot, wait_for_restart: 'pending' });
    const wizard = await startWizard(bridge);
    await wizard.send({ type: 'NEXT' });
    await vi.advanceTimersByTimeAsync(30 * 60_000);
    expect(wizard.state().value).toBe('reset');
    expect(bridge.count('find_device')).toBe(1);
    expect(bridge.count('wait_for_restart')).toBe(1);
    bridge.settle('wait_for_restart', foundBoot);
    await settled();
    expect(wizard.state().value).toBe('configuration');
  });
});

// The controller found first is the one reset: every later command names its place.
describe('one controller from start to end', () => {
  const olderInfo = info(false);
  const placeless = { portName: 'COM7', isDfu: false };
  const at = (usbPath: string | null) => (usbPath === null ? '{}' : JSON.stringify({ usbPath }));
  const port = (p: object) => JSON.stringify({ port: p });

  it.each<{ name: string; script: Record<string, Answer | Answer[]>; retry: boolean; calls: string[] }>([
    {
      name: 'found in normal mode, then Try again',
      script: { find_device: [foundNormal, foundNormal, foundBoot], install_program: [{ fail: 'Timeout' }, 'pending'] },
      retry: true,
      calls: [
        'find_device {}',
        'list_devices {}',
        `find_device ${at(PLACE)}`,
        `enter_boot_mode ${port(normalPort)}`,
        `install_setup ${at(PLACE)}`,
        `install_program ${at(PLACE)}`,
        `find_device ${at(PLACE)}`,
        `install_setup ${at(PLACE)}`,
        `install_program ${at(PLACE)}`,
      ],
    },
    {
      name: 'found in its boot loader, back in normal mode',
      script: { find_device: [foundBoot, foundNormal], wait_for_restart: foundNormal },
      retry: false,
      calls: [
        'find_device {}',
        'list_devices {}',
        `wait_for_restart ${port(bootPort)}`,
        `find_device ${at(PLACE)}`,
        `enter_boot_mode ${port(normalPort)}`,
        `install_setup ${at(PLACE)}`,
        `install_program ${at(PLACE)}`,
      ],
    },
    {
      name: 'found in its boot loader, a host that cannot wait for the restart',
      script: { find_device: [foundBoot, foundNormal], wait_for_restart: { fail: 'Command wait_for_restart not found' } },
      retry: false,
      calls: [
        'find_device {}',
        'list_devices {}',
        `wait_for_restart ${port(bootPort)}`,
        `find_device ${at(PLACE)}`,
        `find_device ${at(PLACE)}`,
        `enter_boot_mode ${port(normalPort)}`,
        `install_setup ${at(PLACE)}`,
        `install_program ${at(PLACE)}`,
      ],
    },
    {
      name: 'a host that tells no place: every command as before',
      script: {
        find_device: [{ ok: [olderInfo, placeless] }, { ok: [olderInfo, placeless] }, { ok: [olderInfo, { ...placeless, isDfu: true }] }],
        list_devices: { fail: 'Command list_devices not found' },
        enter_boot_mode: { ok: { portName: 'COM9', isDfu: true } },
        install_program: [{ fail: 'Timeout' }, 'pending'],
      },
      retry: true,
      calls: [
        'find_device {}',
        'list_devices {}',
        'find_device {}',
        `enter_boot_mode ${port({ ...placeless, usbPath: null })}`,
        'install_setup {}',
        'install_program {}',
        'find_device {}',
        'install_setup {}',
        'install_program {}',
      ],
    },
  ])('$name', async ({ script, retry, calls }) => {
    const bridge = new ScriptedBridge({ ...happyPath(), ...script });
    const wizard = await startWizard(bridge);
    await wizard.send({ type: 'NEXT' });
    if (retry) await wizard.send({ type: 'RETRY' });
    expect(wizard.state().value).toBe('configuration');
    const made = bridge.calls.filter((call) => call.cmd !== 'has_kelo_drivers');
    expect(made.map((call) => `${call.cmd} ${JSON.stringify(call.args)}`)).toEqual(calls);
  });

  const other = [info(false, 'KV-000002'), { portName: 'COM3', isDfu: false, usbPath: '1-1' }];
  it.each<{ name: string; list: Answer; attached: number }>([
    { name: 'alone', list: { ok: [foundNormal.ok] }, attached: 1 },
    { name: 'with another one', list: { ok: [foundNormal.ok, other] }, attached: 2 },
    { name: 'with two others, one of them unreadable', list: { ok: [other, foundNormal.ok, other, 'odd'] }, attached: 3 },
    { name: 'an empty list (unplugged meanwhile)', list: { ok: [] }, attached: 1 },
    { name: 'list_devices failing', list: { fail: 'Command list_devices not found' }, attached: 1 },
    { name: 'list_devices answering something else', list: { ok: { count: 2 } }, attached: 1 },
  ])('kept in the context, counted $name', async ({ list, attached }) => {
    const bridge = new ScriptedBridge({ ...happyPath(), list_devices: list, enter_boot_mode: 'pending' });
    const wizard = await startWizard(bridge);
    expect(wizard.state().context).toMatchObject({ controller: null, attached: 0 });
    await wizard.send({ type: 'NEXT' });
    expect(wizard.state().value).toBe('boot-mode');
    expect(wizard.state().context).toMatchObject({ controller: { info: info(false), usbPath: PLACE }, attached });
    expect(bridge.calls.slice(1, 3).map((call) => call.cmd)).toEqual(['find_device', 'list_devices']);
  });

  // The boot loader tells neither type nor serial; the firmware's answer from the same place does.
  // Seen as the reset state is left (the next commands are left open).
  it.each<{ name: string; script: Record<string, Answer | Answer[]>; described: unknown }>([
    {
      name: 'back in normal mode',
      script: { find_device: [foundBoot, foundNormal], wait_for_restart: foundNormal },
      described: info(false),
    },
    { name: 'stranded', script: { find_device: foundBoot, wait_for_restart: foundBoot }, described: info(true) },
    {
      name: 'an answer from another place',
      script: { find_device: [foundBoot, foundNormal], wait_for_restart: { ok: [info(false, 'KV-000002'), { ...normalPort, usbPath: '1-1' }] } },
      described: info(true),
    },
    {
      name: 'a host that tells no place',
      script: {
        find_device: [{ ok: [info(true), { portName: 'COM9', isDfu: true }] }, { ok: [info(false), { portName: 'COM7', isDfu: false }] }],
      },
      described: info(false),
    },
  ])('found in its boot loader, described anew: $name', async ({ script, described }) => {
    const bridge = new ScriptedBridge({ ...happyPath(), enter_boot_mode: 'pending', install_setup: 'pending', ...script });
    const wizard = await startWizard(bridge);
    await wizard.send({ type: 'NEXT' });
    expect(wizard.visited.slice(0, 3)).toEqual(['splash', 'connect-usb', 'reset']);
    expect(['boot-mode', 'flash-firmware']).toContain(wizard.state().value);
    const { controller } = wizard.state().context as WizardContext;
    expect(controller?.info).toEqual(described);
  });
});

describe('events the state does not take', () => {
  const progress = { type: 'UPDATE', command: 'MemoryInitStart' } as const;

  it.each([
    { name: 'UPDATE in splash', events: [progress] },
    { name: 'RETRY in splash', events: [{ type: 'RETRY' } as const] },
  ])('$name is ignored', async ({ events }) => {
    const bridge = new ScriptedBridge({ has_kelo_drivers: { ok: true } });
    const wizard = await startWizard(bridge);
    const before = wizard.state().context;
    for (const event of events) await wizard.send(event);
    expect(wizard.state().value).toBe('splash');
    expect(wizard.state().context).toBe(before);
  });

  it.each(['connect-usb', 'boot-mode-manual'])('UPDATE and RETRY in %s are ignored', async (target) => {
    const bridge = new ScriptedBridge({
      ...happyPath(),
      find_device: target === 'connect-usb' ? notFound : [foundNormal, foundNormal, notFound],
      enter_boot_mode: { fail: 'BootModeFail' },
    });
    const wizard = await startWizard(bridge);
    await wizard.send({ type: 'NEXT' });
    expect(wizard.state().value).toBe(target);
    await wizard.send(progress);
    await wizard.send({ type: 'RETRY' });
    expect(wizard.state().value).toBe(target);
    expect(wizard.state().context.flashProgramStatus).toBe('Unknown');
  });

  it('completed ignores every event', async () => {
    const { bridge, wizard } = await wizardInConfiguration();
    bridge.settle('install_program', { ok: null });
    await settled();
    expect(wizard.state().value).toBe('completed');
    expect(wizard.state().status).toBe('done');
    const before = wizard.state();
    for (const type of ['NEXT', 'RETRY'] as const) await wizard.send({ type });
    await wizard.send(progress);
    expect(wizard.state()).toBe(before);
  });
});

describe('state trace', () => {
  it('writes the state name, then the context, on every change', async () => {
    const lines: string[] = [];
    const bridge = new ScriptedBridge({ has_kelo_drivers: 'pending' });
    const actor = createActor(createWizardMachine(bridge));
    traceStates(actor, (line) => lines.push(line));
    actor.start();
    bridge.settle('has_kelo_drivers', { ok: true });
    await settled();
    actor.send({ type: 'UPDATE', command: 'Error' }); // no change, no line
    expect(lines.filter((line) => line.startsWith('********** STATE '))).toEqual([
      '********** STATE splash',
      '********** STATE splash',
    ]);
    expect(JSON.parse(lines[3])).toEqual({
      drivers: true,
      port: null,
      flashSetupStatus: 'idle',
      flashProgramStatus: 'Unknown',
      controller: null,
      attached: 0,
    });
    expect(lines[3]).toContain('\n    "drivers": true');
    actor.stop();
  });
});
