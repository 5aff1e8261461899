import type { Bridge } from '../bridge';
import { useFlashProgress } from '../machine/useFlashProgress';
import { useWizard } from '../machine/useWizard';
import type { WizardStateName } from '../machine/wizardMachine';
import { Screen } from '../screens/Screen';
import { actionBar } from '../view/rules';
import { ActionBar } from './ActionBar';
import { AppShell } from './AppShell';
import { ScreenAnnouncer } from './ScreenAnnouncer';
import { useScreenFocus } from './useScreenFocus';

/** Starts the wizard's machine and shows the screen and action bar of its current state. */
export function Wizard({ bridge }: { bridge: Bridge }) {
  const [snapshot, send] = useWizard(bridge);
  const flash = useFlashProgress(bridge);
  const state = snapshot.value as WizardStateName;
  const { context } = snapshot;
  const bar = actionBar(state, context);
  useScreenFocus(`${state} ${bar.kind === 'button' ? bar.label : bar.kind}`);
  return (
    <AppShell actionBar={<ActionBar content={bar} send={send} />}>
      <Screen state={state} context={context} flash={flash} />
      <ScreenAnnouncer />
    </AppShell>
  );
}
