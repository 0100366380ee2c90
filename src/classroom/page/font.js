// The game's font for the page: until it has loaded the screen is drawn with the
// device's own Japanese font, so that the first screen never waits for it.
import { FONT_FAMILY, FONT_URL } from './page-font.js';

// Gothic faces that phones, tablets and laptops carry, in the order they are preferred.
const DEVICE_FONTS = '"Hiragino Sans", "Hiragino Kaku Gothic ProN", "Yu Gothic UI", ' +
  '"Yu Gothic", Meiryo, "Noto Sans CJK JP", "Noto Sans JP", "Droid Sans Japanese", sans-serif';

// The canvas font: the game's while the family is not in document.fonts yet falls
// through to the device's.
export const CANVAS_FONT = `16px "${FONT_FAMILY}", ${DEVICE_FONTS}`;
export const PAGE_FONTS = `"${FONT_FAMILY}", ${DEVICE_FONTS}`;

// Loads the game's font; `loaded` is called once it can be drawn with (not when it fails:
// the device's font then stays).
export function loadGameFont(loaded) {
  if (typeof FontFace === 'undefined') return;
  const face = new FontFace(FONT_FAMILY, `url(${FONT_URL})`);
  face.load().then((f) => {
    document.fonts.add(f);
    loaded();
  }).catch(() => {});
}
