import { ResetDrawing } from '../drawings/ResetDrawing';
import type { TextKey } from '../i18n/en';
import { useTranslate } from '../i18n/I18n';
import { ScreenTitles } from './ScreenTitles';

/** Pressing the reset button: once to leave the boot loader, or twice by hand to enter it. */
export function ResetScreen({ manual }: { manual: boolean }) {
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
