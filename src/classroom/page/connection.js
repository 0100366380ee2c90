// The page's connection to its game: the WebSocket, a ping a second to tell a stalled
// connection from a quiet game, reconnection with the page's token, and the keys typed
// while the connection is down, kept in order (up to a bound) and sent when it is back.
import { MSG } from './protocol.js';

const PING_MS = 1000;
const STALL_MS = 3000;        // no Pong for this long: stalled
const GIVE_UP_MS = 10000;     // stalled this long: a new connection is tried
const KEPT_KEYS = 32;         // keys kept while down; the rest are dropped, and said so
const TOKEN_KEY = 'pekemaru-token';
// A closed tab leaves its token here, so that the next tab of the device takes its game
// back within the hold; a live tab keeps its own in sessionStorage.
const LEFT_TOKEN_KEY = 'pekemaru-left-token';

const isInput = (type) => type === MSG.Characters || type === MSG.Key || type === MSG.Composed;

// events: message(m), opened(), down(why: 'lost' | 'stalled'), up(), kept(n),
// dropped(limit), unsure(), newGame() (the token came back different: the old game ended
// while away), refused(text) is for the caller (a Notice). Returns { send, forget }.
export function openConnection(events) {
  let socket = null;
  let retryMs = 500;
  let stopped = false;      // the game ended, or the page is hidden
  let down = true;          // keys are kept rather than sent
  let ready = false;        // this socket has brought its token: the game is there
  let pingCount = 0, lastPong = 0, pingTimer = 0;
  let lastPongCount = 0, lastInputAt = 0;  // the ping count when input was last sent
  const kept = [];
  let droppedSome = false;

  const token = () => sessionStorage.getItem(TOKEN_KEY);

  function raw(type, payload) {
    const body = payload || new Uint8Array(0);
    const m = new Uint8Array(1 + body.length);
    m[0] = type;
    m.set(body, 1);
    socket.send(m);
  }

  function send(type, payload) {
    if (isInput(type) && (down || !socket || socket.readyState !== WebSocket.OPEN)) {
      if (kept.length < KEPT_KEYS) {
        kept.push([type, payload]);
        events.kept(kept.length);
      } else if (!droppedSome) {
        droppedSome = true;
        events.dropped(KEPT_KEYS);
      }
      return;
    }
    if (!socket || socket.readyState !== WebSocket.OPEN) return;
    if (isInput(type)) lastInputAt = pingCount + 1;
    raw(type, payload);
  }

  function flush() {
    down = false;
    droppedSome = false;
    for (const [type, payload] of kept.splice(0)) send(type, payload);
  }

  function ping() {
    if (!socket || socket.readyState !== WebSocket.OPEN) return;
    const now = performance.now();
    if (now - lastPong > GIVE_UP_MS) {
      socket.close();  // stalled for good: a new connection may get through
      return;
    }
    if (now - lastPong > STALL_MS && !down) {
      down = true;
      events.down('stalled');
    }
    pingCount += 1;
    const n = new Uint8Array(4);
    new DataView(n.buffer).setUint32(0, pingCount, true);
    raw(MSG.Ping, n);
  }

  function connect() {
    if (stopped) return;
    let had = token();
    const left = localStorage.getItem(LEFT_TOKEN_KEY);
    if (!had || left === had) {
      had = had || left;
      localStorage.removeItem(LEFT_TOKEN_KEY);
    }
    ready = false;
    // A student who joined a lesson by name carries the join's ticket (join.js keeps it).
    const joined = sessionStorage.getItem('pekemaru-join');
    const query = new URLSearchParams();
    if (had) query.set('token', had);
    if (joined) query.set('join', joined);
    const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
    const url = `${scheme}//${location.host}/ws` + (query.toString() ? '?' + query : '');
    const s = new WebSocket(url);
    socket = s;
    s.binaryType = 'arraybuffer';
    s.addEventListener('open', () => {
      lastPong = performance.now();
      pingTimer = setInterval(ping, PING_MS);
      events.opened();
    });
    s.addEventListener('message', (event) => {
      const m = new Uint8Array(event.data);
      if (m.length === 0) return;
      if (m[0] === MSG.Pong) {
        lastPong = performance.now();
        if (m.length >= 5) lastPongCount = new DataView(m.buffer, 1, 4).getUint32(0, true);
        if (down && ready) {
          flush();
          events.up();
        }
        return;
      }
      if (m[0] === MSG.Token) {
        const given = new TextDecoder().decode(m.subarray(1));
        sessionStorage.setItem(TOKEN_KEY, given);
        if (had && given !== had) {
          // Not the game left: what was typed for it must not go to this one.
          kept.length = 0;
          events.newGame();
        }
        had = given;
        ready = true;
        flush();
        events.up();
        return;
      }
      // Only a connection that brought the game resets the wait between attempts: a
      // server that refuses at once (full) is asked ever less often.
      if (m[0] < MSG.Token) retryMs = 500;
      events.message(m);
    });
    s.addEventListener('close', () => {
      clearInterval(pingTimer);
      if (socket !== s) return;
      socket = null;
      const wasUp = !down;
      down = true;
      if (lastInputAt > lastPongCount) events.unsure();
      lastInputAt = 0;
      if (stopped) return;
      events.down('lost', wasUp);
      setTimeout(connect, retryMs);
      retryMs = Math.min(retryMs * 2, 10000);
    });
  }

  // A page put away (a closed tab, the back/forward cache) ends its socket, so that the
  // server holds its game; shown again, it takes the game back with its token.
  window.addEventListener('pagehide', () => {
    const t = token();
    if (t) localStorage.setItem(LEFT_TOKEN_KEY, t);
    stopped = true;
    if (socket) socket.close(1000);
  });
  window.addEventListener('pageshow', (e) => {
    if (!e.persisted) return;
    localStorage.removeItem(LEFT_TOKEN_KEY);
    stopped = false;
    if (!socket) connect();
  });

  connect();
  return {
    send,
    // The game has ended: no reconnection, and the token is forgotten.
    forget() {
      stopped = true;
      sessionStorage.removeItem(TOKEN_KEY);
      localStorage.removeItem(LEFT_TOKEN_KEY);
    },
  };
}
