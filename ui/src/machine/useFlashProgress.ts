import { useEffect, useState } from 'preact/hooks';
import type { Bridge } from '../bridge';
import { estimateSecondsLeft } from '../view/timeLeft';
import { isFlashProgress, type FlashImage, type NotVerified } from './flashProgress';
import { followFlash, noFlash } from './flashTrack';

/** What the page shows of the image writes: the one reported last, and how each write ended. */
export interface FlashView {
  image: FlashImage;
  fraction: number;
  secondsLeft: number | null;
  /** The images whose last write ended without being read back, and why. */
  notVerified: Partial<Record<FlashImage, NotVerified>>;
}

const TICK_MS = 1000;
const monotonicNow = () => performance.now();

/**
 * Follows "flash-progress" for the life of the page: the image being written, how far it is, the
 * time left, and which image was written without a read-back. The host sends at most ten reports
 * a second; each one is a sample of the estimate. Each report is also written to the console,
 * where the end-to-end walks read it.
 */
export function useFlashProgress(bridge: Bridge, clock: () => number = monotonicNow): FlashView | null {
  const [record, setRecord] = useState(noFlash);
  const [now, setNow] = useState(clock);

  useEffect(
    () =>
      bridge.listen('flash-progress', (payload) => {
        if (!isFlashProgress(payload)) {
          console.warn('flash-progress event with an unknown form ignored', payload);
          return;
        }
        console.log(`********** FLASH ${JSON.stringify(payload)}`);
        const at = clock();
        setNow(at);
        setRecord((current) => followFlash(current, payload, at));
      }),
    [bridge, clock],
  );

  // The estimate follows the time also while no report comes (a stall).
  const { track, notVerified } = record;
  const writing = track !== null && track.samples[track.samples.length - 1].fraction < 1;
  useEffect(() => {
    if (!writing) return;
    const timer = setInterval(() => setNow(clock()), TICK_MS);
    return () => clearInterval(timer);
  }, [writing, clock]);

  if (!track) return null;
  const last = track.samples[track.samples.length - 1];
  return { image: track.image, fraction: last.fraction, secondsLeft: estimateSecondsLeft(track.samples, now), notVerified };
}
