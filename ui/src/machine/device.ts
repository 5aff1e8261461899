// Records exchanged with the host, and the checks that keep malformed answers out of the machine.

export interface DevicePort {
  portName: string;
  isDfu: boolean;
  /** The controller's place on the bus ("1-4.2"), the same in both modes; null when unknown. */
  usbPath: string | null;
}

/**
 * The controller's description. The page names the controller by model, type and serial; the
 * boot loader knows neither type nor serial ("Unknown", "-"). Other members pass along unread.
 */
export interface DeviceInfo {
  deviceModel: string;
  deviceType: string;
  serial: string;
  [member: string]: unknown;
}

export type FoundDevice = [DeviceInfo | null, DevicePort];

export const INSTALL_STATUSES = [
  'Unknown',
  'Success',
  'Error',
  'CryptochipInitStart',
  'CryptochipInitSuccess',
  'CryptochipInitError',
  'MemoryInitStart',
  'MemoryInitSuccess',
  'MemoryInitError',
  'FirmwareInstallStart',
  'FirmwareInstallSuccess',
  'FirmwareInstallError',
  'InitComplete',
] as const;

export type InstallStatus = (typeof INSTALL_STATUSES)[number];

/** Values that say the reset failed: after one of them, the reset is not done, whatever follows. */
export const FAILED_PROGRAM_STATUSES: readonly InstallStatus[] = ['MemoryInitError', 'FirmwareInstallError', 'Error'];

export function isInstallStatus(value: unknown): value is InstallStatus {
  return typeof value === 'string' && (INSTALL_STATUSES as readonly string[]).includes(value);
}

/** A port record; one without `usbPath` (an older host), or with something else there, has no known place. */
export function asDevicePort(value: unknown): DevicePort | null {
  if (typeof value !== 'object' || value === null) return null;
  const { portName, isDfu, usbPath } = value as Record<string, unknown>;
  if (typeof portName !== 'string' || typeof isDfu !== 'boolean') return null;
  return { portName, isDfu, usbPath: typeof usbPath === 'string' && usbPath !== '' ? usbPath : null };
}

/** The description as the host sent it, when it has its three texts; null otherwise. */
export function asDeviceInfo(value: unknown): DeviceInfo | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const { deviceModel, deviceType, serial } = value as Record<string, unknown>;
  if (typeof deviceModel !== 'string' || typeof deviceType !== 'string' || typeof serial !== 'string') return null;
  return value as DeviceInfo;
}

/** The serial number, or null where the controller did not tell it ("-", as in its boot loader). */
export function knownSerial(info: DeviceInfo | null): string | null {
  const serial = info?.serial.trim() ?? '';
  return serial === '' || serial === '-' ? null : serial;
}

/**
 * A find_device answer: [DeviceInfo, DevicePort]; anything else counts as "nothing found".
 * The port decides: a description the page cannot read only leaves the controller unnamed.
 */
export function asFoundDevice(value: unknown): FoundDevice | null {
  if (!Array.isArray(value) || value.length !== 2) return null;
  const port = asDevicePort(value[1]);
  return port ? [asDeviceInfo(value[0]), port] : null;
}

/** A list_devices answer: every controller attached; null when it is not a list. */
export function asFoundDevices(value: unknown): FoundDevice[] | null {
  if (!Array.isArray(value)) return null;
  return value.map(asFoundDevice).filter((found): found is FoundDevice => found !== null);
}
