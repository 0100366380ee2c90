"""The classroom in a real browser: Debian's headless Chromium, driven by Selenium, plays
through the page the server serves on loopback. The screen is read from the page's text
layer (rows row-0 to row-23) and its colours from the canvas."""

import asyncio
import json
import math
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from classroom_support import BOUND, Page, Server
from loopback_proxy import LoopbackProxy
from scripted_player import write_question_set

SERVER = os.environ["CLASSROOM_SERVER"]
RESEND_AFTER = 1.5


def chromium(user_data, mobile=None, extra_flags=(), trace_categories=None, autoplay=True,
             language=None):
    """Chromium through chromedriver; with trace_categories, the trace events of those
    categories are kept for driver.get_log("performance"). Without autoplay, sound waits
    for the user's activation as on a real device."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update",
             "--disable-sync", f"--user-data-dir={user_data}", "--window-size=1280,900"]
    if autoplay:
        flags.append("--autoplay-policy=no-user-gesture-required")
    for flag in flags:
        options.add_argument(flag)
    for flag in extra_flags:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox does not run as root
    if mobile:
        options.add_experimental_option("mobileEmulation", mobile)
    if language:  # the browser's languages, as navigator.languages and Accept-Language
        options.add_experimental_option("prefs", {"intl.accept_languages": language})
    if trace_categories:
        options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
        options.add_experimental_option("perfLoggingPrefs", {
            "enableNetwork": False, "enablePage": False, "traceCategories": trace_categories})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


TABLET = {"deviceMetrics": {"width": 1024, "height": 768, "pixelRatio": 2, "touch": True},
          "userAgent": "Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X) AppleWebKit/605.1.15 "
                       "(KHTML, like Gecko) Version/17.0 Mobile/15E148 Safari/604.1"}

READ_SCREEN = """
const rows = [];
for (let r = 0; r < 24; ++r) rows.push(document.getElementById('row-' + r).textContent);
const box = document.getElementById('rows');
return {rows: rows, lineInput: box.dataset.lineInput === '1',
        connected: box.dataset.connected === '1'};
"""

# The pixels of a cell's rectangle on the canvas, as [r, g, b] lists.
CELL_PIXELS = """
const [column, row, count] = arguments;
const canvas = document.getElementById('screen');
const scale = canvas.width / 640;
const data = canvas.getContext('2d').getImageData(column * 8 * scale, row * 16 * scale,
                                                  count * 8 * scale, 16 * scale).data;
const pixels = [];
for (let i = 0; i < data.length; i += 4) pixels.push([data[i], data[i + 1], data[i + 2]]);
return pixels;
"""

# The caret's pixels and the screen's under it, as [r, g, b] lists, once the page has
# drawn its next frame (the caret is made again before a frame).
CARET_AND_SCREEN = """
const done = arguments[arguments.length - 1];
const rgb = (data) => {
  const pixels = [];
  for (let i = 0; i < data.length; i += 4) pixels.push([data[i], data[i + 1], data[i + 2]]);
  return pixels;
};
requestAnimationFrame(() => {
  const caret = document.getElementById('caret'), box = document.getElementById('rows').dataset;
  const canvas = document.getElementById('screen');
  const scale = canvas.width / 640;
  const screen = canvas.getContext('2d').getImageData(box.caretColumn * 8 * scale,
      box.caretRow * 16 * scale, caret.width, caret.height).data;
  done([rgb(caret.getContext('2d').getImageData(0, 0, caret.width, caret.height).data),
        rgb(screen)]);
});
"""


def NAME_PROMPT(screen):
    return screen["lineInput"] and "YOUR NAME=?" in "".join(screen["rows"])


class BrowserPlayer:
    """Plays one game through the page; `press` is how a key reaches it."""

    def __init__(self, driver, press, type_name):
        self.driver = driver
        self.press = press
        self.type_name = type_name
        self.feedback_colours = []

    def screen(self):
        return self.driver.execute_script(READ_SCREEN)

    def wait_for(self, condition, what, resend=None):
        deadline = time.monotonic() + BOUND * 3
        last = time.monotonic()
        while time.monotonic() < deadline:
            screen = self.screen()
            if condition(screen):
                return screen
            if resend and time.monotonic() - last > RESEND_AFTER:
                resend()  # the key came before the game waited for it
                last = time.monotonic()
            time.sleep(0.02)
        raise AssertionError(f"never shown: {what}\n" + "\n".join(self.screen()["rows"]))

    def question(self, n):
        return self.wait_for(lambda s: f"問題 {n}" in s["rows"][5] and "得点" in s["rows"][20]
                             and "正解" not in s["rows"][12] and "ダメ" not in s["rows"][12],
                             f"question {n}")

    def answer(self, screen):
        n = int(screen["rows"][7].split("問題")[-1].strip())
        return str((n - 1) % 5 + 1)

    def play_to_question(self, last):
        self.wait_for(lambda s: "HIT ANY KEY" in s["rows"][14], "title")
        self.press(" ")
        self.wait_for(lambda s: "HIT ANY KEY" not in s["rows"][14], "title left",
                      resend=lambda: self.press(" "))
        for n in range(1, last + 1):
            screen = self.question(n)
            if n == last:
                return screen
            self.answer_question(n, screen)

    def answer_question(self, n, screen):
        right = self.answer(screen)
        self.press(right if n % 4 else ("1" if right != "1" else "2"))
        shown = self.wait_for(lambda s: "正解" in s["rows"][12] or "ダメ" in s["rows"][12],
                              f"answer {n}")
        if "○正解" in shown["rows"][12]:
            column = shown["rows"][12].index("○")
            self.feedback_colours.append(self.driver.execute_script(CELL_PIXELS, column, 12, 6))

    def play_to_name_prompt(self, first):
        for n in range(first, 16):
            self.answer_question(n, self.question(n))
        self.wait_for(lambda s: "ボーナスゲーム" in s["rows"][0], "bonus")
        self.press(" ")
        self.wait_for(lambda s: "正解率は" in s["rows"][8] and s["rows"][14].strip(), "results",
                      resend=lambda: self.press(" "))
        self.press("k")
        return self.wait_for(NAME_PROMPT, "name prompt", resend=lambda: self.press("k"))

    def play_rest(self, first):
        self.play_to_name_prompt(first)
        self.type_name("ぺけ丸")
        return self.wait_for(lambda s: s["rows"][0].strip() == "ランキング" and
                             s["rows"][10].strip(), "ranking")


# What the page fetched, from the browser's resource timing: the document first.
RESOURCES = """
const entries = [performance.getEntriesByType('navigation')[0],
                 ...performance.getEntriesByType('resource')];
return entries.map((e) => ({url: new URL(e.name).pathname, start: e.startTime,
                            end: e.responseEnd, transfer: e.transferSize,
                            body: e.encodedBodySize, decoded: e.decodedBodySize}));
"""
LOADED = """
const box = document.getElementById('rows').dataset;
return {firstScreen: box.firstScreen === undefined ? null : Number(box.firstScreen),
        gameFont: box.gameFont === '1',
        loading: !document.getElementById('loading').hidden};
"""


# The grid's, the touch keys' and the page's buttons' boxes in CSS pixels, keys null when
# hidden; and the box of the page's controls (the keys and the high-contrast switch) in
# each arrangement, below and beside the grid.
BOXES = """
const box = (e) => { const r = e.getBoundingClientRect();
  return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width,
          height: r.height, name: e.textContent,
          index: [...document.querySelectorAll('button')].indexOf(e)}; };
const touch = document.getElementById('touch');
const controls = document.getElementById('controls'), arrangements = {};
const now = document.body.classList.contains('keys-beside');
for (const beside of [false, true]) {
  document.body.classList.toggle('keys-beside', beside);
  arrangements[beside ? 'beside' : 'below'] = box(controls);
}
document.body.classList.toggle('keys-beside', now);
return {grid: box(document.getElementById('screen')),
        keys: touch.hidden ? null : box(touch), arrangements: arrangements,
        buttons: [...document.querySelectorAll('button')]
          .filter((b) => b.getClientRects().length > 0).map(box)};
"""
# Which button has the focus, as its place among the page's buttons (-1: none).
FOCUSED = "return [...document.querySelectorAll('button')].indexOf(document.activeElement);"


AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "vendor",
                   "axe-core", "axe.min.js")
RUN_AXE = """
const done = arguments[arguments.length - 1];
axe.run(document).then((r) => done(r.violations.map((v) => ({id: v.id, impact: v.impact,
    nodes: v.nodes.map((n) => n.target.join(' ') + ': ' + n.failureSummary)}))),
  (e) => done([{id: 'axe failed', impact: String(e), nodes: []}]));
"""
# Counts the changes of the screen's text rows and of what is said, from now on.
COUNT_CHANGES = """
window.counted = {rows: 0};
new MutationObserver(() => { window.counted.rows += 1; })
  .observe(document.getElementById('rows'), {subtree: true, childList: true,
                                             characterData: true});
window.counted.saidBefore = Number(document.getElementById('spoken').dataset.said || 0);
"""
COUNTED = """
return {rows: window.counted.rows,
        said: Number(document.getElementById('spoken').dataset.said || 0) -
              window.counted.saidBefore,
        spoken: [...document.querySelectorAll('#spoken p')].map((p) => p.textContent)};
"""


def axe_violations(driver):
    """What axe-core (vendored, injected here) finds on the page as it is now."""
    with open(AXE, encoding="utf-8") as f:
        driver.execute_script(f.read())
    return driver.execute_async_script(RUN_AXE)


NOTICE_TEXT = """
const notice = document.getElementById('notice');
return notice.hidden ? '' : document.getElementById('notice-text').textContent;
"""
def games(server):
    with urllib.request.urlopen(server.base + "/teacher/state?token=" + server.teacher_token,
                                timeout=BOUND) as r:
        return json.loads(r.read())["games"]


class Browser(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="classroom-browser-")
        self.profile = tempfile.mkdtemp(prefix="classroom-chromium-")
        write_question_set(self.folder)
        self.server = Server(SERVER, folder=self.folder)
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.addCleanup(shutil.rmtree, self.profile, ignore_errors=True)
        self.addCleanup(lambda: self.assertEqual(self.server.stop(), 0, "the server's end"))

    def open(self, mobile=None, autoplay=True, language=None, base=None):
        driver = chromium(self.profile, mobile, autoplay=autoplay, language=language)
        self.addCleanup(driver.quit)
        driver.get((base or self.server.base) + "/")
        return driver

    def keyboard(self, driver):
        def press(text):
            ActionChains(driver).send_keys(text).perform()

        def type_name(name):
            field = driver.find_element(By.ID, "line")
            self.assertTrue(field.is_displayed() or field.get_attribute("hidden") is None)
            field.send_keys(name)
            field.send_keys(Keys.ENTER)
        return BrowserPlayer(driver, press, type_name)

    def assert_red(self, pixels):
        red = [p for p in pixels if p[0] > 150 and p[1] < 90 and p[2] < 90]
        self.assertTrue(red, "no red pixel in ○正解")

    def test_a_whole_game_through_the_page(self):
        driver = self.open()
        driver.set_script_timeout(BOUND)
        player = self.keyboard(driver)
        accessible = {}

        def check(screen):
            accessible[screen] = axe_violations(driver)
        player.wait_for(lambda s: "HIT ANY KEY" in s["rows"][14], "title")
        check("title")
        player.play_to_question(1)
        check("question")
        for n in range(1, 15):
            player.answer_question(n, player.question(n))
        # What is said during the bonus game: once it has settled, not every frame.
        player.answer_question(15, player.question(15))
        driver.execute_script(COUNT_CHANGES)
        player.wait_for(lambda s: "ボーナスゲーム" in s["rows"][0] and
                        driver.execute_script(COUNTED)["rows"] >= 60, "the bonus game's frames")
        counted = driver.execute_script(COUNTED)
        self.assertLessEqual(counted["said"], 3, counted)
        typed = player.type_name

        def type_name(name):
            accessible["name prompt"] = axe_violations(driver)
            typed(name)
        player.type_name = type_name
        ranking = player.play_rest(16)
        check("ranking")
        player.wait_for(lambda s: any("ぺけ丸" in said for said in
                                      driver.execute_script(COUNTED)["spoken"]),
                        "the ranking said")
        # Each column on its own: no text of what is said runs two columns together.
        for said in driver.execute_script(COUNTED)["spoken"]:
            self.assertNotRegex(said, "  |\u3000", said)
        self.assertIn("ぺけ丸", ranking["rows"][2])
        self.assertTrue(player.feedback_colours)
        for pixels in player.feedback_colours:
            self.assert_red(pixels)
        with open(os.path.join(self.folder, "RANK.DAT"), "rb") as f:
            self.assertTrue(f.read().startswith("ぺけ丸".encode("cp932") + b"\r\n"))
        driver.get(self.server.base + "/teacher?token=" + self.server.teacher_token)
        deadline = time.monotonic() + BOUND
        while time.monotonic() < deadline and not driver.execute_script(
                "return document.getElementById('connection').textContent"):
            time.sleep(0.05)  # the view fills itself from its feed
        accessible["teacher's view"] = axe_violations(driver)
        self.assertEqual({k: v for k, v in accessible.items() if v}, {})

    def test_a_reload_comes_back_to_the_same_question(self):
        driver = self.open()
        player = self.keyboard(driver)
        before = player.play_to_question(3)
        driver.refresh()
        after = player.question(3)
        self.assertEqual(after["rows"][7], before["rows"][7])
        self.assertEqual(after["rows"][17:21], before["rows"][17:21])  # the score panel
        # The same game, not a second one.
        with urllib.request.urlopen(self.server.base + "/teacher/state?token=" +
                                    self.server.teacher_token, timeout=BOUND) as r:
            self.assertEqual(len(json.loads(r.read())["games"]), 1)
        player.answer_question(3, after)
        player.question(4)

    def test_a_refused_page_keeps_the_servers_reason(self):
        # A classroom of one game, held by another student's page.
        self.assertEqual(self.server.stop(), 0)
        self.server = Server(SERVER, folder=self.folder, args=["--max-games", "1"])
        holding, done = threading.Event(), threading.Event()

        async def hold_the_game():
            page = await Page.open(self.server)
            holding.set()
            while not done.is_set():
                await asyncio.sleep(0.05)
            await page.close()
        other = threading.Thread(target=lambda: asyncio.run(hold_the_game()))
        other.start()
        self.addCleanup(other.join)
        self.addCleanup(done.set)
        self.assertTrue(holding.wait(BOUND), "the first page got no game")

        # The server's reason stays beside the retry, not replaced by it, in the browser's
        # language.
        for language, reason, retry in [("ja", "教室はいっぱい", "つなぎ直しています"),
                                        ("en-US,en", "The classroom is full", "Reconnecting")]:
            with self.subTest(language=language):
                driver = chromium(tempfile.mkdtemp(dir=self.profile), language=language)
                self.addCleanup(driver.quit)
                driver.get(self.server.base + "/")
                deadline = time.monotonic() + BOUND
                notice = ""
                while time.monotonic() < deadline and retry not in notice:
                    notice = driver.execute_script(NOTICE_TEXT)
                    time.sleep(0.05)
                self.assertIn(reason, notice)
                self.assertIn(retry, notice)
                driver.quit()

    def test_the_caret_blinks_with_no_endless_animation(self):
        # An endless animation has the browser render every frame, and each message from
        # the game then waits for the frame in progress: the caret blinks by a timer. It
        # shows the inverse of the screen under it. A set that is not there leads to
        # set-name entry, a screen of line input (F does not: the set is the room's).
        with open(os.path.join(self.folder, "FILENAME.DAT"), "wb") as f:
            f.write(b"GONE\r\n\x1a")
        driver = self.open()
        player = self.keyboard(driver)
        player.wait_for(lambda s: "HIT ANY KEY" in s["rows"][14], "title")
        player.press(" ")
        before = player.wait_for(lambda s: s["lineInput"], "set-name entry",
                                 resend=lambda: player.press(" "))
        player.press("ab")
        player.wait_for(lambda s: any("ab" in row and row != old
                                      for row, old in zip(s["rows"], before["rows"])),
                        "the typed letters")
        caret = "document.getElementById('caret')"
        self.assertFalse(driver.execute_script(f"return {caret}.hidden"))
        self.assertEqual(driver.execute_script("return document.getAnimations().length"), 0)
        caret_pixels, screen_pixels = driver.execute_async_script(CARET_AND_SCREEN)
        self.assertTrue(caret_pixels)
        self.assertEqual(caret_pixels, [[255 - v for v in p] for p in screen_pixels])
        for shown in (False, True):
            player.wait_for(lambda s: driver.execute_script(
                f"return !{caret}.classList.contains('off')") == shown,
                "the caret shown" if shown else "the caret blinked off")

    def test_the_first_screen_comes_before_the_games_font(self):
        proxy = LoopbackProxy(self.server.port)
        self.addCleanup(proxy.close)
        proxy.hold("/font/gothic.woff2")
        driver = chromium(self.profile)
        self.addCleanup(driver.quit)
        driver.get(proxy.base + "/")
        player = self.keyboard(driver)
        player.wait_for(lambda s: "HIT ANY KEY" in s["rows"][14], "title")
        state = driver.execute_script(LOADED)
        self.assertFalse(state["gameFont"])
        self.assertFalse(state["loading"])
        # Drawn with the device's font meanwhile.
        title = driver.execute_script(CELL_PIXELS, 0, 14, 80)
        self.assertTrue(any(p != title[0] for p in title), "nothing drawn on the title row")
        proxy.release()
        player.wait_for(lambda s: driver.execute_script(LOADED)["gameFont"], "the game's font")
        redrawn = driver.execute_script(CELL_PIXELS, 0, 14, 80)
        self.assertTrue(any(p != redrawn[0] for p in redrawn), "the redraw lost the title")
        self.assertIn("HIT ANY KEY", player.screen()["rows"][14])

    def test_what_a_first_and_a_second_visit_fetch(self):
        driver = self.open()
        player = self.keyboard(driver)
        player.wait_for(lambda s: "HIT ANY KEY" in s["rows"][14], "title")
        player.wait_for(lambda s: driver.execute_script(LOADED)["gameFont"], "the game's font")
        first = driver.execute_script(LOADED)["firstScreen"]
        fetched = driver.execute_script(RESOURCES)
        by_path = {r["url"]: r for r in fetched}
        # Everything the page needs for its first screen and its font: under 1.5 MB.
        self.assertLess(sum(r["transfer"] for r in fetched), 1_500_000)
        self.assertLess(by_path["/page.js"]["body"], by_path["/page.js"]["decoded"] / 2)  # gzip
        # The sounds wait for the first screen.
        for r in fetched:
            if r["url"].startswith("/sound/"):
                self.assertGreaterEqual(r["start"], first - 1, r["url"])
        # A second visit: the page revalidated; its modules, style sheet and font from the
        # cache without a request.
        driver.get(self.server.base + "/")
        player.wait_for(lambda s: "HIT ANY KEY" in s["rows"][14], "title again")
        player.wait_for(lambda s: driver.execute_script(LOADED)["gameFont"], "the font again")
        again = driver.execute_script(RESOURCES)
        fonts = [r for r in again if r["url"] == "/font/gothic.woff2"]
        self.assertEqual([r["transfer"] for r in fonts], [0])
        cached = [r for r in again if r["url"].endswith((".js", ".css"))]
        self.assertGreaterEqual(len(cached), len([r for r in fetched
                                                  if r["url"].endswith((".js", ".css"))]))
        for r in cached:
            self.assertEqual(r["transfer"], 0, r["url"])
        self.assertLess(sum(r["transfer"] for r in again), 20_000)

    def test_the_grid_fills_each_device(self):
        # width, height, device pixels per CSS pixel, touch; then what the grid must do.
        devices = [("phone portrait", 390, 844, 3, True), ("phone landscape", 844, 390, 3, True),
                   ("tablet", 1180, 820, 2, True), ("laptop", 1366, 768, 1, False),
                   ("projector", 1920, 1080, 1, False)]
        driver = self.open()
        player = self.keyboard(driver)
        # The title shows the game's keys, the name prompt the name's.
        for screen, shown in (("title", lambda s: "HIT ANY KEY" in s["rows"][14]),
                              ("name prompt", NAME_PROMPT)):
            if screen == "name prompt":
                driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
                driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
                driver.refresh()
                player.play_to_question(1)
                player.play_to_name_prompt(1)
            for name, width, height, ratio, touch in devices:
                with self.subTest(screen=screen, device=name):
                    self.check_layout(driver, player, shown, width, height, ratio, touch)
                    grid = driver.execute_script(BOXES)["grid"]
                    if name == "phone portrait":
                        self.assertAlmostEqual(grid["width"], width, delta=1)
                    if name == "projector":
                        self.assertAlmostEqual(grid["height"], height, delta=1)

    def check_layout(self, driver, player, shown, width, height, ratio, touch):
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": touch})
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                               {"enabled": True, "maxTouchPoints": 5} if touch else
                               {"enabled": False})
        driver.refresh()
        player.wait_for(shown, "the screen again")
        box = driver.execute_script(BOXES)
        grid, keys = box["grid"], box["keys"]
        scale = grid["width"] / 640
        self.assertAlmostEqual(grid["height"], 384 * scale, delta=1)
        for button in box["buttons"]:
            for edge in (grid, button):
                self.assertGreaterEqual(edge["left"], -0.5)
                self.assertGreaterEqual(edge["top"], -0.5)
                self.assertLessEqual(edge["right"], width + 0.5)
                self.assertLessEqual(edge["bottom"], height + 0.5)
            self.assertGreaterEqual(min(button["width"], button["height"]), 44, button["name"])
            covers = (button["left"] < grid["right"] - 0.5 and button["right"] > grid["left"] + 0.5
                      and button["top"] < grid["bottom"] - 0.5
                      and button["bottom"] > grid["top"] + 0.5)
            self.assertFalse(covers, f"{button['name']} covers the grid")
        self.assertEqual(keys is not None, touch)
        # The largest fit: the better of the room the page's controls leave below and
        # beside the grid.
        rooms = [(width, height - box["arrangements"]["below"]["height"]),
                 (width - box["arrangements"]["beside"]["width"], height)]
        fit = max(min(w / 640, h / 384) for w, h in rooms)
        # That fit, or the whole number of device pixels a grid pixel under it where that
        # loses less than a tenth of it.
        whole = math.floor(fit * ratio + 0.001) / ratio
        self.assertAlmostEqual(scale, whole if whole >= fit * 0.9 else fit, delta=0.002)
        if width > height:
            self.assertGreaterEqual(16 * scale, 16, "text under 16 CSS px")
        # Every button in reach of Tab.
        driver.execute_script("document.activeElement.blur();")
        reached = set()
        for _ in range(len(box["buttons"]) + 3):
            ActionChains(driver).send_keys(Keys.TAB).perform()
            reached.add(driver.execute_script(FOCUSED))
        for button in box["buttons"]:
            self.assertIn(button["index"], reached, f"{button['name']} never has the focus")

    def test_a_touch_only_game_on_a_tablet(self):
        # Sound as a real device has it: only after the user's activation.
        driver = self.open(TABLET, autoplay=False)

        def tap(element):
            box = driver.execute_script(
                "const r = arguments[0].getBoundingClientRect();"
                "return [r.left + r.width / 2, r.top + r.height / 2];", element)
            point = {"x": box[0], "y": box[1]}
            driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                   {"type": "touchStart", "touchPoints": [point]})
            driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                   {"type": "touchEnd", "touchPoints": []})

        def shown_keys():
            return [b for b in driver.find_elements(By.CSS_SELECTOR, "#touch button")
                    if b.is_displayed()]

        def button(text):
            for candidate in shown_keys():
                if candidate.get_attribute("data-text") == text:
                    return candidate
            raise AssertionError(f"no touch key for {text!r}")

        taps = []

        def press(text):
            tap(button("k" if text not in ("1", "2", "3", "4", "5", " ", "\r") else text))
            if not taps:
                taps.append(text)
                # The first tap lets the page's sound start.
                player.wait_for(lambda s: driver.execute_script(
                    "return document.getElementById('rows').dataset.audio") == "running",
                    "sound unlocked by the first tap")

        def type_name(name):
            # The name prompt's keys only: none of them types into the name.
            self.assertEqual([b.text for b in shown_keys()], ["名前を入力", "⌫ 消す", "Enter"])
            tap(shown_keys()[0])
            self.assertEqual(driver.execute_script("return document.activeElement.id"), "line")
            # What the device's keyboard commits into the field, a slip mended by ⌫.
            driver.execute_cdp_cmd("Input.insertText", {"text": name + "X"})
            player.wait_for(lambda s: name + "X" in "".join(s["rows"]), "the typed name")
            tap(shown_keys()[1])
            player.wait_for(lambda s: name + "X" not in "".join(s["rows"]), "the slip erased")
            tap(shown_keys()[2])

        touch_bar = driver.find_element(By.ID, "touch")
        self.assertTrue(touch_bar.is_displayed())
        player = BrowserPlayer(driver, press, type_name)
        player.play_to_question(1)
        player.answer_question(1, player.question(1))
        self.assertGreaterEqual(int(driver.execute_script(
            "return document.getElementById('rows').dataset.soundsStarted || '0'")), 1,
            "question 1's sound never started")
        ranking = player.play_rest(2)
        self.assertIn("ぺけ丸", ranking["rows"][2])
        with open(os.path.join(self.folder, "RANK.DAT"), "rb") as f:
            self.assertTrue(f.read().startswith("ぺけ丸".encode("cp932") + b"\r\n"))

    def through_proxy(self, language="ja"):
        proxy = LoopbackProxy(self.server.port)
        self.addCleanup(proxy.close)
        driver = self.open(language=language, base=proxy.base)
        return proxy, driver, self.keyboard(driver)

    def notice_shows(self, player, driver, text):
        return player.wait_for(lambda s: text in driver.execute_script(NOTICE_TEXT),
                               f"the notice {text!r}")

    def test_a_stall_and_a_drop_keep_the_keys_in_order(self):
        proxy, driver, player = self.through_proxy()
        player.play_to_question(1)
        screen = player.question(1)
        # A stall: nothing goes either way, and the page says so.
        proxy.stall()
        self.notice_shows(player, driver, "接続が止まっています")
        player.press(player.answer(screen))
        self.notice_shows(player, driver, "押したキー（1）")
        proxy.resume()
        player.wait_for(lambda s: "正解" in s["rows"][12], "the kept answer judged")
        # A drop while stalled: the new connection waits too, the key is kept meanwhile.
        screen = player.question(2)
        proxy.stall()
        proxy.drop()
        self.notice_shows(player, driver, "接続が切れました")
        player.press(player.answer(screen))
        self.notice_shows(player, driver, "押したキー（1）")
        proxy.resume()
        player.wait_for(lambda s: "正解" in s["rows"][12], "the answer kept over the drop")
        self.assertEqual(len(games(self.server)), 1)  # the same game, taken back
        # Letters of a name, typed while stalled, arrive in order.
        for n in range(3, 16):
            player.answer_question(n, player.question(n))
        names = []

        def type_name(name):
            proxy.stall()
            self.notice_shows(player, driver, "接続が止まっています")
            ActionChains(driver).send_keys("abc").perform()
            self.notice_shows(player, driver, "押したキー（3）")
            proxy.resume()
            player.wait_for(lambda s: "abc" in "".join(s["rows"]), "the name typed while stalled")
            names.append(name)
            ActionChains(driver).send_keys(Keys.ENTER).perform()
        player.type_name = type_name
        ranking = player.play_rest(16)
        self.assertIn("abc", ranking["rows"][2])

    def test_the_page_says_when_the_old_game_ended_during_the_hold(self):
        self.assertEqual(self.server.stop(), 0)
        self.server = Server(SERVER, folder=self.folder, args=["--hold", "1"])
        proxy, driver, player = self.through_proxy()
        player.wait_for(lambda s: "HIT ANY KEY" in s["rows"][14], "title")
        proxy.stall()
        proxy.drop()
        self.notice_shows(player, driver, "接続が切れました")
        deadline = time.monotonic() + BOUND
        while games(self.server) and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(games(self.server), [], "the game was not given up after its hold")
        proxy.resume()
        self.notice_shows(player, driver, "前のゲームは、接続が切れている間に終わりました")
        player.wait_for(lambda s: "HIT ANY KEY" in s["rows"][14], "the new game's title")

    def test_a_closed_tabs_game_is_held_and_retaken(self):
        driver = self.open()
        player = self.keyboard(driver)
        before = player.play_to_question(2)
        first = driver.current_window_handle
        driver.switch_to.new_window("tab")
        second = driver.current_window_handle
        driver.switch_to.window(first)
        driver.close()  # pagehide: the page ends its socket, the server holds the game
        driver.switch_to.window(second)
        deadline = time.monotonic() + BOUND
        while time.monotonic() < deadline and games(self.server)[0]["state"] != "held":
            time.sleep(0.05)
        self.assertEqual(games(self.server)[0]["state"], "held", "the closed tab's game not held")
        driver.get(self.server.base + "/")
        after = player.question(2)
        self.assertEqual(after["rows"][7], before["rows"][7])
        self.assertEqual(len(games(self.server)), 1)

    def test_the_high_contrast_palette_is_off_until_switched_on(self):
        driver = self.open()
        player = self.keyboard(driver)
        screen = player.play_to_question(1)
        player.press(player.answer(screen))
        shown = player.wait_for(lambda s: "○正解" in s["rows"][12], "○正解")
        column = shown["rows"][12].index("○")
        self.assert_red(driver.execute_script(CELL_PIXELS, column, 12, 6))  # the game's own
        switch = driver.find_element(By.ID, "contrast")
        self.assertEqual(switch.get_attribute("aria-pressed"), "false")
        switch.click()
        self.assertEqual(switch.get_attribute("aria-pressed"), "true")
        pixels = driver.execute_script(CELL_PIXELS, column, 12, 6)
        self.assertFalse([p for p in pixels if p[0] > 150 and p[1] < 90 and p[2] < 90],
                         "red on green in the high-contrast palette")
        self.assertTrue([p for p in pixels if max(p) < 40 or min(p) > 215])

    def test_the_new_game_key_is_large_and_focused(self):
        driver = self.open()
        player = self.keyboard(driver)
        player.wait_for(lambda s: "HIT ANY KEY" in s["rows"][14], "title")
        games = subprocess.run(["pgrep", "-P", str(self.server.process.pid)],
                               capture_output=True, text=True).stdout.split()
        self.assertEqual(len(games), 1)
        os.kill(int(games[0]), signal.SIGTERM)  # the game ends, as when it fails
        player.wait_for(lambda s: driver.execute_script(
            "return document.activeElement.id") == "notice-action", "the new game key focused")
        size = driver.execute_script(
            "const r = document.activeElement.getBoundingClientRect(); return [r.width, r.height];")
        self.assertGreaterEqual(min(size), 44)
        # The keyboard presses it: a new game.
        ActionChains(driver).send_keys(Keys.ENTER).perform()
        player.wait_for(lambda s: "HIT ANY KEY" in s["rows"][14] and
                        driver.execute_script("return document.getElementById('notice').hidden"),
                        "a new game's title")


if __name__ == "__main__":
    unittest.main()
