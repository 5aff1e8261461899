import { IconInfoCircle } from '@tabler/icons-preact';
import { useTranslate } from '../i18n/I18n';
import type { Controller } from '../machine/wizardMachine';
import { controllerLabels, severalAttachedNotice } from '../view/controllerName';

/**
 * Names the controller under its drawing. When others are attached, one line says so and names
 * this one within it. `done`: the reset is over (the completion screen).
 */
export function ControllerCaption({ controller, attached, done }: { controller: Controller | null; attached: number; done: boolean }) {
  const t = useTranslate();
  if (!controller) return null;
  const notice = severalAttachedNotice(controller, attached, done, t);
  return (
    <figcaption class="controller-caption">
      {notice ? (
        <span class="controller-caption__notice">
          <IconInfoCircle class="controller-caption__icon" size={16} stroke={1.5} aria-hidden="true" />
          <span>
            {notice[0]}
            <span class="controller-caption__name">{notice[1]}</span>
            {notice[2]}
          </span>
        </span>
      ) : (
        <span class="controller-caption__name">{controllerLabels(controller, t).caption}</span>
      )}
    </figcaption>
  );
}
