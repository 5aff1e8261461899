/** The screen's title takes the focus when the screen has no button (tabIndex -1). */
export function ScreenTitles({ title, subtitle }: { title: string; subtitle: string }) {
  return (
    <div class="screen__titles">
      <h1 class="screen__title" tabIndex={-1}>
        {title}
      </h1>
      <p class="screen__subtitle">{subtitle}</p>
    </div>
  );
}
