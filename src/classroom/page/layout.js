// The size of the grid on the page: as large as the space left to it allows, at a whole
// number of device pixels per grid pixel only where that loses less than a tenth.
export const WIDTH = 640, HEIGHT = 384;
const WHOLE_LOSS = 0.1;

// The largest CSS pixels per grid pixel at which the grid fits in `width` x `height` CSS
// pixels.
export const fitScale = (width, height) =>
  Math.max(Math.min(width / WIDTH, height / HEIGHT), 0.1);

// CSS pixels per grid pixel for a grid in `width` x `height` CSS pixels at `ratio` device
// pixels per CSS pixel.
export function gridScale(width, height, ratio) {
  const fit = fitScale(width, height);
  const whole = Math.floor(fit * ratio);
  if (whole >= 1 && whole / ratio >= fit * (1 - WHOLE_LOSS)) return whole / ratio;
  return fit;
}
