import { CompletionDrawing } from '../drawings/CompletionDrawing';
import { useTranslate } from '../i18n/I18n';
import { ScreenTitles } from './ScreenTitles';

export function CompletionScreen() {
  const t = useTranslate();
  return (
    <section class="screen screen--completion">
      <ScreenTitles title={t('keloConfigurationCompleteTitle')} subtitle={t('keloConfigurationCompleteSubtitle')} />
      <CompletionDrawing label={t('keloConfigurationCompleteTitle')} />
    </section>
  );
}
