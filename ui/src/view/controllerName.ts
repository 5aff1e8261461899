import type { Translate } from '../i18n/translate';
import { knownSerial } from '../machine/device';
import type { Controller } from '../machine/wizardMachine';

// How the progress and completion screens name the controller being reset.

// What the page calls a controller whose description it could not read.
const PRODUCT = 'KELO Vostrel';

/** Model and type ("Kelo Lumo"); the boot loader's "Unknown" type is left out. */
export function controllerModel(controller: Controller): string {
  const model = controller.info?.deviceModel.trim() ?? '';
  if (model === '') return PRODUCT;
  const type = controller.info?.deviceType.trim() ?? '';
  return type === '' || type === 'Unknown' ? model : `${model} ${type}`;
}

export interface ControllerLabels {
  /** The line under the drawing: "Kelo Lumo · KV-000001", else the place or that the serial is unknown. */
  caption: string;
  /** Within a sentence: "Kelo Lumo KV-000001", "Kelo Lumo (USB 1-4.2)" or "Kelo Lumo". */
  inSentence: string;
}

export function controllerLabels(controller: Controller, t: Translate): ControllerLabels {
  const model = controllerModel(controller);
  const serial = knownSerial(controller.info);
  if (serial !== null) return { caption: `${model} · ${serial}`, inSentence: `${model} ${serial}` };
  if (controller.usbPath !== null) {
    const place = t('keloControllerPlace', controller.usbPath);
    return { caption: `${model} · ${place}`, inSentence: `${model} (${place})` };
  }
  return { caption: `${model} · ${t('keloControllerSerialUnknown')}`, inSentence: model };
}

/**
 * The line that says other controllers are attached, and which one this is, or null when it is
 * the only one. In parts: the controller's name is the part at index 1, between the words.
 * Known by its place, only this one is touched; with no place, the host takes the first one
 * listed each time, so the user is asked to leave only this one attached, and no claim is made
 * once the reset is over.
 */
export function severalAttachedNotice(controller: Controller, attached: number, done: boolean, t: Translate): string[] | null {
  if (attached < 2) return null;
  let key = done ? 'keloControllerSeveralAttachedDone' : 'keloControllerSeveralAttached';
  if (controller.usbPath === null) {
    if (done) return null;
    key = 'keloControllerSeveralAttachedPlaceUnknown';
  }
  // Filled but for the name, whose placeholder stays where the words put it.
  const [before, after = ''] = t(key, attached).split('{1}');
  return [before, controllerLabels(controller, t).inSentence, after];
}
