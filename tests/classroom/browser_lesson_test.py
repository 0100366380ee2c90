"""A lesson in real browsers: Debian's headless Chromium as the teacher's view and three
students' pages, against the stand-in game (the server alone, fast) and against the real
game. The students join by name (one composed through the input method, one refused first
with its reason), the lobby shows them, the teacher starts the round, the answers show in
the standings and per question, the round ends on the podium and its CSV comes down and
lies in the folder. With the real game all three see the same first question, and its name
prompt stands with the name each joined with, which the student may still edit."""

import base64
import glob
import json
import os
import shutil
import tempfile
import time
import unittest
import urllib.request

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from browser_test import BrowserPlayer, chromium
from classroom_support import BOUND, FAKE_NAME, FAKE_ROUND, TOKEN, Server, protocol
from scripted_player import write_question_set

SERVER = os.environ["CLASSROOM_SERVER"]
FAKE = os.environ["CLASSROOM_FAKE_GAME"]
GAME = os.environ["CLASSROOM_GAME"]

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

    def open_lesson(self):
        """The projector's view, then the teacher's with a round open, and three students
        joined: the teacher's driver and the students' drivers by name."""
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
        return teacher, students

    def table(self, teacher, selector):
        # Read in one script: the view replaces its rows as the state comes.
        return teacher.execute_script(
            "return Array.from(document.querySelectorAll(arguments[0]), (row) =>"
            " Array.from(row.cells, (cell) => cell.textContent))", selector)

    def end_and_fetch_results(self, teacher, names):
        """The round ended: the podium with every name, and the CSV as it came down, after
        checking it is the file kept in the folder."""
        teacher.find_element(By.ID, "do-end").click()
        wait_for(lambda: teacher.find_element(By.ID, "podium-section").is_displayed(), "podium")
        podium = [e.text for e in teacher.find_elements(By.CSS_SELECTOR, "#podium .name")]
        self.assertEqual(sorted(podium), sorted(names))
        wait_for(lambda: "ROUND-" in teacher.find_element(By.ID, "saved").text, "kept")
        csv = bytes(teacher.execute_async_script("""
            const done = arguments[arguments.length - 1];
            fetch('/teacher/results.csv').then((r) => r.arrayBuffer())
              .then((b) => done(Array.from(new Uint8Array(b))));"""))
        self.assertTrue(csv.startswith(b"\xef\xbb\xbf"))
        kept = glob.glob(os.path.join(self.server.folder, "ROUND-*.CSV"))
        self.assertEqual(len(kept), 1)
        with open(kept[0], "rb") as f:
            self.assertEqual(f.read(), csv)
        return {line.split(",")[0].strip('"'): [f.strip('"') for f in line.split(",")]
                for line in csv[3:].decode().split("\r\n")[1:] if line}

    def test_a_lesson_from_the_join_to_the_results(self):
        teacher, students = self.open_lesson()
        # A key before Start is held back, and the page says the round has not started.
        early = students["Ken"]
        early.find_element(By.ID, "screen").send_keys("k")
        waits = lambda: early.find_element(By.ID, "round-waits")
        wait_for(lambda: waits().is_displayed() and "まだ始まっていません" in waits().text,
                 "the notice that the round waits")
        teacher.find_element(By.ID, "do-start").click()
        wait_for(lambda: not waits().is_displayed(), "the notice gone with the start")
        rounds = [wait_for(lambda d=d: [f for f in self.frames(d) if f[0] == FAKE_ROUND],
                           "the round's start") for d in students.values()]
        self.assertEqual(len({r[0] for r in rounds}), 1)  # one draw for every game

        for k, (name, driver) in enumerate(students.items()):
            canvas = driver.find_element(By.ID, "screen")
            for _ in range(15):
                canvas.send_keys(str(k + 1))
        table = lambda selector: self.table(teacher, selector)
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

        rows = self.end_and_fetch_results(teacher, students)
        for k, name in enumerate(students):
            self.assertEqual(rows[name][1:31:2], [f"{k + 1}"] * 15)


class RealLessonInTheBrowser(LessonInTheBrowser):
    """The same lesson with the real game behind every student's page."""

    def setUp(self):
        folder = tempfile.mkdtemp(prefix="classroom-lesson-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        write_question_set(folder)
        self.server = Server(SERVER, GAME, folder=folder)
        self.addCleanup(lambda: self.assertEqual(self.server.stop(), 0, "the server's end"))

    def test_a_lesson_from_the_join_to_the_results(self):
        teacher, students = self.open_lesson()
        players = {name: BrowserPlayer(driver, lambda text, d=driver:
                                       ActionChains(d).send_keys(text).perform(), None)
                   for name, driver in students.items()}
        teacher.find_element(By.ID, "do-start").click()
        # One draw: the three pages show the same first question and the same choices.
        asked = [player.question(1)["rows"] for player in players.values()]
        for rows in asked[1:]:
            self.assertEqual([rows[r] for r in (7, 12, 14, 16, 18, 20)],
                             [asked[0][r] for r in (7, 12, 14, 16, 18, 20)])
        # はなこ answers every question right, Ken all but the first five, Mia all but the
        # first ten.
        given = {name: [] for name in players}
        for n in range(1, 16):
            for k, (name, player) in enumerate(players.items()):
                screen = player.question(n)
                right = player.answer(screen)
                key = right if n > 5 * k else ("1" if right != "1" else "2")
                given[name].append(key)
                player.press(key)
        standings = lambda: {row[1]: row for row in self.table(teacher, "#standings tbody tr")}
        questions = wait_for(
            lambda: (lambda rows: rows if len(rows) == 15 and
                     all(sum(map(int, r[3:8])) == 3 for r in rows) else None)(
                self.table(teacher, "#questions tbody tr")), "every answer counted")
        for number, cells in enumerate(questions, 1):
            picks = [str(sum(given[name][number - 1] == str(c) for name in players))
                     for c in range(1, 6)]
            self.assertEqual(cells[3:8], picks, number)
        # The bonus, the results and the name prompt with the name offered.
        scores = {}
        for name, player in players.items():
            player.wait_for(lambda s: "ボーナスゲーム" in s["rows"][0], "bonus")
            player.press(" ")
            results = player.wait_for(lambda s: "正解率は" in s["rows"][8] and
                                      s["rows"][14].strip(), "results",
                                      resend=lambda p=player: p.press(" "))
            scores[name] = int(results["rows"][12][24:].split()[-1])
            player.press("k")
            player.wait_for(lambda s, n=name: s["lineInput"] and
                            any("YOUR NAME=?" in r and r.rstrip().endswith(n) for r in s["rows"]),
                            f"the name prompt with {name}", resend=lambda p=player: p.press("k"))
            field = students[name].find_element(By.ID, "line")
            if name == "Ken":
                field.send_keys(Keys.BACKSPACE, "nta")  # still the student's to edit
            field.send_keys(Keys.ENTER)
            player.wait_for(lambda s: s["rows"][0].strip() == "ランキング" and
                            s["rows"][10].strip(), "ranking")
        wait_for(lambda: {n: row[2] for n, row in standings().items()} ==
                 {name: "終了" for name in players}, "every student done")
        with open(os.path.join(self.server.folder, "RANK.DAT"), "rb") as f:
            ranking = f.read().decode("cp932").split("\r\n")
        for name, typed in [("はなこ", "はなこ"), ("Ken", "Kenta"), ("Mia", "Mia")]:
            self.assertEqual(int(ranking[ranking.index(typed) + 1]), scores[name], typed)
        rows = self.end_and_fetch_results(teacher, students)
        for name in players:
            self.assertEqual(rows[name][1:31:2], given[name])
            self.assertEqual(rows[name][34], str(scores[name]))


if __name__ == "__main__":
    unittest.main()
