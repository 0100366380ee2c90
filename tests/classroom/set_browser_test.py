"""The teacher's sets in Debian's headless Chromium: a table with three faults shows all
three at once and writes nothing; the mended table is checked, named and becomes the
room's set."""

import os
import shutil
import tempfile
import time
import unittest

from selenium.webdriver.common.by import By

from browser_test import chromium
from classroom_support import BOUND, Server
from set_upload_test import MENDED, THREE_FAULTS, TOKEN, files_of

SERVER = os.environ["CLASSROOM_SERVER"]
FAKE = os.environ["CLASSROOM_FAKE_GAME"]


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
        user_data = tempfile.mkdtemp(prefix="chromium-")
        try:
            for name, data in [("faulty.csv", THREE_FAULTS), ("mended.csv", MENDED)]:
                with open(os.path.join(tables, name), "wb") as f:
                    f.write(data)
            with Server(SERVER, FAKE, ["--teacher-token", TOKEN]) as server:
                before = files_of(server.folder)
                driver = chromium(user_data, languages="ja")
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
                    self.assertEqual(len(shown), 3)
                    lines = shown[0].split("\n")
                    self.assertEqual(lines[0].strip(), "日本の首都は？")
                    self.assertEqual([line.strip() for line in lines[2:]],
                                     ["1. あ", "正解→2. い", "3. う", "4. え", "5. お"])
                    driver.find_element(By.ID, "set-name").send_keys("理科")
                    driver.find_element(By.ID, "set-use").click()
                    wait_for(lambda: "この教室の問題集にしました" in status(), "the import")
                finally:
                    driver.quit()
                with open(os.path.join(server.folder, "FILENAME.DAT"), "rb") as f:
                    self.assertEqual(f.read(), "理科".encode("cp932") + b"\r\n\x1a")
        finally:
            shutil.rmtree(tables, ignore_errors=True)
            shutil.rmtree(user_data, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
