import { describe, expect, it } from 'vitest';
import { notVerifiedReason, type FlashImage, type FlashPhase, type FlashProgress } from '../src/machine/flashProgress';
import { followFlash, noFlash, type FlashRecord } from '../src/machine/flashTrack';
import type { FlashView } from '../src/machine/useFlashProgress';
import { readBackTexts } from '../src/i18n/readBackTexts';
import { createTranslate } from '../src/i18n/translate';
import { imageRowDetails, readBackNoteKey } from '../src/view/imageRows';
import type { StepStatus } from '../src/view/rules';
import { estimateSecondsLeft } from '../src/view/timeLeft';

// A write on the controller: the erase about a quarter of the write's time, the read-back a
// tenth. The host reports each phase at most ten times a second, its first and last always.
const TOTAL = 196608;
const PHASE_MS: Partial<Record<FlashPhase, number>> = { erase: 10000, write: 40000, verify: 4000 };
type Host = 'verifying' | 'not reading back' | 'older';

interface Report {
  at: number;
  progress: FlashProgress;
  /** The time the real write still needs, ms. */
  left: number;
}

function hostReports(host: Host, image: FlashImage = 'setup', everyMs = 100): Report[] {
  const phases: FlashPhase[] = host === 'verifying' ? ['erase', 'write', 'verify'] : ['erase', 'write'];
  const length = phases.reduce((sum, phase) => sum + PHASE_MS[phase]!, 0);
  const reports: Report[] = [];
  let start = 0;
  for (const phase of phases) {
    const ms = PHASE_MS[phase]!;
    for (let into = 0; into <= ms; into += everyMs) {
      const at = start + into;
      reports.push({ at, progress: { image, phase, done: Math.round((TOTAL * into) / ms), total: TOTAL }, left: length - at });
    }
    start += ms;
  }
  const finish: FlashProgress = { image, phase: 'finish', done: TOTAL, total: TOTAL };
  if (host === 'verifying') finish.readBack = 'verified';
  if (host === 'not reading back') finish.readBack = 'upload-not-allowed';
  reports.push({ at: start + 150, progress: finish, left: 0 });
  return reports;
}

/** Follows the reports as the page does; the bar and the estimate after each one. */
function follow(reports: Report[], record: FlashRecord = noFlash) {
  return reports.map((report) => {
    record = followFlash(record, report.progress, report.at);
    const samples = record.track!.samples;
    return { ...report, record, fraction: samples[samples.length - 1].fraction, secondsLeft: estimateSecondsLeft(samples, report.at) };
  });
}

describe('one bar through erase, write and read-back', () => {
  it.each<Host>(['verifying', 'not reading back', 'older'])('%s host: the bar grows with every report and ends full', (host) => {
    const seen = follow(hostReports(host));
    for (let i = 1; i < seen.length; i++) {
      const [before, after] = [seen[i - 1], seen[i]];
      // One track from the first report to the last: nothing started over.
      expect(after.record.track!.samples).toHaveLength(i + 1);
      // Not back, and on within a phase: no stall while bytes are done.
      if (after.progress.phase === before.progress.phase && after.progress.done > before.progress.done) {
        expect(after.fraction, `report ${i}`).toBeGreaterThan(before.fraction);
      } else {
        expect(after.fraction, `report ${i}`).toBeGreaterThanOrEqual(before.fraction);
      }
      // Where a phase gives way to the next, the bar goes on from where it was.
      if (after.progress.phase !== before.progress.phase && after.progress.phase !== 'finish') {
        expect(after.fraction - before.fraction, `report ${i}`).toBeLessThan(1e-9);
      }
    }
    expect(seen[0].fraction).toBe(0);
    expect(seen[seen.length - 1].fraction).toBe(1);
    // Without a read-back the end of the write leaves only the read-back's small share.
    const lastJump = seen[seen.length - 1].fraction - seen[seen.length - 2].fraction;
    expect(lastJump).toBeLessThanOrEqual(host === 'verifying' ? 0 : 0.1);
  });

  it.each<Host>(['verifying', 'not reading back', 'older'])('%s host: the time left follows the real one across the phases', (host) => {
    const seen = follow(hostReports(host));
    // Told from the settling seconds of the erase on, until the bar is full.
    for (const report of seen) {
      expect(report.secondsLeft !== null, `at ${report.at} ms`).toBe(report.at >= 3000 && report.fraction < 1);
    }
    const told = seen.filter((report) => report.secondsLeft !== null);
    for (const report of told) {
      const real = report.left / 1000;
      // A host that does not read back ends sooner than the bar's read-back share said.
      const unsaid = host === 'verifying' ? 0 : PHASE_MS.verify! / 1000;
      expect(report.secondsLeft!, `${report.progress.phase} at ${report.at} ms`).toBeGreaterThanOrEqual(real * 0.85 - 0.5);
      expect(report.secondsLeft!, `${report.progress.phase} at ${report.at} ms`).toBeLessThanOrEqual(real * 1.15 + unsaid + 0.5);
    }
    // From one report to the next the estimate moves by little more than the time between them.
    for (let i = 1; i < told.length; i++) {
      expect(Math.abs(told[i].secondsLeft! - told[i - 1].secondsLeft!), `at ${told[i].at} ms`).toBeLessThan(1);
    }
  });

  it('a second write of the image (Try again) starts a new bar and a new estimate', () => {
    const first = follow(hostReports('verifying').slice(0, 300));
    const again = follow(
      hostReports('verifying').map((report) => ({ ...report, at: report.at + 60000 })),
      first[first.length - 1].record,
    );
    expect(again[0].record.track!.samples).toEqual([{ at: 60000, fraction: 0 }]);
    expect(again[0].secondsLeft).toBeNull();
  });
});

describe('why an image was not read back', () => {
  const finish = (readBack?: unknown): FlashProgress => ({ image: 'setup', phase: 'finish', done: 8, total: 8, readBack });
  it.each<[string, FlashProgress, string | null]>([
    ['upload-not-allowed', finish('upload-not-allowed'), 'upload-not-allowed'],
    ['plain-dfu', finish('plain-dfu'), 'plain-dfu'],
    ['upload-refused', finish('upload-refused'), 'upload-refused'],
    ['verified', finish('verified'), null],
    ['an older host, which does not say', finish(), null],
    ['a reason this page does not know', finish('upload-too-slow'), null],
    ['a reason in capitals', finish('PLAIN-DFU'), null],
    ['not a text', finish(3), null],
    ['on a report before the finish', { image: 'setup', phase: 'write', done: 8, total: 8, readBack: 'plain-dfu' }, null],
  ])('%s', (_, progress, reason) => {
    expect(notVerifiedReason(progress)).toBe(reason);
  });

  it.each([
    ['en', 'upload-not-allowed', 'Written, not read back: this controller does not allow it.'],
    ['en', 'plain-dfu', 'Written, not read back: its boot loader cannot do it.'],
    ['en', 'upload-refused', 'Written, not read back: the controller refused the read.'],
    ['it', 'upload-not-allowed', 'Scritto, non riletto: questo controller non lo consente.'],
    ['it', 'plain-dfu', 'Scritto, non riletto: il suo boot loader non lo prevede.'],
    ['it', 'upload-refused', 'Scritto, non riletto: il controller ha rifiutato la lettura.'],
  ] as const)('%s note for %s', (language, reason, text) => {
    expect(createTranslate(readBackTexts[language])(readBackNoteKey(reason))).toBe(text);
  });

  it('each reason has a note of its own', () => {
    const keys = (['upload-not-allowed', 'plain-dfu', 'upload-refused'] as const).map(readBackNoteKey);
    expect(new Set(keys).size).toBe(3);
  });
});

describe('which image was written without a read-back', () => {
  const report = (image: FlashImage, phase: FlashPhase, readBack?: string): FlashProgress => ({
    image,
    phase,
    done: phase === 'erase' ? 0 : 8,
    total: 8,
    ...(readBack === undefined ? {} : { readBack }),
  });
  it.each<[string, FlashProgress[], FlashView['notVerified']]>([
    ['nothing written yet', [report('setup', 'erase')], {}],
    ['the setup image not read back', [report('setup', 'erase'), report('setup', 'finish', 'upload-not-allowed')], { setup: 'upload-not-allowed' }],
    ['the setup image read back', [report('setup', 'erase'), report('setup', 'verify'), report('setup', 'finish', 'verified')], {}],
    ['an older host', [report('setup', 'erase'), report('setup', 'write'), report('setup', 'finish')], {}],
    ['a reason this page does not know', [report('setup', 'erase'), report('setup', 'finish', 'upload-too-slow')], {}],
    [
      'kept while the program image is written',
      [report('setup', 'finish', 'plain-dfu'), report('program', 'erase'), report('program', 'write')],
      { setup: 'plain-dfu' },
    ],
    [
      'both images',
      [report('setup', 'finish', 'plain-dfu'), report('program', 'erase'), report('program', 'finish', 'upload-refused')],
      { setup: 'plain-dfu', program: 'upload-refused' },
    ],
    [
      'forgotten when the image is written again',
      [report('setup', 'finish', 'upload-not-allowed'), report('program', 'finish', 'upload-not-allowed'), report('setup', 'erase')],
      { program: 'upload-not-allowed' },
    ],
    [
      'read back the second time',
      [report('setup', 'finish', 'upload-refused'), report('setup', 'erase'), report('setup', 'verify'), report('setup', 'finish', 'verified')],
      {},
    ],
  ])('%s', (_, reports, notVerified) => {
    const record = reports.reduce((current, progress, index) => followFlash(current, progress, index * 100), noFlash);
    expect(record.notVerified).toEqual(notVerified);
  });
});

describe('what the image rows show', () => {
  const view = (patch: Partial<FlashView>): FlashView => ({ image: 'setup', fraction: 0.5, secondsLeft: 20, notVerified: {}, ...patch });
  const progress = (fraction: number, secondsLeft: number | null = null) => ({ kind: 'progress', fraction, secondsLeft });
  const note = (key: string) => ({ kind: 'note', key });
  it.each<[string, StepStatus[], FlashView | null, unknown[]]>([
    ['no write reported', ['Progress', 'Pending', 'Pending'], null, [null, null, null]],
    ['the setup image being written', ['Progress', 'Pending', 'Pending'], view({}), [progress(0.5, 20), null, null]],
    ['the setup image read back', ['Progress', 'Pending', 'Pending'], view({ fraction: 1, secondsLeft: null }), [progress(1), null, null]],
    [
      'the setup image finished without a read-back',
      ['Progress', 'Pending', 'Pending'],
      view({ fraction: 1, secondsLeft: null, notVerified: { setup: 'upload-not-allowed' } }),
      [note('keloReadBackNotAllowed'), null, null],
    ],
    [
      'the note stays on the done row',
      ['Success', 'Progress', 'Pending'],
      view({ fraction: 1, secondsLeft: null, notVerified: { setup: 'plain-dfu' } }),
      [note('keloReadBackPlainDfu'), null, null],
    ],
    [
      'the program image being written under it',
      ['Success', 'Success', 'Progress'],
      view({ image: 'program', fraction: 0.3, secondsLeft: 40, notVerified: { setup: 'plain-dfu' } }),
      [note('keloReadBackPlainDfu'), null, progress(0.3, 40)],
    ],
    [
      'both finished without a read-back',
      ['Success', 'Success', 'Progress'],
      view({ image: 'program', fraction: 1, secondsLeft: null, notVerified: { setup: 'upload-refused', program: 'upload-refused' } }),
      [note('keloReadBackRefused'), null, note('keloReadBackRefused')],
    ],
    [
      'a failed row shows no note',
      ['Success', 'Error', 'Error'],
      view({ image: 'program', fraction: 1, secondsLeft: null, notVerified: { program: 'plain-dfu' } }),
      [null, null, null],
    ],
    [
      'Try again: the row runs again before its image is written again',
      ['Progress', 'Pending', 'Pending'],
      view({ image: 'program', fraction: 1, secondsLeft: null, notVerified: { setup: 'plain-dfu', program: 'plain-dfu' } }),
      [null, null, null],
    ],
    [
      'the memory row writes no image',
      ['Success', 'Progress', 'Pending'],
      view({ image: 'program', fraction: 0.5 }),
      [null, null, null],
    ],
  ])('%s', (_, statuses, flash, details) => {
    expect(imageRowDetails(statuses, flash)).toEqual(details);
  });
});
