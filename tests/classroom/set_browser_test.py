"""The teacher's sets in Debian's headless Chromium: a table with three faults shows all
three at once and writes nothing; the mended table is checked (each question shown as the
game will), named and becomes the room's set, which three students' games then play."""

import os
import shutil
import tempfile
import time
import unittest

from selenium.webdriver.common.by import By

from browser_test import chromium
import asyncio

from classroom_support import BOUND, Page, Server, run
from scripted_player import Game, write_question_set
from set_upload_test import THREE_FAULTS, TOKEN, files_of

SERVER = os.environ["CLASSROOM_SERVER"]
GAME = os.environ["CLASSROOM_GAME"]
# Twenty questions whose answers the scripted players know: question n answers
# (n - 1) % 5 + 1.
MENDED = ("問題,選択肢1,選択肢2,選択肢3,選択肢4,選択肢5,正解\r\n" + "".join(
    f"理科の問題{n}," + ",".join(f"{c}. 理科{n}の{c}" for c in range(1, 6)) +
    f",{(n - 1) % 5 + 1}\r\n" for n in range(1, 21))).encode()


class Student(Game):
    """A scripted player that keeps the questions it was asked."""

    def __init__(self, page, name):
        super().__init__(page, name)
        self.asked = []

    def answer(self, n):
        action = super().answer(n)

        async def keeping(s):
            self.asked.append(s.text(7, 20))
            await action(s)
        return keeping


def wait_for(condition, what):
    deadline = time.monotonic() + BOUND
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("waited in vain for " + what)


class TeacherSets(unittest.TestCase):
    def test_a_teacher_sees_every_fault_then_uses_the_mended_table(self):
        tables = tempfile.mkdtemp(prefix="tables-")
        folder = None
        user_data = tempfile.mkdtemp(prefix="chromium-")
        try:
            for name, data in [("faulty.csv", THREE_FAULTS), ("mended.csv", MENDED)]:
                with open(os.path.join(tables, name), "wb") as f:
                    f.write(data)
            folder = tempfile.mkdtemp(prefix="classroom-sets-")
            write_question_set(folder)  # another set, and the sounds
            with Server(SERVER, GAME, ["--teacher-token", TOKEN], folder=folder) as server:
                before = files_of(server.folder)
                driver = chromium(user_data, language="ja")
                try:
                    driver.get(server.base + "/teacher?token=" + TOKEN)
                    status = lambda: driver.find_element(By.ID, "set-status").text

                    def choose(name):
                        driver.find_element(By.ID, "set-file").send_keys(
                            os.path.join(tables, name))
                        driver.find_element(By.ID, "set-check").click()

                    choose("faulty.csv")
                    wait_for(lambda: "3 か所" in status(), "the three faults")
                    errors = [item.text for item in
                              driver.find_elements(By.CSS_SELECTOR, "#set-findings li.error")]
                    self.assertEqual(len(errors), 3, errors)
                    for at, item in zip(["2 行 7 列", "3 行", "4 行 1 列"], errors):
                        self.assertTrue(item.startswith(at), item)
                    # In the browser's language, Japanese here.
                    self.assertIn("正解", errors[0])
                    self.assertFalse(driver.find_element(By.ID, "set-use").is_enabled())
                    self.assertEqual(files_of(server.folder), before)

                    choose("mended.csv")
                    wait_for(lambda: "問題はありません" in status(), "the mended table passed")
                    shown = [item.text for item in
                             driver.find_elements(By.CSS_SELECTOR, "#set-preview pre")]
                    self.assertEqual(len(shown), 20)
                    lines = shown[1].split("\n")
                    self.assertEqual(lines[0].strip(), "理科の問題2")
                    self.assertEqual([line.strip() for line in lines[2:]],
                                     ["1. 理科2の1", "正解→2. 理科2の2", "3. 理科2の3",
                                      "4. 理科2の4", "5. 理科2の5"])
                    driver.find_element(By.ID, "set-name").send_keys("理科")
                    driver.find_element(By.ID, "set-use").click()
                    wait_for(lambda: "この教室の問題集にしました" in status(), "the import")
                finally:
                    driver.quit()
                with open(os.path.join(server.folder, "FILENAME.DAT"), "rb") as f:
                    self.assertEqual(f.read(), "理科".encode("cp932") + b"\r\n\x1a")

                async def students():
                    pages = await asyncio.gather(*(Page.open(server) for _ in range(3)))
                    played = await asyncio.gather(
                        *(Student(page, f"生徒{i}").play() for i, page in enumerate(pages)))
                    for page in pages:
                        await page.close()
                    return played
                for student in run(students()):
                    self.assertEqual(len(student.asked), 15)
                    self.assertTrue(all(q.startswith("理科の問題") for q in student.asked),
                                    student.asked)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
            shutil.rmtree(tables, ignore_errors=True)
            shutil.rmtree(user_data, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
