import { IconArrowRight, IconRefresh } from '@tabler/icons-preact';
import { useTranslate } from '../i18n/I18n';
import type { WizardEvent } from '../machine/wizardMachine';
import type { ActionBarContent } from '../view/rules';
import { PrimaryButton } from './PrimaryButton';
import { Spinner } from './Spinner';

const icons = { 'arrow-right': IconArrowRight, retry: IconRefresh };

/** The band under the screen: one button, the busy spinner, or nothing. */
export function ActionBar({ content, send }: { content: ActionBarContent; send: (event: WizardEvent) => void }) {
  const t = useTranslate();
  let element = null;
  if (content.kind === 'spinner') element = <Spinner />;
  if (content.kind === 'button') {
    const Icon = icons[content.icon];
    element = (
      <PrimaryButton
        label={t(content.label)}
        icon={<Icon class="button-primary__icon" size={16} stroke={1} aria-hidden="true" />}
        onClick={() => send({ type: content.event })}
      />
    );
  }
  return <div class="action-bar">{element}</div>;
}
