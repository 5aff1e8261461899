import { describe, expect, it } from 'vitest';
import { asDevicePort, asFoundDevice, asFoundDevices, knownSerial } from '../src/machine/device';
import { info } from './scriptedBridge';

describe('device records', () => {
  it.each<[string, unknown, unknown]>([
    ['with its place', { portName: 'COM7', isDfu: false, usbPath: '1-4.2' }, { portName: 'COM7', isDfu: false, usbPath: '1-4.2' }],
    ['place unknown', { portName: 'COM7', isDfu: true, usbPath: null }, { portName: 'COM7', isDfu: true, usbPath: null }],
    ['from an older host, without a place', { portName: 'COM7', isDfu: false }, { portName: 'COM7', isDfu: false, usbPath: null }],
    ['an empty place', { portName: 'COM7', isDfu: false, usbPath: '' }, { portName: 'COM7', isDfu: false, usbPath: null }],
    ['a place that is not a text', { portName: 'COM7', isDfu: false, usbPath: 4 }, { portName: 'COM7', isDfu: false, usbPath: null }],
    ['no port name', { isDfu: false, usbPath: '1-1' }, null],
    ['mode not a boolean', { portName: 'COM7', isDfu: 'no' }, null],
    ['not a record', 'COM7', null],
  ])('port %s', (_, value, port) => {
    expect(asDevicePort(value)).toEqual(port);
  });

  const port = { portName: '/dev/ttyACM0', isDfu: false, usbPath: '1-1' };
  it.each<[string, unknown, unknown]>([
    ['a pair', [info(false), port], [info(false), port]],
    ['an unreadable description: found, unnamed', [{ deviceModel: 'Kelo' }, port], [null, port]],
    ['no description at all: found, unnamed', [null, port], [null, port]],
    ['a bad port', [info(false), { portName: 3 }], null],
    ['three elements', [info(false), port, port], null],
    ['not a list', 'NotFound', null],
  ])('find answer: %s', (_, value, found) => {
    expect(asFoundDevice(value)).toEqual(found);
  });

  it.each<[string, unknown, number | null]>([
    ['two controllers', [[info(false), port], [info(true), { ...port, isDfu: true, usbPath: '1-2' }]], 2],
    ['none', [], 0],
    ['unreadable entries left out', [[info(false), port], 'odd', [info(false)]], 1],
    ['not a list', { controllers: [] }, null],
  ])('listing: %s', (_, value, count) => {
    expect(asFoundDevices(value)?.length ?? null).toBe(count);
  });

  it.each<[string, string, string | null]>([
    ['a serial', 'KV-000001', 'KV-000001'],
    ['the boot loader\'s "-"', '-', null],
    ['empty', '', null],
    ['blanks around it', ' KV-000001 ', 'KV-000001'],
  ])('serial: %s', (_, serial, known) => {
    expect(knownSerial({ ...info(false), serial })).toBe(known);
  });
});
