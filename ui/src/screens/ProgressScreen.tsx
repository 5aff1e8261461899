import { ControllerCaption } from '../components/ControllerCaption';
import { StepList, type StepProgress } from '../components/StepList';
import { ProgressDrawing } from '../drawings/ProgressDrawing';
import type { TextKey } from '../i18n/en';
import { useTranslate } from '../i18n/I18n';
import type { FlashView } from '../machine/useFlashProgress';
import type { WizardContext } from '../machine/wizardMachine';
import { ledStates, stepStatuses } from '../view/rules';
import { durationText } from '../view/timeLeft';
import { ScreenTitles } from './ScreenTitles';

// The rows whose work is writing an image: row 1 the setup image, row 3 the program image.
const IMAGE_ROW = { setup: 0, program: 2 } as const;

/** The three reset steps and the controller's LEDs, following the installation's progress, and which controller it is. */
export function ProgressScreen({ context, flash }: { context: WizardContext; flash?: FlashView | null }) {
  const t = useTranslate();
  const { flashSetupStatus, flashProgramStatus } = context;
  const statuses = stepStatuses(flashSetupStatus, flashProgramStatus);
  const texts: TextKey[] = ['keloConfigurationStep1', 'keloConfigurationStep2', 'keloConfigurationStep3'];
  const progressRow = flash && statuses[IMAGE_ROW[flash.image]] === 'Progress' ? IMAGE_ROW[flash.image] : -1;
  const progress = (index: number): StepProgress | undefined => {
    if (!flash || index !== progressRow) return undefined;
    const percent = `${Math.floor(flash.fraction * 100)} %`;
    const left = flash.secondsLeft === null ? '' : ` · ${t('keloConfigurationTimeLeft', durationText(flash.secondsLeft))}`;
    return { fraction: flash.fraction, label: percent + left };
  };
  return (
    <section class="screen screen--progress">
      <ScreenTitles title={t('keloConfigurationTitle')} subtitle={t('keloConfigurationSubtitle')} />
      <figure class="screen__figure">
        <ProgressDrawing leds={ledStates(flashSetupStatus, flashProgramStatus)} label={t('keloConfigurationTitle')} />
        <ControllerCaption controller={context.controller} attached={context.attached} done={false} />
      </figure>
      <StepList
        steps={texts.map((key, index) => ({ text: t(key), status: statuses[index], progress: progress(index) }))}
      />
    </section>
  );
}
