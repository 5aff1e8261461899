import type { ComponentChildren } from 'preact';

export function PrimaryButton({ label, icon, onClick }: { label: string; icon: ComponentChildren; onClick: () => void }) {
  return (
    <button type="button" class="button-primary" onClick={onClick}>
      <span class="button-primary__label">{label}</span>
      {icon}
    </button>
  );
}
