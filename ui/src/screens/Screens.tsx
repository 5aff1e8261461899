import keloDevice from '../assets/kelo-device.webp';
import { CompletionDrawing } from '../drawings/CompletionDrawing';
import { ConnectDrawing } from '../drawings/ConnectDrawing';
import { ProgressDrawing } from '../drawings/ProgressDrawing';
import { ResetDrawing } from '../drawings/ResetDrawing';
import { useTranslate } from '../i18n/I18n';
import { StepList } from '../components/StepList';
import type { TextKey } from '../i18n/en';
import type { WizardContext, WizardStateName } from '../machine/wizardMachine';
import { ledStates, screenOf, splashSubtitleKey, stepStatuses } from '../view/rules';
import { ScreenTitles } from './ScreenTitles';

// One screen per group of wizard states; each is a function of the machine's state and context.

function WelcomeScreen({ state, drivers }: { state: WizardStateName; drivers: boolean | null }) {
  const t = useTranslate();
  return (
    <section class="screen screen--welcome">
      <div class="welcome-tile">
        <img class="welcome-tile__device" src={keloDevice} alt="KELO Vostrel" />
      </div>
      <ScreenTitles title={t('splashTitle')} subtitle={t(splashSubtitleKey(state, drivers))} />
    </section>
  );
}

function ConnectScreen() {
  const t = useTranslate();
  return (
    <section class="screen screen--connect">
      <ScreenTitles title={t('keloConnectUsbTitle')} subtitle={t('keloConnectUsbSubtitle')} />
      <ConnectDrawing label={t('keloConnectUsbAlt')} />
    </section>
  );
}

function ResetScreen({ manual }: { manual: boolean }) {
  const t = useTranslate();
  const [title, subtitle]: TextKey[] = manual
    ? ['keloBootModeManualTitle', 'keloBootModeManualSubtitle']
    : ['keloResetTitle', 'keloResetSubtitle'];
  return (
    <section class={`screen screen--${manual ? 'boot-mode-manual' : 'reset'}`}>
      <ScreenTitles title={t(title)} subtitle={t(subtitle)} />
      <ResetDrawing manual={manual} label={t(title)} />
    </section>
  );
}

function ProgressScreen({ context }: { context: WizardContext }) {
  const t = useTranslate();
  const { flashSetupStatus, flashProgramStatus } = context;
  const statuses = stepStatuses(flashSetupStatus, flashProgramStatus);
  const texts: TextKey[] = ['keloConfigurationStep1', 'keloConfigurationStep2', 'keloConfigurationStep3'];
  return (
    <section class="screen screen--progress">
      <ScreenTitles title={t('keloConfigurationTitle')} subtitle={t('keloConfigurationSubtitle')} />
      <ProgressDrawing leds={ledStates(flashSetupStatus, flashProgramStatus)} label={t('keloConfigurationTitle')} />
      <StepList steps={texts.map((key, index) => ({ text: t(key), status: statuses[index] }))} />
    </section>
  );
}

function CompletionScreen() {
  const t = useTranslate();
  return (
    <section class="screen screen--completion">
      <ScreenTitles title={t('keloConfigurationCompleteTitle')} subtitle={t('keloConfigurationCompleteSubtitle')} />
      <CompletionDrawing label={t('keloConfigurationCompleteTitle')} />
    </section>
  );
}

export function Screen({ state, context }: { state: WizardStateName; context: WizardContext }) {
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
      return <ProgressScreen context={context} />;
    case 'completion':
      return <CompletionScreen />;
  }
}
