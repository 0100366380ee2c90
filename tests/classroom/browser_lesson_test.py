"""A lesson in real browsers: Debian's headless Chromium as the teacher's view and three
students' pages, against the stand-in game. The students join by name (one composed
through the input method, one refused first with its reason), the lobby shows them, the
teacher starts the round, the answers show in the standings and per question, the round
ends on the podium and its CSV comes down and lies in the folder."""

import base64
import glob
import json
import os
import shutil
import tempfile
import time
import unittest
import urllib.request

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from browser_test import chromium
from classroom_support import BOUND, FAKE_NAME, FAKE_ROUND, TOKEN, Server, protocol

SERVER = os.environ["CLASSROOM_SERVER"]
FAKE = os.environ["CLASSROOM_FAKE_GAME"]

# What the page's socket received, from Chromium's own log of WebSocket frames.
FRAMES = {"enableNetwork": True, "enablePage": False}


def wait_for(check, what):
    deadline = time.monotonic() + BOUND * 2
    while time.monotonic() < deadline:
        result = check()
        if result:
            return result
        time.sleep(0.05)
    raise AssertionError("never happened: " + what)


class LessonInTheBrowser(unittest.TestCase):
    def setUp(self):
        self.server = Server(SERVER, FAKE)
        self.addCleanup(lambda: self.assertEqual(self.server.stop(), 0, "the server's end"))

    def browser(self):
        profile = tempfile.mkdtemp(prefix="classroom-chromium-")
        self.addCleanup(shutil.rmtree, profile, ignore_errors=True)
        driver = chromium(profile, extra_flags=["--lang=ja", "--accept-lang=ja"])
        self.addCleanup(driver.quit)
        driver.execute_cdp_cmd("Network.enable", {})
        return driver

    def lesson_state(self):
        url = f"{self.server.base}/teacher/state?token={self.server.teacher_token}"
        with urllib.request.urlopen(url, timeout=BOUND) as response:
            return json.load(response)["lesson"]

    def frames(self, driver):
        """The binary WebSocket frames the page received so far, as bytes."""
        received = driver.execute_script("return window.__frames || []")
        return [base64.b64decode(f) for f in received]

    def record_frames(self, driver):
        # The page's socket is the one it opens: its messages are copied as they come.
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
            window.__frames = [];
            const Native = window.WebSocket;
            window.WebSocket = function (url, protocols) {
              const socket = new Native(url, protocols);
              socket.addEventListener('message', (e) => {
                if (e.data instanceof ArrayBuffer) {
                  let text = '';
                  for (const b of new Uint8Array(e.data)) text += String.fromCharCode(b);
                  window.__frames.push(btoa(text));
                }
              });
              return socket;
            };
            window.WebSocket.prototype = Native.prototype;
            Object.assign(window.WebSocket, { OPEN: 1, CLOSED: 3, CONNECTING: 0, CLOSING: 2 });
        """})

    def join(self, driver, name, composed=False):
        driver.get(self.server.base + "/join?code=" + self.server.join_code)
        field = wait_for(lambda: driver.find_element(By.ID, "name"), "the name field")
        wait_for(lambda: driver.find_element(By.ID, "go").text == "参加する", "the catalogue")
        field.click()
        if composed:
            # As an input method does: the text composed, then committed.
            driver.execute_cdp_cmd("Input.imeSetComposition",
                                   {"text": name, "selectionStart": len(name),
                                    "selectionEnd": len(name)})
            driver.execute_cdp_cmd("Input.insertText", {"text": name})
        else:
            field.send_keys(name)
        reason = driver.find_element(By.ID, "name-reason")
        wait_for(lambda: reason.text, "the name checked")
        return reason.text

    def test_a_lesson_from_the_join_to_the_results(self):
        teacher = self.browser()
        # The projector's view, without the token, shows the code and no control.
        teacher.get(self.server.base + "/teacher")
        wait_for(lambda: teacher.find_element(By.ID, "join-code").text == self.server.join_code,
                 "the join code on the projector")
        self.assertFalse(teacher.find_element(By.ID, "controls").is_displayed())
        self.assertFalse(teacher.find_element(By.ID, "do-round").is_displayed())
        teacher.get(self.server.base + "/teacher?token=" + self.server.teacher_token)
        wait_for(lambda: teacher.find_element(By.ID, "join-code").text == self.server.join_code,
                 "the join code on the teacher's view")
        teacher.find_element(By.ID, "do-round").click()
        wait_for(lambda: teacher.find_element(By.ID, "do-start").is_displayed(), "the lobby")

        students = {}
        for name, composed in [("はなこ", True), ("Ken", False), ("Mia", False)]:
            driver = self.browser()
            self.record_frames(driver)
            if name == "Mia":
                # A name the game cannot hold is refused at once, with its reason.
                self.assertIn("使えない文字", self.join(driver, "Mia😀"))
                driver.find_element(By.ID, "name").send_keys(Keys.BACKSPACE)  # the whole emoji
                wait_for(lambda: driver.find_element(By.ID, "name").get_attribute("value")
                         == "Mia", "the name mended")
                wait_for(lambda: "参加できます" in driver.find_element(By.ID, "name-reason").text,
                         "the mended name accepted")
            else:
                self.assertIn("参加できます", self.join(driver, name, composed))
            self.assertEqual(driver.find_element(By.ID, "name").get_attribute("value"), name)
            driver.find_element(By.ID, "go").click()
            wait_for(lambda: driver.current_url == self.server.base + "/", "the game's page")
            students[name] = driver

        lobby = lambda: [e.text for e in teacher.find_elements(By.CSS_SELECTOR, "#lobby .name")]
        wait_for(lambda: sorted(lobby()) == sorted(students), "the lobby shows the three")
        wait_for(lambda: all(any(f[0] == TOKEN for f in self.frames(d))
                             for d in students.values()), "every page connected")
        wait_for(lambda: all(s["screen"] == 2 for s in self.lesson_state()["students"]),
                 "every game on its title")
        teacher.find_element(By.ID, "do-start").click()
        rounds = [wait_for(lambda d=d: [f for f in self.frames(d) if f[0] == FAKE_ROUND],
                           "the round's start") for d in students.values()]
        self.assertEqual(len({r[0] for r in rounds}), 1)  # one draw for every game

        for k, (name, driver) in enumerate(students.items()):
            canvas = driver.find_element(By.ID, "screen")
            for _ in range(15):
                canvas.send_keys(str(k + 1))
        # Read in one script: the view replaces its rows as the state comes.
        table = lambda selector: teacher.execute_script(
            "return Array.from(document.querySelectorAll(arguments[0]), (row) =>"
            " Array.from(row.cells, (cell) => cell.textContent))", selector)
        standings = lambda: {row[1]: row[2] for row in table("#standings tbody tr")}
        wait_for(lambda: set(standings().values()) == {"終了"}, "every student done")
        questions = wait_for(lambda: table("#questions tbody tr")
                             if len(table("#questions tbody tr")) == 15 else None,
                             "fifteen questions")
        for cells in questions:
            self.assertEqual(cells[3:8], ["1", "1", "1", "0", "0"])
        self.assertEqual(len(teacher.find_elements(By.CSS_SELECTOR, "#questions tr.hardest")), 1)

        # The name prompt came with the name offered: Enter alone sends it.
        for name, driver in students.items():
            wait_for(lambda: any(f[0] == protocol.NAME_OFFER for f in self.frames(driver)), "the offer")
            driver.find_element(By.ID, "line").send_keys(Keys.ENTER)
            wait_for(lambda: any(f == bytes([FAKE_NAME]) + b"name " + name.encode() for f in self.frames(driver)),
                     f"the game got the name {name}")

        teacher.find_element(By.ID, "do-end").click()
        wait_for(lambda: teacher.find_element(By.ID, "podium-section").is_displayed(), "podium")
        podium = [e.text for e in teacher.find_elements(By.CSS_SELECTOR, "#podium .name")]
        self.assertEqual(sorted(podium), sorted(students))
        wait_for(lambda: "ROUND-" in teacher.find_element(By.ID, "saved").text, "kept")
        csv = bytes(teacher.execute_async_script("""
            const done = arguments[arguments.length - 1];
            fetch('/teacher/results.csv').then((r) => r.arrayBuffer())
              .then((b) => done(Array.from(new Uint8Array(b))));"""))
        self.assertTrue(csv.startswith(b"\xef\xbb\xbf"))
        text = csv[3:].decode()
        for k, name in enumerate(students):
            row = next(line for line in text.split("\r\n") if line.startswith(f'"{name}"'))
            self.assertEqual(row.split(",")[1:31:2], [f'"{k + 1}"'] * 15)
        kept = glob.glob(os.path.join(self.server.folder, "ROUND-*.CSV"))
        with open(kept[0], "rb") as f:
            self.assertEqual(f.read(), csv)


if __name__ == "__main__":
    unittest.main()
