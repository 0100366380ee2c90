// The high-contrast palette a student may switch on (off by default: the game's own
// colours stay the game's). Where a glyph's colour is too close to what it is drawn on
// (under 4.5:1, as the Web's guidelines ask of text), it is drawn in black or white,
// whichever stands out more; every other colour stays.
const MINIMUM = 4.5;
const KEY = 'pekemaru-high-contrast';

function channels(css) {
  const m = /^rgb\((\d+),(\d+),(\d+)\)$/.exec(css);
  if (m) return [Number(m[1]), Number(m[2]), Number(m[3])];
  return css === '#000' ? [0, 0, 0] : null;
}
function luminance([r, g, b]) {
  const linear = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}
export function contrastRatio(a, b) {
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}

export const highContrast = {
  on: localStorage.getItem(KEY) === '1',
  set(on) {
    this.on = on;
    localStorage.setItem(KEY, on ? '1' : '0');
  },
  // The colour to draw a glyph of `ink` in, over `background` (both CSS rgb()).
  glyph(ink, background) {
    if (!this.on) return ink;
    const i = channels(ink), b = channels(background);
    if (!i || !b || contrastRatio(i, b) >= MINIMUM) return ink;
    return contrastRatio([0, 0, 0], b) >= contrastRatio([255, 255, 255], b) ? 'rgb(0,0,0)'
      : 'rgb(255,255,255)';
  },
};
