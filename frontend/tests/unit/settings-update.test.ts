import { describe, expect, it } from 'vitest';
import { escapeHtml, newerVersionMarkup } from '../../src/settings/updateCheck';

describe('escapeHtml', () => {
  it.each([
    [undefined, ''],
    [null, ''],
    ['', ''],
    ['plain 1.2.0', 'plain 1.2.0'],
    ['a & b', 'a &amp; b'],
    ['<b>bold</b>', '&lt;b&gt;bold&lt;/b&gt;'],
    [`"quoted" 'single'`, '&quot;quoted&quot; &#39;single&#39;'],
    ['&amp; already', '&amp;amp; already'],
    ['line\n  break\tand `back` $x', 'line\n  break\tand `back` $x'],
    [42, '42'],
    [false, 'false'],
  ])('%j gives %j', (value, want) => {
    expect(escapeHtml(value)).toBe(want);
  });
});

describe('the newer version lines', () => {
  const button = '<button id="downloadUpdateBtn" class="btn btn-primary" type="button">Скачать</button>';
  it.each([
    [{ newer: true, latest_version: '1.2.0', changelog: '' }, '<div>Доступна версия <b>1.2.0</b>.</div>' + button],
    [{ newer: true }, '<div>Доступна версия <b></b>.</div>' + button],
    [
      { newer: true, latest_version: '2<i>', changelog: 'fix <script> & "more"\n  indented' },
      '<div>Доступна версия <b>2&lt;i&gt;</b>.</div>' +
        '<div class="update-changelog">fix &lt;script&gt; &amp; &quot;more&quot;\n  indented</div>' +
        button,
    ],
  ])('%j', (info, want) => {
    expect(newerVersionMarkup(info)).toBe(want);
  });

  it('never puts the download address into the markup', () => {
    const markup = newerVersionMarkup({ newer: true, latest_version: '3', download_url: 'https://x.example/"onclick="y' });
    expect(markup).not.toContain('x.example');
  });
});
