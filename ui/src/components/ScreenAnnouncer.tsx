import { useEffect, useState } from 'preact/hooks';

/**
 * What a screen reader should hear of the screen on show: its title, the controller it works on
 * (and that others are attached), and each step row with its status.
 */
export function screenAnnouncement(root: ParentNode): string {
  const title = root.querySelector('.screen__title')?.textContent?.trim() ?? '';
  const controller = root.querySelector('.controller-caption')?.textContent?.trim().replace(/[.]$/, '') ?? '';
  const rows = [...root.querySelectorAll('.step-row')].map((row) => row.textContent?.trim() ?? '');
  return [title, controller, ...rows].filter((text) => text !== '').join('. ');
}

/**
 * A polite live region that says the screen's title, controller and step rows whenever they change.
 * It reads what is drawn, after each render, so that it never tells anything the screen does not show.
 */
export function ScreenAnnouncer() {
  const [text, setText] = useState('');
  useEffect(() => {
    setText(screenAnnouncement(document));
  });
  return (
    <div class="visually-hidden" role="status" aria-live="polite" aria-atomic="true">
      {text}
    </div>
  );
}
