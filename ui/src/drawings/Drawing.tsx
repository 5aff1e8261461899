import type { ComponentChildren } from 'preact';

/**
 * Frame of every controller drawing: switches to the dark colour scheme around the whole
 * drawing and scales the picture into the screen's width at the drawing's fixed height.
 */
export function Drawing(props: { kind: string; width: number; height: number; class?: string; label?: string; children: ComponentChildren }) {
  const { kind, width, height, label, children } = props;
  return (
    <div class={`drawing drawing--${kind} scheme-dark ${props.class ?? ''}`.trim()}>
      <svg
        class="drawing__svg"
        viewBox={`0 0 ${width} ${height}`}
        role={label ? 'img' : undefined}
        aria-label={label}
        aria-hidden={label ? undefined : true}
        fill="none"
      >
        {children}
      </svg>
    </div>
  );
}
