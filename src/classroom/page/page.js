// The page of a game played in the browser: draws what the game sends over the
// WebSocket (the messages of docs/web-protocol.md) and sends keys, composed text and
// the page's size back. An ES module; the build writes protocol.js from the protocol's
// one table and page-font.js, which names the game's font.
import { MSG, KEYS as NAMED_KEYS, GRID } from './protocol.js';
import { CANVAS_FONT, PAGE_FONTS, loadGameFont } from './font.js';
import { fitScale, gridScale } from './layout.js';
import { touchKeys } from './touch.js';
import { openConnection } from './connection.js';
import { pageTexts } from './texts.js';
import { spokenScreen } from './spoken.js';
import { highContrast } from './contrast.js';
import { roundWaits } from './round_waits.js';

{
  // The DOM's names of the keys that give no character, as the protocol numbers them.
  const KEYS = {
    ArrowLeft: NAMED_KEYS.Left, ArrowUp: NAMED_KEYS.Up, ArrowRight: NAMED_KEYS.Right,
    ArrowDown: NAMED_KEYS.Down, Insert: NAMED_KEYS.Insert, Delete: NAMED_KEYS.Delete,
    Home: NAMED_KEYS.Home, Clear: NAMED_KEYS.Clear, Execute: NAMED_KEYS.Execute,
  };
  for (let f = 1; f <= 12; ++f) KEYS['F' + f] = NAMED_KEYS.F1 + f - 1;
  const COLUMNS = GRID.columns, ROWS = GRID.rows, CELL_W = GRID.cellWidth;
  const CELL_H = GRID.cellHeight;
  const WIDTH = COLUMNS * CELL_W, HEIGHT = ROWS * CELL_H;
  const BASELINE = 14;  // IPAGothic at 16 px: ascent 14, descent 2
  const FONT = CANVAS_FONT;
  const TEXTS = pageTexts();
  const SOUNDS = ['o.wav', 'x.wav', 'no.wav'];

  const canvas = document.getElementById('screen');
  const caretBox = document.getElementById('caret');
  const line = document.getElementById('line');
  const rowsBox = document.getElementById('rows');
  const touch = document.getElementById('touch');
  const controls = document.getElementById('controls');
  const notice = document.getElementById('notice');
  const noticeText = document.getElementById('notice-text');
  const noticeAction = document.getElementById('notice-action');

  // ---- code page 932 ----
  const decoder = new TextDecoder('shift_jis');
  const isLead = (b) => (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc);
  const pairCache = new Map();
  function decodePair(lead, trail) {
    const key = (lead << 8) | trail;
    let c = pairCache.get(key);
    if (c === undefined) {
      c = decoder.decode(Uint8Array.of(lead, trail));
      if ([...c].length !== 1) c = '\ufffd';
      pairCache.set(key, c);
    }
    return c;
  }
  function decodeSingle(b) {
    if (b === 0x80 || b === 0xa0 || b >= 0xfd || isLead(b)) return '\ufffd';
    return decoder.decode(Uint8Array.of(b));
  }
  // The characters of a run of bytes: [text, width] for each, paired as the game pairs
  // them (a pair that does not decode keeps an ASCII second byte as its own character).
  function characters(bytes) {
    const out = [];
    for (let i = 0; i < bytes.length;) {
      const b = bytes[i];
      if (isLead(b) && i + 1 < bytes.length) {
        const c = decodePair(b, bytes[i + 1]);
        if (c !== '\ufffd' || bytes[i + 1] >= 0x80) {
          out.push([c, 2]);
          i += 2;
          continue;
        }
      }
      out.push([decodeSingle(b), 1]);
      i += 1;
    }
    return out;
  }

  // ---- the screen: a plane and a display, at the canvas's own scale ----
  let scale = 1;  // canvas pixels per grid pixel
  const plane = document.createElement('canvas');
  const display = canvas.getContext('2d');
  const planeCtx = plane.getContext('2d');
  let planeColor = '#000';
  // What each cell holds, for the text layer: its character ('' for a pair's second
  // half), its ink and reverse.
  const cells = [];
  for (let i = 0; i < COLUMNS * ROWS; ++i) cells.push({ text: ' ', ink: '', reverse: false });
  const dirtyRows = new Set();
  const rowElements = [];
  for (let r = 0; r < ROWS; ++r) {
    const div = document.createElement('div');
    div.id = 'row-' + r;
    div.className = 'row';
    rowsBox.appendChild(div);
    rowElements.push(div);
  }
  let caret = { visible: false, column: 0, row: 0 };
  let lineInput = false;

  const rgb = (r, g, b) => `rgb(${r},${g},${b})`;

  // The drawing messages since the last Clear: drawn again at a new scale, so that the
  // screen stays sharp when the page changes size. Bounded; past it the old images are
  // scaled instead.
  let drawnSinceClear = [];
  let drawnBytes = 0;
  const DRAWN_LIMIT = 1 << 20;
  function remember(m) {
    if (m[0] === MSG.Clear) { drawnSinceClear = []; drawnBytes = 0; }
    if (drawnBytes > DRAWN_LIMIT) return;
    drawnSinceClear.push(m);
    drawnBytes += m.length;
  }

  function setScale(next) {
    if (next === scale && canvas.width === WIDTH * next) return;
    const keep = (source) => {
      const copy = document.createElement('canvas');
      copy.width = source.width;
      copy.height = source.height;
      copy.getContext('2d').drawImage(source, 0, 0);
      return copy;
    };
    const replay = drawnBytes <= DRAWN_LIMIT && drawnSinceClear.length > 0 &&
      drawnSinceClear[0][0] === MSG.Clear;
    const oldDisplay = replay ? null : keep(canvas), oldPlane = replay ? null : keep(plane);
    scale = next;
    for (const [c, old] of [[canvas, oldDisplay], [plane, oldPlane]]) {
      c.width = WIDTH * scale;
      c.height = HEIGHT * scale;
      const ctx = c.getContext('2d');
      ctx.imageSmoothingEnabled = false;
      if (old) ctx.drawImage(old, 0, 0, c.width, c.height);
      ctx.setTransform(scale, 0, 0, scale, 0, 0);
    }
    if (replay) for (const m of drawnSinceClear.slice()) draw(m);
  }
  plane.width = WIDTH;
  plane.height = HEIGHT;

  function clearScreen(color) {
    planeColor = color;
    for (const ctx of [planeCtx, display]) {
      ctx.fillStyle = color;
      ctx.fillRect(0, 0, WIDTH, HEIGHT);
    }
    for (const c of cells) { c.text = ' '; c.ink = ''; c.reverse = false; }
    for (let r = 0; r < ROWS; ++r) dirtyRows.add(r);
  }

  function restore(column, row, count) {
    const x = column * CELL_W, y = row * CELL_H, w = count * CELL_W;
    display.drawImage(plane, x * scale, y * scale, w * scale, CELL_H * scale, x, y, w, CELL_H);
  }

  function drawGlyph(text, x, y, width, color) {
    if (text === ' ' || text === '\u3000') return;
    display.save();
    display.beginPath();
    display.rect(x, y, width * CELL_W, CELL_H);
    display.clip();
    display.fillStyle = color;
    display.fillText(text, x, y + BASELINE);
    display.restore();
  }

  // Cells: row, column, reverse glyph colour, then segments of count, flags, ink, bytes.
  function drawCells(m) {
    const row = m[1], column = m[2];
    const reverseGlyph = rgb(m[3], m[4], m[5]);
    const bytes = [], inks = [], reverses = [];
    for (let i = 6; i + 5 <= m.length;) {
      const count = m[i], reverse = (m[i + 1] & 1) !== 0, ink = rgb(m[i + 2], m[i + 3], m[i + 4]);
      i += 5;
      for (let k = 0; k < count && i < m.length; ++k, ++i) {
        bytes.push(m[i]);
        inks.push(ink);
        reverses.push(reverse);
      }
    }
    if (row >= ROWS || column >= COLUMNS || bytes.length === 0) return;
    // Cut at the grid's edge before the bytes are paired, as the game does.
    bytes.length = Math.min(bytes.length, COLUMNS - column);
    const count = bytes.length;
    restore(column, row, count);
    display.font = FONT;
    let at = 0;
    for (const [text, width] of characters(bytes)) {
      const x = column + at;
      if (x >= COLUMNS) break;
      const px = x * CELL_W, py = row * CELL_H;
      const visible = Math.min(width, COLUMNS - x);
      if (reverses[at]) {
        display.fillStyle = inks[at];
        display.fillRect(px, py, visible * CELL_W, CELL_H);
        drawGlyph(text, px, py, visible, highContrast.glyph(reverseGlyph, inks[at]));
      } else {
        drawGlyph(text, px, py, visible, highContrast.glyph(inks[at], planeColor));
      }
      for (let k = 0; k < visible; ++k) {
        const cell = cells[row * COLUMNS + x + k];
        cell.text = k === 0 ? text : '';
        cell.ink = inks[at];
        cell.reverse = reverses[at];
      }
      at += width;
    }
    dirtyRows.add(row);
  }

  function scrollUp() {
    display.drawImage(canvas, 0, CELL_H * scale, WIDTH * scale, (HEIGHT - CELL_H) * scale,
                      0, 0, WIDTH, HEIGHT - CELL_H);
    restore(0, ROWS - 1, COLUMNS);
    cells.copyWithin(0, COLUMNS);
    for (let i = (ROWS - 1) * COLUMNS; i < ROWS * COLUMNS; ++i)
      cells[i] = { text: ' ', ink: '', reverse: false };
    for (let r = 0; r < ROWS; ++r) dirtyRows.add(r);
  }

  // The flood fill of the window: the 4-connected area around (x, y) of pixels that are
  // not of the colour, scanline by scanline; on the plane, then on the display.
  function floodFill(ctx, x, y, r, g, b) {
    const w = ctx.canvas.width, h = ctx.canvas.height;
    const image = ctx.getImageData(0, 0, w, h);
    const px = new Uint32Array(image.data.buffer);
    const probe = new Uint8ClampedArray([r, g, b, 255]);
    const color = new Uint32Array(probe.buffer)[0];
    const seeds = [[x, y]];
    let filled = false;
    while (seeds.length > 0) {
      const [sx, sy] = seeds.pop();
      const rowAt = sy * w;
      if (px[rowAt + sx] === color) continue;
      let left = sx, right = sx;
      while (left > 0 && px[rowAt + left - 1] !== color) --left;
      while (right < w - 1 && px[rowAt + right + 1] !== color) ++right;
      px.fill(color, rowAt + left, rowAt + right + 1);
      filled = true;
      for (const ny of [sy - 1, sy + 1]) {
        if (ny < 0 || ny >= h) continue;
        let inRun = false;
        for (let nx = left; nx <= right; ++nx) {
          const open = px[ny * w + nx] !== color;
          if (open && !inRun) seeds.push([nx, ny]);
          inRun = open;
        }
      }
    }
    if (filled) ctx.putImageData(image, 0, 0);
  }

  function paint(x, y, r, g, b) {
    if (x >= WIDTH || y >= HEIGHT) return;
    const color = rgb(r, g, b);
    const sx = Math.floor(x * scale), sy = Math.floor(y * scale);
    floodFill(planeCtx, sx, sy, r, g, b);
    floodFill(display, sx, sy, r, g, b);
    if (color !== planeColor) {
      // The text layer: covered cells lose their text, glyphs of the colour stay.
      planeColor = color;
      for (const c of cells) {
        if (c.text !== ' ' && c.ink === color) continue;
        c.text = ' '; c.ink = ''; c.reverse = false;
      }
      for (let r2 = 0; r2 < ROWS; ++r2) dirtyRows.add(r2);
    }
  }

  // ---- caret, line input and the text layer ----
  // CSS pixels per grid pixel, measured when the layout changes: a Caret message then
  // moves the caret without asking for a layout of its own.
  let cssPerGrid = 1;
  function cellBox(column, row) {
    const k = cssPerGrid;
    return { x: column * CELL_W * k, y: row * CELL_H * k, k };
  }

  // The caret blinks by a timer rather than a CSS animation: an animation that never ends
  // has the browser render every frame, and a message from the game then waits for the
  // frame in progress before its handler runs. A moved caret shows at once.
  const BLINK_MS = 500;
  let blinkTimer = 0;
  function restartBlink() {
    clearInterval(blinkTimer);
    blinkTimer = 0;
    caretBox.classList.remove('off');
    if (!caretBox.hidden)
      blinkTimer = setInterval(() => caretBox.classList.toggle('off'), BLINK_MS);
  }

  // The caret inverts what is under it, as a caret drawn by exclusive or does: it holds
  // the inverse of the screen's pixels there, made again before each frame in which the
  // screen or the caret changed. A CSS blend with the screen instead has the compositor
  // read the screen back and blend it anew for every frame, which in software compositing
  // costs milliseconds a frame; the pixels are read rather than the screen drawn from, as
  // drawing from it would have its next change copy it whole first.
  const caretCtx = caretBox.getContext('2d');
  let caretPending = false;
  function paintCaret() {
    caretPending = false;
    if (caretBox.hidden) return;
    const w = 2 * scale, h = CELL_H * scale;
    if (caretBox.width !== w || caretBox.height !== h) {
      caretBox.width = w;
      caretBox.height = h;
    }
    const image = display.getImageData(caret.column * CELL_W * scale, caret.row * CELL_H * scale,
                                       w, h);
    const px = image.data;
    for (let i = 0; i < px.length; i += 4) {
      px[i] = 255 - px[i];
      px[i + 1] = 255 - px[i + 1];
      px[i + 2] = 255 - px[i + 2];
    }
    caretCtx.putImageData(image, 0, 0);
  }
  function caretChanged() {
    if (caretPending || caretBox.hidden) return;
    caretPending = true;
    requestAnimationFrame(paintCaret);
  }

  function placeCaret() {
    const { x, y, k } = cellBox(caret.column, caret.row);
    Object.assign(caretBox.style, {
      left: x + 'px', top: y + 'px', width: Math.max(1, 2 * k) + 'px', height: CELL_H * k + 'px',
    });
    caretBox.hidden = !caret.visible || lineInput && composing;
    caretChanged();
    restartBlink();
    if (lineInput) {
      Object.assign(line.style, {
        left: x + 'px', top: y + 'px', height: CELL_H * k + 'px', fontSize: 16 * k + 'px',
        width: Math.max(2 * CELL_W * k, (COLUMNS - caret.column) * CELL_W * k) + 'px',
      });
    }
    rowsBox.dataset.caretVisible = caret.visible ? '1' : '0';
    rowsBox.dataset.caretColumn = String(caret.column);
    rowsBox.dataset.caretRow = String(caret.row);
  }

  // The name the student joined with, for the game's name prompt: typed into the game's own
  // line as composed text, so that it stands there edited like any other.
  const showRoundWaits = roundWaits();
  let offeredName = '';
  function offerName() {
    if (!lineInput || !offeredName) return;
    sendText(MSG.Composed, offeredName);
    offeredName = '';
  }

  function setLineInput(active) {
    if (active !== lineInput) {
      keys.naming(active);
      if (!touch.hidden) layout();  // the name prompt's keys are another size
    }
    lineInput = active;
    rowsBox.dataset.lineInput = active ? '1' : '0';
    line.hidden = !active;
    line.value = '';
    // The field is transparent until the input method composes in it.
    line.style.opacity = '0';
    if (active) {
      placeCaret();
      line.focus({ preventScroll: true });
      offerName();
    } else if (document.activeElement === line) {
      line.blur();
    }
  }

  const spoken = spokenScreen(document.getElementById('spoken'));
  function updateText() {
    let changed = false;
    for (const r of dirtyRows) {
      let text = '';
      for (let c = 0; c < COLUMNS; ++c) text += cells[r * COLUMNS + c].text;
      text = text.replace(/ +$/, '');
      if (rowElements[r].textContent !== text) {
        rowElements[r].textContent = text;
        changed = true;
      }
    }
    dirtyRows.clear();
    if (changed) spoken.changed(rowElements.map((e) => e.textContent));
  }

  // ---- sound ----
  let audio = null;
  const buffers = new Map();
  let playing = null;
  function audioContext() {
    if (!audio) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return null;
      audio = new Context();
      rowsBox.dataset.audio = audio.state;
      audio.addEventListener('statechange', () => { rowsBox.dataset.audio = audio.state; });
    }
    return audio;
  }
  // Called from events that carry the user's activation (pointerup, touchend, keydown,
  // click): only in those does a browser let a page's sound start.
  function unlockAudio() {
    const ctx = audioContext();
    if (ctx && ctx.state === 'suspended') ctx.resume().catch(() => {});
  }
  function soundBuffer(name) {
    if (!buffers.has(name)) {
      const ctx = audioContext();
      buffers.set(name, !ctx ? Promise.resolve(null)
        : fetch('/sound/' + encodeURIComponent(name))
          .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(r.status))))
          .then((data) => new Promise((ok, fail) => ctx.decodeAudioData(data, ok, fail)))
          .catch(() => null));
    }
    return buffers.get(name);
  }
  function stopSound() {
    if (playing) {
      try { playing.stop(); } catch (e) { /* already ended */ }
      playing = null;
    }
  }
  function playSound(name, fromMs, toMs) {
    stopSound();
    const asked = performance.now();
    const ticket = {};
    playing = { stop() { ticket.cancelled = true; } };
    soundBuffer(name).then((buffer) => {
      const ctx = audioContext();
      if (!buffer || !ctx || ticket.cancelled) return;
      // A sound still loading starts late: from where it would be by now.
      const late = performance.now() - asked;
      const from = (fromMs + late) / 1000;
      const end = Math.min(toMs / 1000, buffer.duration);
      if (from >= end) return;
      const source = ctx.createBufferSource();
      source.buffer = buffer;
      source.connect(ctx.destination);
      source.start(0, from, end - from);
      playing = source;
      // Counted when it can be heard: a suspended context plays nothing.
      if (ctx.state === 'running')
        rowsBox.dataset.soundsStarted = String(Number(rowsBox.dataset.soundsStarted || 0) + 1);
    });
  }
  function beep() {
    const ctx = audioContext();
    if (!ctx) return;
    const osc = ctx.createOscillator(), gain = ctx.createGain();
    osc.type = 'square';
    osc.frequency.value = 880;
    gain.gain.value = 0.08;
    osc.connect(gain).connect(ctx.destination);
    osc.start();
    osc.stop(ctx.currentTime + 0.1);
  }

  // ---- notices ----
  // A notice of the connection ('down') stays until it is back; a word about what
  // happened meanwhile ('info') goes after a while; the end of the game stays.
  const INFO_MS = 8000;
  let infoTimer = 0;
  function showNotice(text, offerNewGame, kind = 'info') {
    clearTimeout(infoTimer);
    noticeText.textContent = text;
    noticeAction.hidden = !offerNewGame;
    notice.dataset.kind = kind;
    notice.hidden = false;
    if (offerNewGame) noticeAction.focus({ preventScroll: true });
    if (kind === 'info') infoTimer = setTimeout(hideNotice, INFO_MS);
  }
  function hideNotice() { notice.hidden = true; }
  noticeAction.textContent = TEXTS.newGame;
  noticeAction.addEventListener('click', () => location.reload());

  // ---- the connection ----
  const utf8 = new TextEncoder();
  const utf8Decoder = new TextDecoder('utf-8');
  let serverNotice = '';  // why the server refused or ended the connection, if it said
  let firstScreen = false;  // whether the game has drawn anything yet
  let downText = '', keptText = '', afterText = '';

  function showDown() {
    showNotice([serverNotice || downText, TEXTS.reconnecting, keptText].filter(Boolean).join(' '),
               false, 'down');
  }
  const connection = openConnection({
    message: receive,
    opened() {
      rowsBox.dataset.connected = '1';
      sendSize();
    },
    down(why) {
      rowsBox.dataset.connected = why === 'stalled' ? '1' : '0';
      rowsBox.dataset.stalled = why === 'stalled' ? '1' : '0';
      downText = why === 'stalled' ? TEXTS.stalled : TEXTS.lost;
      showDown();
    },
    up() {
      rowsBox.dataset.stalled = '0';
      serverNotice = '';
      keptText = '';
      if (afterText) showNotice(afterText, false);
      else if (notice.dataset.kind === 'down') hideNotice();
      afterText = '';
    },
    kept(n) { keptText = TEXTS.keysKept(n); showDown(); },
    dropped(limit) { keptText = TEXTS.keysDropped(limit); showDown(); },
    unsure() { afterText = TEXTS.unsure; },
    newGame() { afterText = TEXTS.oldGameEnded; },
  });
  const send = (type, payload) => connection.send(type, payload);
  const sendText = (type, text) => { if (text) send(type, utf8.encode(text)); };
  function sendSize() {
    const v = [window.innerWidth, window.innerHeight, Math.round((window.devicePixelRatio || 1) * 100)];
    const m = new Uint8Array(6);
    v.forEach((n, i) => { m[2 * i] = n & 0xff; m[2 * i + 1] = (n >> 8) & 0xff; });
    send(MSG.Size, m);
  }
  // The messages that draw on the plane and the display.
  function draw(m) {
    switch (m[0]) {
      case MSG.Clear: if (m.length >= 4) clearScreen(rgb(m[1], m[2], m[3])); break;
      case MSG.Cells: if (m.length >= 6) drawCells(m); break;
      case MSG.Scroll: scrollUp(); break;
      case MSG.Paint:
        if (m.length >= 8) paint(m[1] | (m[2] << 8), m[3] | (m[4] << 8), m[5], m[6], m[7]);
        break;
      default: return false;
    }
    return true;
  }

  function handle(m) {
    if (draw(m)) { remember(m); caretChanged(); return; }
    switch (m[0]) {
      case MSG.Screen: if (notice.dataset.kind === 'down') hideNotice(); break;
      case MSG.Caret:
        if (m.length >= 4) { caret = { visible: m[1] !== 0, column: m[2], row: m[3] }; placeCaret(); }
        break;
      case MSG.LineInput: if (m.length >= 2) setLineInput(m[1] !== 0); break;
      case MSG.SoundStart:
      case MSG.SoundToEnd:
        if (m.length >= 10) {
          const view = new DataView(m.buffer, m.byteOffset, m.length);
          const name = utf8Decoder.decode(m.subarray(9));
          if (SOUNDS.includes(name)) playSound(name, view.getUint32(1, true), view.getUint32(5, true));
        }
        break;
      case MSG.SoundStop: stopSound(); break;
      case MSG.Beep: beep(); break;
      case MSG.Message:
        if (m.length >= 3) {
          const n = m[1] | (m[2] << 8);
          showNotice(utf8Decoder.decode(m.subarray(3, 3 + n)) + ': ' +
                     utf8Decoder.decode(m.subarray(3 + n)), false);
        }
        break;
      case MSG.Close: break;
      case MSG.RoundWaits: showRoundWaits(m); break;
      case MSG.NameOffer:
        offeredName = utf8Decoder.decode(m.subarray(1));
        offerName();
        break;
      case MSG.Notice:
        serverNotice = utf8Decoder.decode(m.subarray(1));
        showNotice(serverNotice, false, 'down');
        break;
      case MSG.GameEnded:
        connection.forget();
        showNotice(TEXTS.gameEnded, true, 'ended');
        break;
      default: break;  // unknown: ignored
    }
  }

  function receive(m) {
    if (m[0] < MSG.Token && !firstScreen) shownFirstScreen();
    handle(m);
    updateText();
  }

  // ---- keys ----
  let composing = false;
  function controlText(e) {
    switch (e.key) {
      case 'Enter': return '\r';
      case 'Backspace': return '\b';
      case 'Tab': return '\t';
      case 'Escape': return '\x1b';
      default: break;
    }
    if (e.ctrlKey && !e.altKey && !e.metaKey && /^[a-z]$/i.test(e.key))
      return String.fromCharCode(e.key.toUpperCase().charCodeAt(0) - 64);
    return null;
  }
  function sendKeyDown(e) {
    if (e.key in KEYS) {
      send(MSG.Key, Uint8Array.of(KEYS[e.key], e.shiftKey ? 1 : 0));
      // F5, F11 and F12 stay the browser's as well (reload, full screen, tools).
      if (!['F5', 'F11', 'F12'].includes(e.key)) e.preventDefault();
      return;
    }
    const control = controlText(e);
    if (control !== null) {
      sendText(MSG.Characters, control);
      e.preventDefault();
      return;
    }
    if (e.key.length > 0 && [...e.key].length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey) {
      sendText(MSG.Characters, e.key);
      e.preventDefault();
    }
  }
  // Keys the browser keeps: Tab moves the focus (to the touch keys and the notice's
  // button), and Enter or space on a focused button presses it.
  function browsersKey(e) {
    if (e.key === 'Tab') return true;
    return e.target instanceof HTMLButtonElement && (e.key === 'Enter' || e.key === ' ');
  }
  document.addEventListener('keydown', (e) => {
    if (lineInput && e.target === line) return;  // the text field's own handler
    if (browsersKey(e)) return;
    if (e.isComposing || e.keyCode === 229) return;
    sendKeyDown(e);
  });
  // Line input: what the input method commits goes as composed text. While nothing is
  // being composed a key goes at its keydown, a typed character too: it never enters the
  // field, so the game's echo is not kept waiting behind the field's edit and the frame
  // that redraws it.
  line.addEventListener('keydown', (e) => {
    if (e.key === 'Tab') return;
    if (e.isComposing || e.keyCode === 229 || composing) return;
    sendKeyDown(e);
  });
  line.addEventListener('compositionstart', () => {
    composing = true;
    line.style.opacity = '1';
    caretBox.hidden = true;
    restartBlink();
  });
  line.addEventListener('compositionend', (e) => {
    composing = false;
    sendText(MSG.Composed, e.data || line.value);
    line.value = '';
    line.style.opacity = '0';
    placeCaret();
  });
  line.addEventListener('input', (e) => {
    if (composing || e.isComposing) return;
    if (line.value) sendText(MSG.Composed, line.value);
    line.value = '';
  });
  // Keyboards that report every key as 229 (Android) still say what an edit does.
  line.addEventListener('beforeinput', (e) => {
    if (composing || e.isComposing || line.value !== '') return;
    const control = { deleteContentBackward: '\b', insertLineBreak: '\r' }[e.inputType];
    if (control) {
      sendText(MSG.Characters, control);
      e.preventDefault();
    }
  });
  // The field keeps the focus during line input, but for the page's own buttons.
  line.addEventListener('blur', (e) => {
    if (e.relatedTarget instanceof HTMLButtonElement) return;
    if (lineInput) setTimeout(() => { if (lineInput) line.focus({ preventScroll: true }); }, 0);
  });

  // ---- touch ----
  const touchScreen = () => window.matchMedia('(pointer: coarse)').matches ||
    navigator.maxTouchPoints > 0;
  function showTouch() {
    if (!touch.hidden) return;
    touch.hidden = false;
    layout();
  }
  const keys = touchKeys(touch, {
    send: (text) => sendText(MSG.Characters, text),
    openKeyboard: () => line.focus({ preventScroll: true }),
    activity: unlockAudio,
  });
  window.addEventListener('touchstart', showTouch, { passive: true });
  for (const type of ['pointerup', 'touchend', 'keydown', 'click'])
    window.addEventListener(type, unlockAudio, { capture: true, passive: true });
  canvas.addEventListener('pointerdown', () => {
    if (lineInput) line.focus({ preventScroll: true });
  });

  // ---- layout: as large as fits beside or above the page's controls ----
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const width = window.innerWidth, height = window.innerHeight;
    // The page's controls (the touch keys, the high-contrast switch) where they leave the
    // grid the most room: each arrangement is measured.
    const fits = [false, true].map((side) => {
      document.body.classList.toggle('keys-beside', side);
      const box = controls.getBoundingClientRect();
      const space = side ? { width: width - box.width, height }
                         : { width, height: height - box.height };
      return { side, space, fit: fitScale(space.width, space.height) };
    });
    const { side: beside, space: room } = fits[1].fit > fits[0].fit ? fits[1] : fits[0];
    document.body.classList.toggle('keys-beside', beside);
    const cssScale = gridScale(room.width, room.height, ratio);
    canvas.style.width = WIDTH * cssScale + 'px';
    canvas.style.height = HEIGHT * cssScale + 'px';
    setScale(Math.max(1, Math.ceil(cssScale * ratio - 0.01)));
    cssPerGrid = canvas.getBoundingClientRect().width / WIDTH;
    placeCaret();
  }
  window.addEventListener('resize', () => { layout(); sendSize(); });

  // ---- start ----
  // The first messages of the game: the loading note goes, and the sounds are fetched
  // only now, so that nothing competes with the first screen.
  const loading = document.getElementById('loading');
  function shownFirstScreen() {
    firstScreen = true;
    loading.hidden = true;
    rowsBox.dataset.firstScreen = String(Math.round(performance.now()));
    for (const name of SOUNDS) soundBuffer(name);
  }
  // With the game's font loaded, what the device's font drew is drawn again, once.
  function redrawWithGameFont() {
    rowsBox.dataset.gameFont = '1';
    rowsBox.dataset.gameFontAt = String(Math.round(performance.now()));
    redraw();
  }
  // What has been drawn since the last Clear, drawn again (a new font or palette).
  function redraw() {
    if (drawnBytes <= DRAWN_LIMIT && drawnSinceClear.length > 0 &&
        drawnSinceClear[0][0] === MSG.Clear) {
      for (const m of drawnSinceClear.slice()) draw(m);
      caretChanged();
      updateText();
    }
  }
  // The switch of the high-contrast palette: the screen is drawn again in it.
  const contrastSwitch = document.getElementById('contrast');
  contrastSwitch.setAttribute('aria-pressed', String(highContrast.on));
  contrastSwitch.setAttribute('aria-label', TEXTS.highContrast);
  contrastSwitch.title = TEXTS.highContrast;
  contrastSwitch.addEventListener('click', () => {
    highContrast.set(!highContrast.on);
    contrastSwitch.setAttribute('aria-pressed', String(highContrast.on));
    redraw();
  });
  document.documentElement.style.setProperty('--page-fonts', PAGE_FONTS);
  if (touchScreen()) touch.hidden = false;
  layout();
  clearScreen('#000');
  updateText();
  loading.textContent = TEXTS.loading;
  // After the page's load event: a font being fetched would hold that event back, and
  // with it the browser's sign that the page has loaded.
  if (document.readyState === 'complete') loadGameFont(redrawWithGameFont);
  else window.addEventListener('load', () => loadGameFont(redrawWithGameFont), { once: true });
}
