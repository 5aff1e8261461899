import { useEffect, useState } from 'preact/hooks';
import { createActor, type SnapshotFrom } from 'xstate';
import type { Bridge } from '../bridge';
import { traceStates } from './stateTrace';
import { createWizardMachine, type WizardEvent, type WizardMachine } from './wizardMachine';

export type WizardSnapshot = SnapshotFrom<WizardMachine>;

/** Runs one wizard machine for the life of the calling component. */
export function useWizard(bridge: Bridge): [WizardSnapshot, (event: WizardEvent) => void] {
  const [actor] = useState(() => createActor(createWizardMachine(bridge)));
  const [snapshot, setSnapshot] = useState(() => actor.getSnapshot());
  useEffect(() => {
    const stopTrace = traceStates(actor);
    const subscription = actor.subscribe((next) => setSnapshot(next));
    actor.start();
    return () => {
      subscription.unsubscribe();
      stopTrace();
      actor.stop();
    };
  }, [actor]);
  const [send] = useState(() => (event: WizardEvent) => actor.send(event));
  return [snapshot, send];
}
