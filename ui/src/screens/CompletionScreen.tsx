import { ControllerCaption } from '../components/ControllerCaption';
import { CompletionDrawing } from '../drawings/CompletionDrawing';
import { useTranslate } from '../i18n/I18n';
import type { WizardContext } from '../machine/wizardMachine';
import { ScreenTitles } from './ScreenTitles';

/** The reset is done: which controller it was, under the drawing. */
export function CompletionScreen({ context }: { context: WizardContext }) {
  const t = useTranslate();
  return (
    <section class="screen screen--completion">
      <ScreenTitles title={t('keloConfigurationCompleteTitle')} subtitle={t('keloConfigurationCompleteSubtitle')} />
      <figure class="screen__figure">
        <CompletionDrawing label={t('keloConfigurationCompleteTitle')} />
        <ControllerCaption controller={context.controller} attached={context.attached} done />
      </figure>
    </section>
  );
}
