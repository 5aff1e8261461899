import { IconCircle, IconCircleCheck, IconCircleX } from '@tabler/icons-preact';
import { useTranslate } from '../i18n/I18n';
import type { StepStatus } from '../view/rules';

const MARK = { size: 18, stroke: 1.5, 'aria-hidden': 'true' } as const;

function StatusMark({ status }: { status: StepStatus }) {
  switch (status) {
    case 'Success':
      return <IconCircleCheck class="status-mark status-mark--success" {...MARK} />;
    case 'Error':
      return <IconCircleX class="status-mark status-mark--error" {...MARK} />;
    case 'Progress':
      // A faint full circle with a bright quarter arc, turning.
      return (
        <IconCircle class="status-mark status-mark--progress" stroke-opacity="0.4" {...MARK}>
          <path d="M12 3a9 9 0 0 1 9 9" stroke-opacity="1" />
        </IconCircle>
      );
    case 'Pending':
      return null;
  }
}

/** How far the work of a running step is: 0..1 and a line such as "42 % · about 40 s left". */
export interface StepProgress {
  fraction: number;
  label: string;
}

// Drawn inside the row (a label before the mark, a bar on the row's bottom edge) so that no row
// and nothing else on the screen moves while it is shown.
function ProgressDetail({ fraction, label, name }: StepProgress & { name: string }) {
  const percent = Math.round(fraction * 100);
  return (
    <>
      <span class="step-row__progress-label">{label}</span>
      <span
        class="step-row__progress-bar"
        role="progressbar"
        aria-label={name}
        aria-valuetext={label}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={percent}
        style={{ '--progress': `${fraction}` }}
      />
    </>
  );
}

/** What a row shows besides its text and mark: the write progress, or a note under the text. */
export interface StepDetail {
  progress?: StepProgress;
  note?: string;
}

/** The status of a step row as a screen reader says it. */
export const spokenStatusKey = (status: StepStatus) => `spokenStep${status}`;

export function StepList({ steps }: { steps: ({ text: string; status: StepStatus } & StepDetail)[] }) {
  const t = useTranslate();
  return (
    <div class="step-list">
      <ol class="step-list__rows">
        {steps.map(({ text, status, progress, note }, index) => (
          <li
            key={index}
            class={`step-row step-row--${status.toLowerCase()}${progress ? ' step-row--with-progress' : ''}${note ? ' step-row--with-note' : ''}`}
            data-status={status}
          >
            <span class="step-row__text">{text}</span>
            {/* Said as "text: status. note" (or progress), read as one line by the live region. */}
            <span class="visually-hidden step-row__spoken">{`: ${t(spokenStatusKey(status))}${note || progress ? '. ' : ''}`}</span>
            {note && <span class="step-row__note">{note}</span>}
            {progress && <ProgressDetail {...progress} name={text} />}
            <StatusMark status={status} />
          </li>
        ))}
      </ol>
    </div>
  );
}
