import type { FlashView } from '../machine/useFlashProgress';
import type { WizardContext, WizardStateName } from '../machine/wizardMachine';
import { screenOf } from '../view/rules';
import { CompletionScreen } from './CompletionScreen';
import { ConnectScreen } from './ConnectScreen';
import { ProgressScreen } from './ProgressScreen';
import { ResetScreen } from './ResetScreen';
import { WelcomeScreen } from './WelcomeScreen';

/** The screen of the wizard's current state; screens keep no state of their own. */
export function Screen({
  state,
  context,
  flash = null,
}: {
  state: WizardStateName;
  context: WizardContext;
  flash?: FlashView | null;
}) {
  switch (screenOf(state)) {
    case 'welcome':
      return <WelcomeScreen state={state} drivers={context.drivers} />;
    case 'connect':
      return <ConnectScreen />;
    case 'reset':
      return <ResetScreen manual={false} />;
    case 'boot-mode-manual':
      return <ResetScreen manual />;
    case 'progress':
      return <ProgressScreen context={context} flash={flash} />;
    case 'completion':
      return <CompletionScreen context={context} />;
  }
}
