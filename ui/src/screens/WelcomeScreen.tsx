import keloDevice from '../assets/kelo-device.webp';
import { useTranslate } from '../i18n/I18n';
import type { WizardStateName } from '../machine/wizardMachine';
import { splashSubtitleKey } from '../view/rules';
import { ScreenTitles } from './ScreenTitles';

/** The picture of the controller on its tile, above the welcome texts. */
export function WelcomeScreen({ state, drivers }: { state: WizardStateName; drivers: boolean | null }) {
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
