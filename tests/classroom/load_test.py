"""Sixty scripted pages play whole games at once through one server in one folder: every
game reaches its ranking, RANK.DAT holds the top ten of everything played, and no
temporary file is left. Then the same with the real game in a lesson's round: one Start,
the same fifteen questions for all, the teacher's standings and the round's file as the
players played."""

import asyncio
import json
import os
import shutil
import signal
import tempfile
import unittest
import urllib.request

from classroom_support import BOUND, Page, Server, eventually, run
from lesson_test import Student, Teacher, children
from scripted_player import Game, title, write_question_set

SERVER = os.environ["CLASSROOM_SERVER"]
GAME = os.environ["CLASSROOM_GAME"]
PLAYERS = int(os.environ.get("CLASSROOM_PLAYERS", "60"))


def spread_wrongs(i):
    """The questions player i answers wrongly: different ones for each, so scores spread."""
    return {1 + i % 15, 1 + (i * 7) % 15}


def read_ranking(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data.endswith(b"\x1a"), data[-10:]
    lines = data[:-1].split(b"\r\n")
    assert lines[-1] == b"" and len(lines) == 21, lines
    return [(lines[i].decode("cp932"), int(lines[i + 1])) for i in range(0, 20, 2)]


class SixtyGames(unittest.TestCase):
    def test_sixty_games_in_one_folder_keep_one_ranking(self):
        folder = tempfile.mkdtemp(prefix="classroom-load-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        write_question_set(folder)
        before = set(os.listdir(folder))

        async def body():
            with Server(SERVER, folder=folder, args=["--max-games", str(PLAYERS)]) as server:
                pages = await asyncio.gather(*(Page.open(server) for _ in range(PLAYERS)))
                # Each player answers a different set of questions wrongly, so the scores
                # spread; the names tell the players apart.
                games = [Game(page, f"生徒{i:02d}", wrong=spread_wrongs(i))
                         for i, page in enumerate(pages)]
                played = await asyncio.gather(*(g.play() for g in games))
                # The teacher's view comes to show the ranking the games left.
                ranking = read_ranking(os.path.join(folder, "RANK.DAT"))

                def shown():
                    with urllib.request.urlopen(server.base + "/teacher/state", timeout=BOUND) as r:
                        rows = json.loads(r.read())["ranking"]
                    return [(row["name"], int(row["score"])) for row in rows] == ranking
                await eventually(shown, "the teacher's ranking is RANK.DAT's")
                for page in pages:
                    await page.close()
                return played

        played = run(body())
        self.assertEqual(len(played), PLAYERS)
        for game in played:
            self.assertIsNotNone(game.ranking_rows, game.name)
        check_ranking(self, folder, played)
        self.assertEqual(set(os.listdir(folder)), before | {"RANK.DAT"})


def check_ranking(test, folder, played):
    """RANK.DAT is the top ten of the games played and of the default rows, every entry
    of a player's with that player's score."""
    ranking = read_ranking(os.path.join(folder, "RANK.DAT"))
    everything = sorted([(g.score, g.name) for g in played] + [(0, "ぴよたろう")] * 10,
                        key=lambda entry: -entry[0])
    test.assertEqual([score for _, score in ranking], [s for s, _ in everything[:10]])
    scores = {g.name: g.score for g in played}
    for name, score in ranking:
        if name != "ぴよたろう":
            test.assertEqual(scores[name], score, name)
            test.assertTrue(next(g for g in played if g.name == name).placed)


class RealRound(unittest.TestCase):
    def test_a_round_of_real_games_asks_all_the_same_and_counts_what_each_did(self):
        folder = tempfile.mkdtemp(prefix="classroom-round-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        write_question_set(folder)
        before = set(os.listdir(folder))

        async def body():
            with Server(SERVER, GAME, folder=folder,
                        args=["--max-games", str(PLAYERS)]) as server:
                teacher = await Teacher.open(server)
                # Two students play a game of their own first: their generators have
                # moved on, and only the round's state brings them back to the others'.
                early = [await Student.join(server, f"生徒{i:02d}") for i in range(2)]
                practice = await asyncio.gather(*(Game(s.page, f"練習{i}").play()
                                                  for i, s in enumerate(early)))
                await teacher.do("round")
                await teacher.until(lambda l: l["phase"] == "lobby", "lobby")
                students = early + list(await asyncio.gather(
                    *[Student.join(server, f"生徒{i:02d}") for i in range(2, PLAYERS)]))
                games = [Game(s.page, s.name, wrong=spread_wrongs(i))
                         for i, s in enumerate(students)]
                for game in games:
                    # On the title a key waits with the others for Start: were it let
                    # through, the game would start its own draw.
                    game.steps[0] = ("the round's title", title, game.press("k"))
                playing = [asyncio.ensure_future(g.play()) for g in games]
                await teacher.until(lambda l: len(l["students"]) == PLAYERS and
                                    all(s["screen"] == 2 for s in l["students"]),
                                    "every game on its title")
                await teacher.do("start")
                played = await asyncio.gather(*playing)
                lesson = await teacher.until(
                    lambda l: all(s["finished"] for s in l["students"]), "all finished")
                await teacher.do("end")
                ended = await teacher.until(lambda l: l["results"]["kept"], "results kept")
                pids = children(server.process.pid)
                self.assertEqual(len(pids), PLAYERS)
                for student in students:
                    await student.page.close()
            # Nothing left behind: every game ended with the server.
            self.assertEqual([pid for pid in pids if os.path.exists(f"/proc/{pid}")], [])
            return practice, played, lesson, ended["results"]["name"]

        practice, played, lesson, kept = run(body())
        # One draw: every game asked the same fifteen questions in the same order.
        asked = played[0].questions
        self.assertEqual(len(asked), 15)
        self.assertGreater(len(set(asked)), 1)
        for game in played:
            self.assertEqual(game.questions, asked, game.name)
        # The class's questions as the teacher sees them are those the screens showed.
        self.assertEqual([(q["number"], (q["text"],) + tuple(q["choices"]))
                          for q in lesson["questions"]], list(enumerate(asked, 1)))
        for q in lesson["questions"]:
            picks = [0] * 5
            for game in played:
                picks[game.given[q["number"] - 1][0] - 1] += 1
            self.assertEqual((q["picks"], q["answered"], q["rightCount"]),
                             (picks, PLAYERS, sum(g.given[q["number"] - 1][1] for g in played)),
                             q["number"])
        # Each student's standing is what that student did.
        by_name = {s["name"]: s for s in lesson["students"]}
        for game in played:
            s = by_name[game.name]
            self.assertEqual(s["answers"], [[key, 1 if right else 2] for key, right in game.given])
            self.assertEqual((s["question"], s["correct"], s["finalScore"]),
                             (15, sum(right for _, right in game.given), game.score), game.name)
            # The name prompt came with the name the student joined with.
            self.assertEqual(game.offers, [game.name] if game.placed else [], game.name)
        self.assertEqual([s["finalScore"] for s in lesson["students"]],
                         sorted((g.score for g in played), reverse=True))
        check_ranking(self, folder, practice + played)
        # The round's file: a row for each student, as the standings say.
        self.assertEqual(set(os.listdir(folder)), before | {"RANK.DAT", kept})
        with open(os.path.join(folder, kept), "rb") as f:
            csv = f.read()
        self.assertTrue(csv.startswith(b"\xef\xbb\xbf"))
        rows = [[f.strip('"') for f in row.split(",")] for row in csv[3:].decode().split("\r\n")]
        self.assertEqual(rows[-1], [""])
        self.assertEqual(len(rows), 2 + PLAYERS)
        for fields in rows[1:-1]:
            s = by_name[fields[0]]
            game = next(g for g in played if g.name == fields[0])
            self.assertEqual(fields[1:31:2], [str(key) for key, _ in game.given])
            self.assertEqual(fields[2:31:2], ["○" if right else "×" for _, right in game.given])
            self.assertEqual(fields[31:35], [str(s["score"]), str(s["streakBonus"]),
                                             str(s["multiplier"]), str(game.score)])


class TheEnd(unittest.TestCase):
    def test_the_servers_end_ends_real_games_and_leaves_the_files_whole(self):
        folder = tempfile.mkdtemp(prefix="classroom-end-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        write_question_set(folder)
        before = set(os.listdir(folder))

        async def body():
            server = Server(SERVER, folder=folder)
            try:
                pages = await asyncio.gather(*(Page.open(server) for _ in range(10)))
                # Some at the title, some in the middle of a question.
                games = [Game(page, f"生徒{i}") for i, page in enumerate(pages)]
                for game in games[:5]:
                    game.steps = game.steps[:3]  # the title and two questions
                await asyncio.gather(*(g.play() for g in games[:5]))
                with open(f"/proc/{server.process.pid}/task/{server.process.pid}/children") as f:
                    pids = [int(p) for p in f.read().split()]
                self.assertEqual(len(pids), 10)
                server.process.send_signal(signal.SIGTERM)
                self.assertEqual(server.process.wait(BOUND), 0)
                for pid in pids:
                    self.assertFalse(os.path.exists(f"/proc/{pid}"), pid)
            finally:
                server.stop()

        run(body())
        self.assertEqual(len(read_ranking(os.path.join(folder, "RANK.DAT"))), 10)
        self.assertEqual(set(os.listdir(folder)), before | {"RANK.DAT"})


if __name__ == "__main__":
    unittest.main()
