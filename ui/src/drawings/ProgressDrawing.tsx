import type { LedState } from '../view/rules';
import { Controller, LedGlowFilter, LitLed } from './Controller';
import { Drawing } from './Drawing';

/** The controller whose four status LEDs follow the reset's progress. */
export function ProgressDrawing({ leds, label }: { leds: LedState[]; label: string }) {
  const classes = ['animation__device-kelo--configuration', ...leds.map(({ led, status }) => `kelo__led-${led}--${status}`)];
  return (
    <Drawing kind="progress" class={classes.join(' ')} width={191} height={244} label={label}>
      <LedGlowFilter />
      <Controller />
      {leds.map(({ led }) => (
        <LitLed key={led} led={led} />
      ))}
    </Drawing>
  );
}
