import { describe, expect, it } from 'vitest';
import { isFlashProgress, overallFraction } from '../src/machine/flashProgress';
import { durationText, estimateSecondsLeft, type ProgressSample } from '../src/view/timeLeft';

// A write that moves by `perSecond` of the whole every second, sampled every 100 ms, for `seconds`.
function steady(perSecond: number, seconds: number, from = 0): ProgressSample[] {
  const samples: ProgressSample[] = [];
  for (let at = 0; at <= seconds * 1000; at += 100) {
    samples.push({ at: from + at, fraction: Math.min(1, (perSecond * at) / 1000) });
  }
  return samples;
}

describe('time left', () => {
  it.each<[string, ProgressSample[], number, number | null]>([
    // name, samples, now (ms), expected seconds left (null: no estimate)
    ['nothing yet', [], 0, null],
    ['one report', [{ at: 0, fraction: 0.01 }], 5000, null],
    ['the first seconds', steady(0.02, 2.9), 2900, null],
    ['three seconds but hardly moved', steady(0.01, 4), 4000, null],
    ['steady at 2 % a second', steady(0.02, 10), 10000, 40],
    ['steady at 10 % a second', steady(0.1, 5), 5000, 5],
    ['steady, asked between two reports', steady(0.02, 10), 10050, 40.2],
    ['a short stall makes it grow', steady(0.02, 10), 15000, 60],
    ['a long stall hides it', steady(0.02, 10), 20001, null],
    ['done', steady(0.1, 10), 10000, null],
  ])('%s', (_name, samples, now, expected) => {
    const left = estimateSecondsLeft(samples, now);
    if (expected === null) expect(left).toBeNull();
    else expect(left).toBeCloseTo(expected, 6);
  });

  it.each([
    [0.4, '5 s'],
    [5, '5 s'],
    [38.2, '40 s'],
    [40, '40 s'],
    [59, '60 s'],
    [61, '1 min'],
    [150, '3 min'],
  ])('%s seconds read as "%s"', (seconds, text) => {
    expect(durationText(seconds)).toBe(text);
  });
});

describe('flash progress', () => {
  it.each([
    [{ image: 'setup', phase: 'erase', done: 0, total: 100 }, 0],
    [{ image: 'setup', phase: 'erase', done: 100, total: 100 }, 0.2],
    [{ image: 'program', phase: 'write', done: 50, total: 100 }, 0.56],
    [{ image: 'program', phase: 'write', done: 100, total: 100 }, 0.92],
    [{ image: 'program', phase: 'verify', done: 0, total: 100 }, 0.92],
    [{ image: 'program', phase: 'verify', done: 50, total: 100 }, 0.96],
    [{ image: 'program', phase: 'verify', done: 100, total: 100 }, 1],
    [{ image: 'program', phase: 'finish', done: 100, total: 100 }, 1],
    [{ image: 'setup', phase: 'write', done: 200, total: 100 }, 0.92],
    [{ image: 'setup', phase: 'verify', done: 5, total: 0 }, 1],
  ] as const)('%j is %f of the whole', (progress, fraction) => {
    expect(overallFraction(progress)).toBeCloseTo(fraction, 9);
  });

  it.each([
    [{ image: 'setup', phase: 'write', done: 1, total: 2 }, true],
    [{ image: 'other', phase: 'write', done: 1, total: 2 }, false],
    [{ image: 'setup', phase: 'verify', done: 1, total: 2 }, true],
    [{ image: 'setup', phase: 'finish', done: 2, total: 2, readBack: 'verified' }, true],
    [{ image: 'setup', phase: 'finish', done: 2, total: 2, readBack: 'not-a-reason' }, true],
    [{ image: 'setup', phase: 'check', done: 1, total: 2 }, false],
    [{ image: 'setup', phase: 'write', done: '1', total: 2 }, false],
    [{ image: 'setup', phase: 'write', done: -1, total: 2 }, false],
    ['setup', false],
    [null, false],
  ])('%j is a report: %s', (payload, valid) => {
    expect(isFlashProgress(payload)).toBe(valid);
  });
});
