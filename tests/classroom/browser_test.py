"""The classroom in a real browser: Debian's headless Chromium, driven by Selenium, plays
through the page the server serves on loopback. The screen is read from the page's text
layer (rows row-0 to row-23) and its colours from the canvas."""

import asyncio
import json
import os
import shutil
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
from scripted_player import write_question_set

SERVER = os.environ["CLASSROOM_SERVER"]
RESEND_AFTER = 1.5


def chromium(user_data, mobile=None, extra_flags=(), trace_categories=None):
    """Chromium through chromedriver; with trace_categories, the trace events of those
    categories are kept for driver.get_log("performance")."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", f"--user-data-dir={user_data}", "--window-size=1280,900",
                 "--autoplay-policy=no-user-gesture-required"]:
        options.add_argument(flag)
    for flag in extra_flags:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox does not run as root
    if mobile:
        options.add_experimental_option("mobileEmulation", mobile)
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

    def play_rest(self, first):
        for n in range(first, 16):
            self.answer_question(n, self.question(n))
        self.wait_for(lambda s: "ボーナスゲーム" in s["rows"][0], "bonus")
        self.press(" ")
        self.wait_for(lambda s: "正解率は" in s["rows"][8] and s["rows"][14].strip(), "results",
                      resend=lambda: self.press(" "))
        self.press("k")
        self.wait_for(lambda s: s["lineInput"] and "YOUR NAME=?" in "".join(s["rows"]),
                      "name prompt", resend=lambda: self.press("k"))
        self.type_name("ぺけ丸")
        return self.wait_for(lambda s: s["rows"][0].strip() == "ランキング" and
                             s["rows"][10].strip(), "ranking")


class Browser(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="classroom-browser-")
        self.profile = tempfile.mkdtemp(prefix="classroom-chromium-")
        write_question_set(self.folder)
        self.server = Server(SERVER, folder=self.folder)
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.addCleanup(shutil.rmtree, self.profile, ignore_errors=True)
        self.addCleanup(lambda: self.assertEqual(self.server.stop(), 0, "the server's end"))

    def open(self, mobile=None):
        driver = chromium(self.profile, mobile)
        self.addCleanup(driver.quit)
        driver.get(self.server.base + "/")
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
        player = self.keyboard(driver)
        player.play_to_question(1)
        ranking = player.play_rest(1)
        self.assertIn("ぺけ丸", ranking["rows"][2])
        self.assertTrue(player.feedback_colours)
        for pixels in player.feedback_colours:
            self.assert_red(pixels)
        with open(os.path.join(self.folder, "RANK.DAT"), "rb") as f:
            self.assertTrue(f.read().startswith("ぺけ丸".encode("cp932") + b"\r\n"))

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

        driver = self.open()
        notice = ""
        deadline = time.monotonic() + BOUND
        while time.monotonic() < deadline and "つなぎ直しています" not in notice:
            notice = driver.execute_script(
                "return document.getElementById('notice-text').textContent;")
            time.sleep(0.05)
        # The server's reason stays beside the retry, not replaced by it.
        self.assertIn("The classroom is full", notice)
        self.assertIn("つなぎ直しています", notice)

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

    def test_a_touch_only_game_on_a_tablet(self):
        driver = self.open(TABLET)

        def tap(element):
            box = driver.execute_script(
                "const r = arguments[0].getBoundingClientRect();"
                "return [r.left + r.width / 2, r.top + r.height / 2];", element)
            point = {"x": box[0], "y": box[1]}
            driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                   {"type": "touchStart", "touchPoints": [point]})
            driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                   {"type": "touchEnd", "touchPoints": []})

        def button(text):
            for candidate in driver.find_elements(By.CSS_SELECTOR, "#touch button"):
                if candidate.get_attribute("data-text") == text:
                    return candidate
            raise AssertionError(f"no touch key for {text!r}")

        def press(text):
            tap(button("k" if text not in ("1", "2", "3", "4", "5", " ", "\r") else text))

        def type_name(name):
            field = driver.find_element(By.ID, "line")
            tap(field)
            # What a tablet's keyboard or input method commits into the field.
            driver.execute_cdp_cmd("Input.insertText", {"text": name})
            tap(button("\r"))

        touch_bar = driver.find_element(By.ID, "touch")
        self.assertTrue(touch_bar.is_displayed())
        player = BrowserPlayer(driver, press, type_name)
        player.play_to_question(1)
        ranking = player.play_rest(1)
        self.assertIn("ぺけ丸", ranking["rows"][2])


if __name__ == "__main__":
    unittest.main()
