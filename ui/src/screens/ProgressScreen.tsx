import { StepList } from '../components/StepList';
import { ProgressDrawing } from '../drawings/ProgressDrawing';
import type { TextKey } from '../i18n/en';
import { useTranslate } from '../i18n/I18n';
import type { WizardContext } from '../machine/wizardMachine';
import { ledStates, stepStatuses } from '../view/rules';
import { ScreenTitles } from './ScreenTitles';

/** The three reset steps and the controller's LEDs, following the installation's progress. */
export function ProgressScreen({ context }: { context: WizardContext }) {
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
