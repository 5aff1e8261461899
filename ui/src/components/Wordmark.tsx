import { WORDMARK_MAKER, WORDMARK_PARTNER, WORDMARK_RULE, WORDMARK_VIEW_BOX } from './wordmarkPaths';

/** The Halvik Quarn wordmark in the current text colour. */
export function Wordmark({ class: className }: { class?: string }) {
  return (
    <svg class={className} viewBox={WORDMARK_VIEW_BOX} role="img" aria-label="Halvik Quarn">
      <path fill="currentColor" d={WORDMARK_MAKER} />
      <path stroke="currentColor" stroke-width="1.2" d={WORDMARK_RULE} />
      <path fill="currentColor" d={WORDMARK_PARTNER} />
    </svg>
  );
}
