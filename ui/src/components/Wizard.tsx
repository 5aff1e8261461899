import type { Bridge } from '../bridge';
import { useFlashProgress } from '../machine/useFlashProgress';
import { useWizard } from '../machine/useWizard';
import type { WizardStateName } from '../machine/wizardMachine';
import { Screen } from '../screens/Screen';
import { actionBar } from '../view/rules';
import { ActionBar } from './ActionBar';
import { AppShell } from './AppShell';

/** Starts the wizard's machine and shows the screen and action bar of its current state. */
export function Wizard({ bridge }: { bridge: Bridge }) {
  const [snapshot, send] = useWizard(bridge);
  const flash = useFlashProgress(bridge);
  const state = snapshot.value as WizardStateName;
  const { context } = snapshot;
  return (
    <AppShell actionBar={<ActionBar content={actionBar(state, context)} send={send} />}>
      <Screen state={state} context={context} flash={flash} />
    </AppShell>
  );
}
