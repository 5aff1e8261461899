/** The busy mark of the action bar. */
export function Spinner() {
  return (
    <span class="spinner" role="progressbar" aria-busy="true">
      <svg class="spinner__svg" viewBox="0 0 48 48">
        <circle class="spinner__arc" cx="24" cy="24" r="20" />
      </svg>
    </span>
  );
}
