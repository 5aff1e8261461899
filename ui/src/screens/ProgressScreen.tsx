import { ControllerCaption } from '../components/ControllerCaption';
import { StepList, type StepDetail } from '../components/StepList';
import { ProgressDrawing } from '../drawings/ProgressDrawing';
import type { TextKey } from '../i18n/en';
import { useTranslate } from '../i18n/I18n';
import type { FlashView } from '../machine/useFlashProgress';
import type { WizardContext } from '../machine/wizardMachine';
import { imageRowDetails } from '../view/imageRows';
import { ledStates, stepStatuses } from '../view/rules';
import { durationText } from '../view/timeLeft';
import { ScreenTitles } from './ScreenTitles';

/** The three reset steps and the controller's LEDs, following the installation's progress, and which controller it is. */
export function ProgressScreen({ context, flash }: { context: WizardContext; flash?: FlashView | null }) {
  const t = useTranslate();
  const { flashSetupStatus, flashProgramStatus } = context;
  const statuses = stepStatuses(flashSetupStatus, flashProgramStatus);
  const texts: TextKey[] = ['keloConfigurationStep1', 'keloConfigurationStep2', 'keloConfigurationStep3'];
  // Under the rows that write an image: its progress, or the note that it was not read back.
  const details = imageRowDetails(statuses, flash ?? null).map((shown): StepDetail => {
    if (!shown) return {};
    if (shown.kind === 'note') return { note: t(shown.key) };
    const percent = `${Math.floor(shown.fraction * 100)} %`;
    const left = shown.secondsLeft === null ? '' : ` · ${t('keloConfigurationTimeLeft', durationText(shown.secondsLeft))}`;
    return { progress: { fraction: shown.fraction, label: percent + left } };
  });
  return (
    <section class="screen screen--progress">
      <ScreenTitles title={t('keloConfigurationTitle')} subtitle={t('keloConfigurationSubtitle')} />
      <figure class="screen__figure">
        <ProgressDrawing leds={ledStates(flashSetupStatus, flashProgramStatus)} label={t('keloConfigurationTitle')} />
        <ControllerCaption controller={context.controller} attached={context.attached} done={false} />
      </figure>
      <StepList steps={texts.map((key, index) => ({ text: t(key), status: statuses[index], ...details[index] }))} />
    </section>
  );
}
