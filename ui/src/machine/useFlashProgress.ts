import { useEffect, useState } from 'preact/hooks';
import type { Bridge } from '../bridge';
import { estimateSecondsLeft, type ProgressSample } from '../view/timeLeft';
import { isFlashProgress, overallFraction, type FlashImage } from './flashProgress';

/** What the page shows of the image being written. */
export interface FlashView {
  image: FlashImage;
  fraction: number;
  secondsLeft: number | null;
}

interface Track {
  image: FlashImage;
  samples: ProgressSample[];
}

const TICK_MS = 1000;
const monotonicNow = () => performance.now();

/**
 * Follows "flash-progress" for the life of the page: the image being written, how far it is and
 * the time left. A new image, or the same image starting over (Try again), starts a new track.
 * Each report is also written to the console, where the end-to-end walks read it.
 */
export function useFlashProgress(bridge: Bridge, clock: () => number = monotonicNow): FlashView | null {
  const [track, setTrack] = useState<Track | null>(null);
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
        const sample = { at, fraction: overallFraction(payload) };
        setNow(at);
        setTrack((current) => {
          const last = current?.samples[current.samples.length - 1];
          if (!current || current.image !== payload.image || !last || sample.fraction < last.fraction) {
            return { image: payload.image, samples: [sample] };
          }
          return { image: current.image, samples: [...current.samples, sample] };
        });
      }),
    [bridge, clock],
  );

  // The estimate follows the time also while no report comes (a stall).
  const writing = track !== null && track.samples[track.samples.length - 1].fraction < 1;
  useEffect(() => {
    if (!writing) return;
    const timer = setInterval(() => setNow(clock()), TICK_MS);
    return () => clearInterval(timer);
  }, [writing, clock]);

  if (!track) return null;
  const last = track.samples[track.samples.length - 1];
  return { image: track.image, fraction: last.fraction, secondsLeft: estimateSecondsLeft(track.samples, now) };
}
