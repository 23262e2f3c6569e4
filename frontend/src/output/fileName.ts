// The proposed file name of a save: the name template with date and time filled in.

const pad2 = (n: number): string => String(n).padStart(2, '0');

/**
 * Replaces the first occurrence of each token, in this order, with the local time of `when`:
 * YYYY the year (not padded), MM the month, DD the day, HH the hour (00–23), mm the minute,
 * ss the second, the last five padded to two digits. Tokens are case-sensitive; later
 * occurrences and all other text stay as written.
 */
export function expandFileNameTemplate(template: string, when: Date): string {
  const tokens: Array<[string, string]> = [
    ['YYYY', String(when.getFullYear())],
    ['MM', pad2(when.getMonth() + 1)],
    ['DD', pad2(when.getDate())],
    ['HH', pad2(when.getHours())],
    ['mm', pad2(when.getMinutes())],
    ['ss', pad2(when.getSeconds())],
  ];
  // A function replacement, so a "$" in the template or the value is never a pattern.
  return tokens.reduce((name, [token, value]) => name.replace(token, () => value), template);
}
