// Drives one page of the built wizard against the fake host, as a person would see it.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { AxeBuilder } from '@axe-core/playwright';

const FAKE_HOST = fileURLToPath(new URL('./fakeHost.js', import.meta.url));
export const SHOT_DIR = process.env.SHOT_DIR ?? fileURLToPath(new URL('../test-results/screens/', import.meta.url));

// Colour contrast is the palette's, which the look fixes; nothing else is let through.
const IGNORED_RULES = new Set(['color-contrast']);

/** `bus`: controllers the fake host models (see fakeHost.js attach); none by default. */
export async function openWizard(context, url, { language, width, height, answers, bus = [] }) {
  const page = await context.newPage();
  await page.setViewportSize({ width, height });
  const states = [];
  const problems = [];
  page.on('console', (message) => {
    const text = message.text();
    if (text.startsWith('********** STATE ')) states.push(text.slice('********** STATE '.length));
  });
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  await page.addInitScript({ path: FAKE_HOST });
  await page.addInitScript(
    ([initial, controllers]) => {
      window.__fakeHost.answers = initial;
      for (const controller of controllers) window.__fakeHost.attach(controller);
    },
    [answers, bus],
  );
  await page.goto(url);
  const tag = `${language}-${width}x${height}`;
  return new WizardPage(page, states, problems, tag);
}

export class WizardPage {
  constructor(page, states, problems, tag) {
    this.page = page;
    this.states = states;
    this.problems = problems;
    this.tag = tag;
    this.seen = 0;
  }

  host(fn, arg) {
    return this.page.evaluate(fn, arg);
  }

  setAnswers(cmd, list) {
    return this.host(([c, l]) => void (window.__fakeHost.answers[c] = l), [cmd, list]);
  }

  settle(cmd, outcome) {
    return this.host(([c, o]) => window.__fakeHost.settle(c, 'ok' in o, 'ok' in o ? o.ok : o.fail), [cmd, outcome]);
  }

  emit(status) {
    return this.host((s) => window.__fakeHost.emit('install-status', s), status);
  }

  /** The arguments of every call of the command so far, in order. */
  callArgs(cmd) {
    return this.host((c) => window.__fakeHost.calls.filter((call) => call.cmd === c).map((call) => call.args), cmd);
  }

  /** Waits until the answer to a held call reached the page, and the page drew what followed. */
  async waitForAnswer(cmd) {
    await this.page.waitForFunction((c) => window.__fakeHost.answered.includes(c), cmd);
    await this.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  }

  /** The fake host starts writing an image; `readBack` is what its finish says (null: an older host). */
  writeImage(image, readBack) {
    return this.host(([i, r]) => window.__fakeHost.writeImage(i, r), [image, readBack]);
  }

  /**
   * Sends the image's reports up to `part` of `phase` (all that are left without one), then lets
   * the page draw and the bar's short slide to its new length end.
   */
  async runImage(phase = null, part = 1) {
    await this.host(([p, f]) => window.__fakeHost.runImage(p, f), [phase, part]);
    await this.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    await this.page.waitForFunction(() => !document.getAnimations().some((animation) => animation instanceof CSSTransition));
  }

  /** What each step row shows besides its text and mark: the bar's value, the progress line, the note ('' for none). */
  stepDetails() {
    return this.page.locator('.step-row').evaluateAll((rows) =>
      rows.map((row) => ({
        bar: row.querySelector('[role="progressbar"]')?.getAttribute('aria-valuenow') ?? '',
        label: row.querySelector('.step-row__progress-label')?.textContent ?? '',
        note: row.querySelector('.step-row__note')?.textContent ?? '',
      })),
    );
  }

  /** Where the step rows are drawn: top and bottom of each, in px. */
  rowEdges() {
    return this.page.locator('.step-row').evaluateAll((rows) =>
      rows.map((row) => {
        const box = row.getBoundingClientRect();
        return [box.top, box.bottom];
      }),
    );
  }

  /** The user presses the controller's reset button once. */
  pressReset(usbPath) {
    return this.host((path) => window.__fakeHost.pressReset(path), usbPath);
  }

  /** Waits until a wait_for_restart call waits for the controller at that place. */
  async waitForRestartCall(usbPath) {
    await this.page.waitForFunction((path) => window.__fakeHost.restarts.some((wait) => wait.usbPath === path), usbPath);
  }

  /** Waits until the call is held by the fake host, so that it can be settled. */
  async waitForHeld(cmd) {
    await this.page.waitForFunction((c) => window.__fakeHost.held.some((call) => call.cmd === c), cmd);
  }

  /** Waits for the next trace of the state (or of a change of its context) since the last wait. */
  async waitForState(name, timeout = 5000) {
    const start = Date.now();
    let index;
    while ((index = this.states.indexOf(name, this.seen)) < 0) {
      if (Date.now() - start > timeout) {
        throw new Error(`state ${name} not reached; states so far: ${this.states.join(' > ')}`);
      }
      await this.page.waitForTimeout(20);
    }
    this.seen = index + 1;
    // Let the screen follow the state.
    await this.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  }

  /** Keeps a screenshot of the screen and scans it for accessibility faults. */
  async shot(name) {
    mkdirSync(SHOT_DIR, { recursive: true });
    await this.page.evaluate(() => document.fonts.ready);
    await this.page.screenshot({ path: join(SHOT_DIR, `${this.tag}-${name}.png`) });
    await this.checkAccessibility(name);
  }

  /**
   * Every screen: no serious or critical axe-core violation (colour contrast aside: the palette
   * decides it), the focus on the primary button or else the screen's title, and the live
   * region saying the title, the controller's caption and the step rows.
   */
  async checkAccessibility(name) {
    const root = await this.page.locator('#root').innerHTML();
    if (root === '') return; // nothing drawn before the language is known
    const { violations } = await new AxeBuilder({ page: this.page }).analyze();
    const faults = violations.filter(
      (violation) => ['serious', 'critical'].includes(violation.impact) && !IGNORED_RULES.has(violation.id),
    );
    if (faults.length > 0) {
      const lines = faults.map((v) => `${v.id} (${v.impact}): ${v.help} at ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
      throw new Error(`${this.tag} ${name}: accessibility faults:\n  ${lines.join('\n  ')}`);
    }
    const focus = await this.page.evaluate(() => {
      const active = document.activeElement;
      const button = document.querySelector('.action-bar .button-primary');
      if (button) return active === button ? 'ok' : `the button is not focused (${active?.outerHTML.slice(0, 60)})`;
      const title = document.querySelector('.screen__title');
      return title && active === title ? 'ok' : `the title is not focused (${active?.outerHTML.slice(0, 60)})`;
    });
    if (focus !== 'ok') throw new Error(`${this.tag} ${name}: ${focus}`);
    const said = await this.page.locator('[role="status"][aria-live="polite"]').innerText();
    const title = await this.text('.screen__title');
    if (!said.startsWith(title.trim())) throw new Error(`${this.tag} ${name}: the live region says "${said}"`);
    for (const caption of await this.page.locator('.controller-caption').allTextContents()) {
      if (!said.includes(caption.trim().replace(/[.]$/, ''))) throw new Error(`${this.tag} ${name}: the live region misses "${caption}"`);
    }
    for (const row of await this.page.locator('.step-row').allTextContents()) {
      if (!said.includes(row.trim())) throw new Error(`${this.tag} ${name}: the live region misses "${row}"`);
    }
  }

  text(selector) {
    return this.page.locator(selector).innerText();
  }

  async steps() {
    return this.page.locator('.step-row').evaluateAll((rows) => rows.map((row) => row.dataset.status).join(' '));
  }

  /** The line naming the controller under the drawing, and the notice under it ('' when none). */
  async caption() {
    return this.page.locator('.controller-caption').evaluate((caption) => ({
      name: caption.querySelector('.controller-caption__name')?.textContent ?? '',
      notice: caption.querySelector('.controller-caption__notice')?.textContent ?? '',
    }));
  }

  /**
   * The screen is read whole without scrolling: the content area does not scroll, and its
   * title, caption and step rows lie inside it, none drawn over another.
   */
  async assertReadableWhole() {
    const problems = await this.page.evaluate(() => {
      const area = document.querySelector('.app-content').getBoundingClientRect();
      const content = document.querySelector('.app-content');
      const found = [];
      if (content.scrollHeight > content.clientHeight) found.push(`the content scrolls (${content.scrollHeight} > ${content.clientHeight})`);
      const parts = [...document.querySelectorAll('.screen__titles, .drawing, .controller-caption > *, .step-row')];
      let above = area.top;
      for (const part of parts) {
        const box = part.getBoundingClientRect();
        const name = part.className.baseVal ?? part.className;
        if (box.top < above - 0.5) found.push(`${name} overlaps what is above it`);
        if (box.bottom > area.bottom + 0.5) found.push(`${name} ends below the content area`);
        if (box.left < area.left || box.right > area.right + 0.5) found.push(`${name} is wider than the content area`);
        above = box.bottom;
      }
      return found;
    });
    if (problems.length > 0) throw new Error(`${this.tag}: ${problems.join('; ')}`);
  }

  async ledClasses() {
    const classes = await this.page.locator('.drawing--progress').getAttribute('class');
    return classes.split(' ').filter((name) => name.startsWith('kelo__led-')).join(' ');
  }

  /** What the action bar holds: the button's label, "spinner" or "empty". */
  async actionBar() {
    return this.page.locator('.action-bar').evaluate((bar) => {
      const button = bar.querySelector('button');
      if (button) return button.innerText.trim();
      return bar.querySelector('.spinner') ? 'spinner' : bar.children.length ? 'other' : 'empty';
    });
  }

  /** Clicks the action bar's button with the mouse, as a person would. */
  async press(label) {
    await this.page.getByRole('button', { name: label }).click();
  }
}
