import { BODY_BOTTOM, Controller, USB_SOCKET_X } from './Controller';
import { Drawing } from './Drawing';

/** The controller with a USB-C plug and its cable under the socket. */
export function ConnectDrawing({ label }: { label: string }) {
  const x = USB_SOCKET_X;
  const tip = BODY_BOTTOM + 34;
  return (
    <Drawing kind="connect" width={191} height={379} label={label}>
      <Controller />
      <g class="kd-plug">
        <path class="kd-accent" d={`M${x - 5} ${BODY_BOTTOM + 17}l5 -5l5 5M${x} ${BODY_BOTTOM + 12}v12`} />
        <rect class="kd-accent" x={x - 10} y={tip} width={20} height={12} rx={4} />
        <path class="kd-accent" d={`M${x - 5} ${tip + 6}h10`} />
        <rect class="kd-accent kd-accent-body" x={x - 15} y={tip + 12} width={30} height={40} rx={7} />
        <path class="kd-accent" d={`M${x - 7} ${tip + 22}h14M${x - 7} ${tip + 27}h14`} />
        <path class="kd-accent" d={`M${x - 5} ${tip + 52}h10v10h-10z`} />
        <path class="kd-accent" d={`M${x} ${tip + 62}v14c0 12 -14 14 -14 28`} />
      </g>
    </Drawing>
  );
}
