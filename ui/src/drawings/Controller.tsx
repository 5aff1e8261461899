import { KELO_LABEL } from './letteringPaths';

// The controller's front as line art, in a 191 x 244 box: DIN-rail housing, screw terminal
// blocks top and bottom, the front panel with its label, four status LEDs, the reset button
// under LED 1 and the USB-C socket. Colours come from the drawing's (dark) colour scheme.

export const CONTROLLER_WIDTH = 191;
export const CONTROLLER_HEIGHT = 244;

export const LED_X = [46, 70, 94, 118] as const;
export const LED_Y = 122;
export const RESET_BUTTON = { x: 46, y: 147, r: 5.5 } as const;
export const USB_SOCKET_X = 95.5;
export const BODY_BOTTOM = 240;

function Terminals({ y, count, screwsFirst }: { y: number; count: number; screwsFirst: boolean }) {
  const left = 27;
  const width = 137;
  const pitch = width / count;
  const screwY = screwsFirst ? y + 16 : y + 30;
  const entryY = screwsFirst ? y + 32 : y + 6;
  return (
    <g>
      <rect class="kd-line-soft" x={left} y={y} width={width} height={46} rx={4} />
      {Array.from({ length: count }, (_, i) => {
        const cx = left + pitch * (i + 0.5);
        return (
          <g key={i}>
            <rect class="kd-line-soft" x={cx - 6} y={entryY} width={12} height={8} rx={1.5} />
            <circle class="kd-line" cx={cx} cy={screwY} r={6} />
            <path class="kd-line-soft" d={`M${cx - 3.2} ${screwY - 3.2}l6.4 6.4m0 -6.4l-6.4 6.4`} />
            {i > 0 && <path class="kd-line-soft" d={`M${left + pitch * i} ${y + 5}v36`} />}
          </g>
        );
      })}
    </g>
  );
}

/** The unlit outline of each status LED; always visible. */
export function LedOutlines() {
  return (
    <g>
      {LED_X.map((x, i) => (
        <rect key={i} id={`led-${i + 1}-off`} class="kd-led-off" x={x - 4} y={LED_Y - 4} width={8} height={8} rx={1} />
      ))}
    </g>
  );
}

/** Softens the LED glows; one per drawing that has lit LEDs. */
export function LedGlowFilter() {
  return (
    <defs>
      <filter id="led-glow-soft" x="-50%" y="-50%" width="200%" height="200%">
        <feGaussianBlur stdDeviation="3" />
      </filter>
    </defs>
  );
}

/** The lit element of one LED: its light and, behind it, a glow 30 units across. */
export function LitLed({ led }: { led: 1 | 2 | 3 | 4 }) {
  const x = LED_X[led - 1];
  return (
    <g id={`led-${led}`} class="kd-led">
      <rect id={`led-${led}-glow`} class="kd-led-glow" x={x - 15} y={LED_Y - 15} width={30} height={30} rx={10} filter="url(#led-glow-soft)" />
      <rect id={`led-${led}-light`} class="kd-led-light" x={x - 4} y={LED_Y - 4} width={8} height={8} rx={1} />
    </g>
  );
}

export function ControllerOutline() {
  return (
    <g>
      <rect class="kd-line" x={83} y={BODY_BOTTOM - 2} width={25} height={5} rx={1.5} />
      <rect class="kd-body" x={18} y={4} width={155} height={BODY_BOTTOM - 4} rx={10} />
    </g>
  );
}

export function ControllerDetails() {
  return (
    <g>
      <Terminals y={13} count={6} screwsFirst={false} />
      <path class="kd-line-soft" d="M18 67H173M18 177H173" />
      <rect class="kd-line" x={26} y={74} width={139} height={96} rx={6} />
      <rect class="kd-line-soft" x={33} y={81} width={125} height={24} rx={3} />
      <rect class="kd-accent-fill" x={40} y={86.5} width={2} height={13} rx={0.5} />
      <path class="kd-fill" transform="translate(48 97.5)" d={KELO_LABEL} />
      <path class="kd-line-soft" d="M128 90.5h22M136 96.5h14" />
      <LedOutlines />
      <circle class="kd-line" cx={RESET_BUTTON.x} cy={RESET_BUTTON.y} r={RESET_BUTTON.r} />
      <circle class="kd-reset-dot" cx={RESET_BUTTON.x} cy={RESET_BUTTON.y} r={2} />
      <rect class="kd-line" x={USB_SOCKET_X - 13} y={151} width={26} height={10} rx={5} />
      <path class="kd-line-soft" d={`M${USB_SOCKET_X - 7} 156h14`} />
      <path class="kd-line-soft" d="M136 118h14M140 124h10" />
      <Terminals y={185} count={4} screwsFirst />
    </g>
  );
}

/** The whole controller; `dimmed` lowers every inner detail to 30 %. */
export function Controller({ dimmed = false }: { dimmed?: boolean }) {
  return (
    <g>
      <ControllerOutline />
      <g opacity={dimmed ? 0.3 : undefined}>
        <ControllerDetails />
      </g>
    </g>
  );
}
