import type { Actor } from 'xstate';
import type { WizardMachine } from './wizardMachine';

type Log = (line: string) => void;

/**
 * Writes the state name and then the whole context to the console whenever either changes.
 * The host forwards console lines to its standard output, where tests look for "********** STATE ".
 */
export function traceStates(actor: Actor<WizardMachine>, log: Log = (line) => console.log(line)): () => void {
  let lastState: unknown;
  let lastContext: unknown;
  const write = () => {
    const snapshot = actor.getSnapshot();
    if (snapshot.value === lastState && snapshot.context === lastContext) return;
    lastState = snapshot.value;
    lastContext = snapshot.context;
    log(`********** STATE ${String(snapshot.value)}`);
    log(JSON.stringify(snapshot.context, null, 4));
  };
  write();
  const subscription = actor.subscribe({ next: write, error: () => {} });
  return () => subscription.unsubscribe();
}
