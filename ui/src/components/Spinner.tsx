import { useTranslate } from '../i18n/I18n';

/** The busy mark of the action bar, named for screen readers. */
export function Spinner() {
  const t = useTranslate();
  return (
    <span class="spinner" role="progressbar" aria-busy="true" aria-label={t('spokenBusy')}>
      <svg class="spinner__svg" viewBox="0 0 48 48" aria-hidden="true">
        <circle class="spinner__arc" cx="24" cy="24" r="20" />
      </svg>
    </span>
  );
}
