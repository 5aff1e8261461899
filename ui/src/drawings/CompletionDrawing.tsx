import { Controller } from './Controller';
import { Drawing } from './Drawing';

const CENTRE = { x: 95.5, y: 122 };

function CheckMark() {
  return (
    <g class="kd-check">
      <circle cx={CENTRE.x} cy={CENTRE.y} r={21} />
      <path d={`M${CENTRE.x - 9} ${CENTRE.y + 0.5}l6 6l12 -12`} />
    </g>
  );
}

/** The controller dimmed, with a glowing check mark over its centre. */
export function CompletionDrawing({ label }: { label: string }) {
  return (
    <Drawing kind="completion" width={191} height={244} label={label}>
      <defs>
        <filter id="completion-glow" x="0" y="0" width="191" height="244" filterUnits="userSpaceOnUse">
          <feGaussianBlur stdDeviation="20" />
        </filter>
      </defs>
      <Controller dimmed />
      <circle class="kd-check-glow" cx={CENTRE.x} cy={CENTRE.y} r={21} filter="url(#completion-glow)" />
      <CheckMark />
    </Drawing>
  );
}
