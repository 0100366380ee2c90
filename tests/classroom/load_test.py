"""Sixty scripted pages play whole games at once through one server in one folder: every
game reaches its ranking, RANK.DAT holds the top ten of everything played, and no
temporary file is left."""

import asyncio
import json
import os
import shutil
import signal
import tempfile
import unittest
import urllib.request

from classroom_support import BOUND, Page, Server, eventually, run
from scripted_player import Game, write_question_set

SERVER = os.environ["CLASSROOM_SERVER"]
PLAYERS = int(os.environ.get("CLASSROOM_PLAYERS", "60"))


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
                games = [Game(page, f"生徒{i:02d}", wrong={1 + i % 15, 1 + (i * 7) % 15})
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
        ranking = read_ranking(os.path.join(folder, "RANK.DAT"))
        everything = sorted([(g.score, g.name) for g in played] + [(0, "ぴよたろう")] * 10,
                            key=lambda entry: -entry[0])
        self.assertEqual([score for _, score in ranking], [s for s, _ in everything[:10]])
        scores = {g.name: g.score for g in played}
        for name, score in ranking:
            if name != "ぴよたろう":
                self.assertEqual(scores[name], score, name)
                self.assertTrue(next(g for g in played if g.name == name).placed)
        self.assertEqual(set(os.listdir(folder)), before | {"RANK.DAT"})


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
