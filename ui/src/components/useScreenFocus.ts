import { useEffect } from 'preact/hooks';

/**
 * Moves the keyboard focus when the screen changes (a new state, or a new button on the same
 * screen): to the action bar's primary button, or to the screen's title when there is none,
 * so that keyboard and screen-reader users start on the new screen.
 */
export function useScreenFocus(screenKey: string): void {
  useEffect(() => {
    const target =
      document.querySelector<HTMLElement>('.action-bar .button-primary') ??
      document.querySelector<HTMLElement>('.screen__title');
    target?.focus();
  }, [screenKey]);
}
