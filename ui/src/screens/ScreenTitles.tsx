export function ScreenTitles({ title, subtitle }: { title: string; subtitle: string }) {
  return (
    <div class="screen__titles">
      <h1 class="screen__title">{title}</h1>
      <p class="screen__subtitle">{subtitle}</p>
    </div>
  );
}
