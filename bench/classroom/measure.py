"""The measurements of measure-classroom (see there)."""

import argparse
import asyncio
import os
import pty
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, sys.argv[1])
from classroom_support import Page, Server, protocol  # noqa: E402
from scripted_player import Screen, title, write_question_set  # noqa: E402
from process_figures import children, memory, switches  # noqa: E402

arguments = argparse.ArgumentParser()
arguments.add_argument("tests")
arguments.add_argument("--games", type=int, default=60)
arguments.add_argument("--idle", type=float, default=10.0)
options = arguments.parse_args()
SERVER = os.environ["CLASSROOM_SERVER"]
GAME = os.environ["CLASSROOM_GAME"]


async def wait_screen(page, screen, condition):
    while not condition(screen):
        screen.apply(await page.receive())


async def classroom(folder):
    with Server(SERVER, folder=folder, args=["--max-games", str(options.games + 1)]) as server:
        start = time.perf_counter()
        pages = await asyncio.gather(*(Page.open(server) for _ in range(options.games)))
        screens = [Screen() for _ in pages]

        async def first(page, screen):
            message = await page.receive()
            screen.apply(message)
            return time.perf_counter()
        firsts = await asyncio.gather(*(first(p, s) for p, s in zip(pages, screens)))
        await asyncio.gather(*(wait_screen(p, s, title) for p, s in zip(pages, screens)))
        titled = time.perf_counter()
        ready = max(firsts) - start
        print(f"{options.games} games: every first screen {ready * 1000:.0f} ms after the "
              f"connections began; every title screen after {titled - start:.2f} s "
              "(the opening screen plays first)")

        games = children(server.process.pid)
        pids = [server.process.pid] + games
        before = {pid: switches(pid) for pid in pids}
        await asyncio.sleep(options.idle)  # every student waits at the title for a key
        after = {pid: switches(pid) for pid in pids}
        server_rate = (after[pids[0]] - before[pids[0]]) / options.idle
        games_rate = sum(after[p] - before[p] for p in games) / options.idle
        print(f"idle at the title, {options.idle:.0f} s: server {server_rate:.1f} wake-ups/s, "
              f"all {len(games)} games together {games_rate:.1f} wake-ups/s")

        pss = [memory(p)[0] for p in games]
        server_pss, server_rss = memory(pids[0])
        print(f"memory: game Pss median {statistics.median(pss):.2f} MB "
              f"(max {max(pss):.2f}), Rss {memory(games[0])[1]:.1f} MB; "
              f"server Pss {server_pss:.2f} MB, Rss {server_rss:.1f} MB")

        # Bytes of the web messages from the key that leaves the title to question 1.
        page, screen = pages[0], screens[0]
        counted, framed = screen.bytes_received, screen.wire_bytes
        await page.send(protocol.CHARACTERS, " ")
        from scripted_player import question
        await wait_screen(page, screen, question(1))
        print(f"bytes on the wire, title to question 1: web {screen.bytes_received - counted} "
              f"in messages, {screen.wire_bytes - framed} with their WebSocket frame headers")
        # A key's way through the server and the game without a browser: a scripted
        # page at set-name entry, where each key is echoed. In the classroom F does not
        # lead there (the set is the room's): a second server, whose folder names a set
        # that is not there, sends every game to set-name entry at its first key.
        echo = Server(SERVER, folder=echo_folder())
        page, screen = await Page.open(echo), Screen()
        await wait_screen(page, screen, title)
        await page.send(protocol.CHARACTERS, " ")
        await wait_screen(page, screen, lambda s: s.line_input)
        await asyncio.sleep(0.5)
        while True:
            try:
                screen.apply(await asyncio.wait_for(page.socket.recv(), 0.3))
            except asyncio.TimeoutError:
                break
        trips = []
        for _ in range(40):
            sent = time.perf_counter()
            await page.send(protocol.CHARACTERS, "a" if len(trips) < 20 else "\b")
            await page.receive()
            trips.append((time.perf_counter() - sent) * 1000)
            while True:
                try:
                    await asyncio.wait_for(page.socket.recv(), 0.05)
                except asyncio.TimeoutError:
                    break
        trips.sort()
        print(f"key to its echo through server and game, scripted page (n={len(trips)}): "
              f"median {statistics.median(trips):.2f} ms, p95 {trips[int(0.95 * len(trips))]:.2f} ms")
        await page.close()
        await teacher_latency(server, folder)
        latency_in_browser(echo)
        echo.stop()
        shutil.rmtree(echo.folder, ignore_errors=True)
        for p in pages:
            await p.close()


def echo_folder():
    """A play folder whose FILENAME.DAT names a set that is not there."""
    folder = tempfile.mkdtemp(prefix="classroom-bench-echo-")
    write_question_set(folder)
    with open(os.path.join(folder, "FILENAME.DAT"), "wb") as f:
        f.write(b"GONE\r\n\x1a")
    return folder


async def teacher_latency(server, folder):
    """RANK.DAT rewritten as a game does (a new file renamed over it) to the teacher's
    view being sent the new ranking."""
    import json
    import websockets
    delays = []
    async with websockets.connect(f"ws://127.0.0.1:{server.port}/teacher/ws",
                                  origin=server.base) as teacher:
        await teacher.recv()
        for k in range(10):
            name = f"先生{k}"
            rows = b"".join((name if i == 0 else "ぴよたろう").encode("cp932") +
                            b"\r\n " + str(100 - i).encode() + b" \r\n" for i in range(10))
            with open(os.path.join(folder, "RANK.NEW"), "wb") as f:
                f.write(rows + b"\x1a")
            written = time.perf_counter()
            os.rename(os.path.join(folder, "RANK.NEW"), os.path.join(folder, "RANK.DAT"))
            while True:
                state = json.loads(await teacher.recv())
                if state["ranking"] and state["ranking"][0]["name"] == name:
                    break
            delays.append((time.perf_counter() - written) * 1000)
    print(f"RANK.DAT rewritten to the teacher's view updated (n=10): median "
          f"{statistics.median(delays):.1f} ms, max {max(delays):.1f} ms")


def terminal_bytes(folder):
    """The terminal game's bytes from the key that leaves the title to question 1."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.environ.update(TERM="xterm-256color", LINES="24", COLUMNS="80")
        os.execv(GAME, [GAME, "--terminal", folder])
    import fcntl
    import struct
    import termios
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))

    def read_until(text, limit):
        data = b""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            ready, _, _ = select.select([fd], [], [], 0.1)
            if ready:
                data += os.read(fd, 65536)
                if text and text in data:
                    return data
        return data
    read_until(b"HIT ANY KEY", 20)
    read_until(None, 0.5)
    pss = memory(pid)[0]
    os.write(fd, b" ")
    data = read_until("得点".encode("utf-8"), 20)
    data += read_until(None, 1.0)
    os.kill(pid, signal.SIGTERM)
    os.waitpid(pid, 0)
    return len(data), pss


# Time stamps the page leaves for the measurement, all on the page's clock
# (performance.now): every keydown's own time stamp (when the browser took the key in);
# every WebSocket send; and for every message from the game its type, when its handler
# began, when it ended (the canvas calls done, so the cell is drawn), when the next
# animation frame began after it, and when that frame's rendering was done (a task
# posted from the frame's callback runs after its style, layout and paint).
STAMPS = """
window.keyTimes = []; window.sendTimes = []; window.received = [];
window.addEventListener('keydown', (e) => keyTimes.push(e.timeStamp), true);
const send = WebSocket.prototype.send;
WebSocket.prototype.send = function (data) {
  sendTimes.push(performance.now());
  return send.call(this, data);
};
const add = WebSocket.prototype.addEventListener;
WebSocket.prototype.addEventListener = function (type, listener, ...rest) {
  if (type !== 'message') return add.call(this, type, listener, ...rest);
  return add.call(this, type, (event) => {
    const entry = {type: new Uint8Array(event.data)[0], began: performance.now()};
    listener(event);
    entry.drawn = performance.now();
    received.push(entry);
    requestAnimationFrame(() => {
      entry.frame = performance.now();
      const after = new MessageChannel();
      after.port1.onmessage = () => { entry.rendered = performance.now(); };
      after.port2.postMessage(0);
    });
  }, ...rest);
};"""

CELLS = protocol.CELLS
# Chromium's own record of its frames: for each, when its main-thread part was committed
# to the compositor and when it was presented (the frame's pipeline reporter ends at its
# presentation); a mark of the page's clock places the page's time stamps among them.
TRACE_CATEGORIES = "blink.user_timing,disabled-by-default-devtools.timeline.frame"
FRAME_STAGES = "cc,benchmark,disabled-by-default-devtools.timeline.frame"
PRESENTED = ("STATE_PRESENTED_ALL", "STATE_PRESENTED_PARTIAL")


def presented_frames(driver):
    """The page's presented frames as (committed, presented) on the page's clock, in ms."""
    import json
    driver.execute_script("performance.mark('clock')")
    events = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Tracing.dataCollected":
            events.append(message["params"])
    clock = [e for e in events if e.get("name") == "clock" and e.get("cat") == "blink.user_timing"]
    if not clock:
        return []
    offset = clock[-1]["ts"] - clock[-1]["args"]["data"]["startTime"] * 1000
    renderer = clock[-1]["pid"]
    # A reporter's id is used again for later frames: its events are read in order.
    stages = {}
    for e in sorted((e for e in events if e.get("pid") == renderer and e.get("cat") == FRAME_STAGES
                     and "id2" in e), key=lambda e: e["ts"]):
        stages.setdefault(e["id2"]["local"], []).append(e)
    frames = []
    for run in stages.values():
        state = committed = None
        for e in run:
            if e["name"] == "PipelineReporter" and e["ph"] == "b":
                state = e["args"].get("frame_reporter", {}).get("state")
                committed = None
            elif e["name"] == "Commit" and e["ph"] == "e":
                committed = e["ts"]
            elif e["name"] == "PipelineReporter" and e["ph"] == "e":
                if state in PRESENTED and committed is not None:
                    frames.append(((committed - offset) / 1000, (e["ts"] - offset) / 1000))
                state = None
    return sorted(frames)


def latency_in_browser(server):
    """In Chromium, a game at set-name entry (on the server whose set is not there): every
    key typed is
    echoed on the screen. Key: the keydown's time stamp. Drawn: the end of the handler of
    the first Cells message after the key's send. Frame: the next animation frame after
    it, as it begins and once its rendering is done. Presented: the first frame committed
    after the drawing, when Chromium presented it."""
    from browser_test import chromium
    from selenium.webdriver.common.action_chains import ActionChains
    profile = tempfile.mkdtemp()
    driver = chromium(profile, extra_flags=os.environ.get("BENCH_FLAGS", "").split(),
                      trace_categories=TRACE_CATEGORIES)
    try:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": STAMPS})
        driver.get(server.base + "/")
        screen = lambda: driver.execute_script(
            "return Array.from({length: 24}, (_, r) => "
            "document.getElementById('row-' + r).textContent)")
        deadline = time.monotonic() + 30
        while "HIT ANY KEY" not in screen()[14] and time.monotonic() < deadline:
            time.sleep(0.05)
        load = os.getloadavg()[0]
        spans = {name: [] for name in ("drawn", "sent", "arrived", "handled", "frame", "rendered",
                                       "presented")}
        echoes = []
        for n in range(41):
            # On the title, the first key leads to set-name entry (the set is not there):
            # each key after it is echoed at once.
            keys_before = driver.execute_script("return keyTimes.length")
            ActionChains(driver).send_keys(" " if n == 0 else "a").perform()
            time.sleep(0.3 if n else 1.5)
            if n == 0:
                continue
            key, sends, received = driver.execute_script(
                "return [keyTimes[arguments[0]], sendTimes, received]", keys_before)
            sent = [t for t in sends if t >= key]
            echo = [m for m in received if m["type"] == CELLS and sent and m["began"] > sent[0]]
            if not echo or "rendered" not in echo[0]:
                continue
            echo = echo[0]
            spans["drawn"].append(echo["drawn"] - key)
            spans["sent"].append(sent[0] - key)
            spans["arrived"].append(echo["began"] - sent[0])
            spans["handled"].append(echo["drawn"] - echo["began"])
            spans["frame"].append(echo["frame"] - key)
            spans["rendered"].append(echo["rendered"] - key)
            echoes.append((key, echo["drawn"]))
        load = max(load, os.getloadavg()[0])
        frames = presented_frames(driver)
        for key, drawn in echoes:
            shown = [presented for committed, presented in frames if committed > drawn]
            if shown:
                spans["presented"].append(shown[0] - key)

        def figures(name):
            xs = sorted(spans[name])
            if not xs:
                return "not seen"
            return (f"median {statistics.median(xs):.1f} ms, "
                    f"p95 {xs[min(len(xs) - 1, int(0.95 * len(xs)))]:.1f} ms")
        print(f"key to cell drawn in the page (n={len(spans['drawn'])}, load {load:.1f}): "
              f"{figures('drawn')}")
        print(f"  key to the page's send {figures('sent')}; send to the echo's arrival "
              f"(server, game, browser) {figures('arrived')}; its handler {figures('handled')}")
        print(f"key to the next frame after the cell: begun {figures('frame')}; "
              f"rendered {figures('rendered')}; presented (n={len(spans['presented'])}) "
              f"{figures('presented')}")
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


folder = tempfile.mkdtemp(prefix="classroom-bench-")
try:
    write_question_set(folder)
    asyncio.run(classroom(folder))
    terminal, terminal_pss = terminal_bytes(folder)
    print(f"bytes on the wire, title to question 1: terminal {terminal} "
          f"(TERM=xterm-256color, 80 x 24); terminal game Pss {terminal_pss:.2f} MB")
finally:
    shutil.rmtree(folder, ignore_errors=True)
