import { ConnectDrawing } from '../drawings/ConnectDrawing';
import { useTranslate } from '../i18n/I18n';
import { ScreenTitles } from './ScreenTitles';

export function ConnectScreen() {
  const t = useTranslate();
  return (
    <section class="screen screen--connect">
      <ScreenTitles title={t('keloConnectUsbTitle')} subtitle={t('keloConnectUsbSubtitle')} />
      <ConnectDrawing label={t('keloConnectUsbAlt')} />
    </section>
  );
}
