// Records exchanged with the host, and the checks that keep malformed answers out of the machine.

export interface DevicePort {
  portName: string;
  isDfu: boolean;
}

/** The controller description; the wizard never reads it, it only passes it along. */
export type DeviceInfo = unknown;

export type FoundDevice = [DeviceInfo, DevicePort];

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

export function isInstallStatus(value: unknown): value is InstallStatus {
  return typeof value === 'string' && (INSTALL_STATUSES as readonly string[]).includes(value);
}

export function asDevicePort(value: unknown): DevicePort | null {
  if (typeof value !== 'object' || value === null) return null;
  const { portName, isDfu } = value as Record<string, unknown>;
  if (typeof portName !== 'string' || typeof isDfu !== 'boolean') return null;
  return { portName, isDfu };
}

/** A find_device answer: [DeviceInfo, DevicePort]; anything else counts as "nothing found". */
export function asFoundDevice(value: unknown): FoundDevice | null {
  if (!Array.isArray(value) || value.length !== 2) return null;
  const port = asDevicePort(value[1]);
  return port ? [value[0], port] : null;
}
