import type { ComponentChildren } from 'preact';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { useTranslate } from '../i18n/I18n';
import { yearText } from '../view/yearText';
import { Wordmark } from './Wordmark';

/** True while the element's content is taller than the element, so that it scrolls. */
function useOverflow(ref: { current: HTMLElement | null }): boolean {
  const [overflowing, setOverflowing] = useState(false);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const update = () => setOverflowing(element.scrollHeight > element.clientHeight);
    update();
    window.addEventListener('resize', update);
    // A new screen changes the content's height without any resize of the window.
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(update) : null;
    if (observer && element.firstElementChild) observer.observe(element.firstElementChild);
    return () => {
      window.removeEventListener('resize', update);
      observer?.disconnect();
    };
  }, [ref]);
  return overflowing;
}

/** The window frame: header, scrolling content, action bar and footer. */
export function AppShell({ children, actionBar }: { children: ComponentChildren; actionBar: ComponentChildren }) {
  const t = useTranslate();
  const [years] = useState(() => yearText(new Date()));
  const content = useRef<HTMLElement>(null);
  const divided = useOverflow(content);
  return (
    <div class="app-shell">
      <header class={divided ? 'app-header app-header--divided' : 'app-header'}>
        <div class="app-header__banner" />
        <Wordmark class="app-header__logo" />
      </header>
      <main class="app-content" ref={content}>
        <div class="app-content__column">{children}</div>
      </main>
      {actionBar}
      <footer class="app-footer">{t('appShellCopyrightText', years)}</footer>
    </div>
  );
}
