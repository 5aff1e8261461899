// Drives one page of the built wizard against the fake host, as a person would see it.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const FAKE_HOST = fileURLToPath(new URL('./fakeHost.js', import.meta.url));
export const SHOT_DIR = process.env.SHOT_DIR ?? fileURLToPath(new URL('../test-results/screens/', import.meta.url));

export async function openWizard(context, url, { language, width, height, answers }) {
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
  await page.addInitScript((initial) => {
    window.__fakeHost.answers = initial;
  }, answers);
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

  async shot(name) {
    mkdirSync(SHOT_DIR, { recursive: true });
    await this.page.evaluate(() => document.fonts.ready);
    await this.page.screenshot({ path: join(SHOT_DIR, `${this.tag}-${name}.png`) });
  }

  text(selector) {
    return this.page.locator(selector).innerText();
  }

  async steps() {
    return this.page.locator('.step-row').evaluateAll((rows) => rows.map((row) => row.dataset.status).join(' '));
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
