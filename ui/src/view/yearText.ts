const FIRST_YEAR = 2024;

/** The years of the rights notice: "2024", or "2024 - <this year>" for any other year. */
export function yearText(now: Date): string {
  const year = now.getFullYear();
  return year === FIRST_YEAR ? String(FIRST_YEAR) : `${FIRST_YEAR} - ${String(year).padStart(4, '0')}`;
}
