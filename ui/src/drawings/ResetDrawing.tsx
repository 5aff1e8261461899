import { Controller, LedGlowFilter, LitLed, RESET_BUTTON } from './Controller';
import { Drawing } from './Drawing';

const OFFSET_X = 68;

/**
 * The controller with a pointer at its reset button. In manual boot mode the LED above the
 * button blinks, as it does on the device once the boot loader runs.
 */
export function ResetDrawing({ label, manual = false }: { label: string; manual?: boolean }) {
  const width = manual ? 259 : 260;
  const height = manual ? 244 : 245;
  const button = { x: OFFSET_X + RESET_BUTTON.x, y: RESET_BUTTON.y };
  const pointer = { x: 14, y: button.y };
  return (
    <Drawing
      kind={manual ? 'boot-mode-manual' : 'reset'}
      class={manual ? 'animation__device-kelo--boot-mode-manual' : undefined}
      width={width}
      height={height}
      label={label}
    >
      {manual && <LedGlowFilter />}
      <g transform={`translate(${OFFSET_X} 0)`}>
        <Controller />
        {manual && <LitLed led={1} />}
      </g>
      <g class="kd-pointer">
        <circle class="kd-accent" cx={pointer.x} cy={pointer.y} r={10} />
        <circle class="kd-accent-fill" cx={pointer.x} cy={pointer.y} r={4} />
        <path class="kd-accent" d={`M${pointer.x + 10} ${pointer.y}H${button.x - RESET_BUTTON.r - 3}`} />
        <circle class="kd-accent" cx={button.x} cy={button.y} r={RESET_BUTTON.r + 3} />
      </g>
    </Drawing>
  );
}
