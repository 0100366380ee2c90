"""The measurements of measure-lesson (see there)."""

import argparse
import asyncio
import json
import os
import random
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, sys.argv[1])
import websockets  # noqa: E402

from classroom_support import BOUND, Server  # noqa: E402
from lesson_test import ROUND_ECHO, Student, Teacher  # noqa: E402
from scripted_player import Screen, question, write_question_set  # noqa: E402
from process_figures import children, memory, switches  # noqa: E402

arguments = argparse.ArgumentParser()
arguments.add_argument("tests")
arguments.add_argument("--students", type=int, default=60)
arguments.add_argument("--idle", type=float, default=5.0)
arguments.add_argument("--spread", type=float, default=2.0)
arguments.add_argument("--stand-in", action="store_true")
options = arguments.parse_args()
SERVER = os.environ["CLASSROOM_SERVER"]
GAME = os.environ["CLASSROOM_FAKE_GAME" if options.stand_in else "CLASSROOM_GAME"]


class Watched:
    """A student's page kept as a screen: when each question was first shown on it."""

    def __init__(self, student):
        self.student = student
        self.screen = Screen()
        self.shown = {}
        self.changed = asyncio.Event()

    async def read(self):
        try:
            while True:
                message = await self.student.page.socket.recv()
                if isinstance(message, str):
                    continue
                self.screen.apply(message)
                n = len(self.shown) + 1
                if n <= 15 and question(n)(self.screen):
                    self.shown[n] = time.monotonic()
                    self.changed.set()
        except websockets.ConnectionClosed:
            pass

    async def until_question(self, n):
        while n not in self.shown:
            self.changed.clear()
            await asyncio.wait_for(self.changed.wait(), BOUND)


async def answered(teacher, name, q):
    await teacher.until(lambda l: any(s["name"] == name and s["answers"][q - 1][0] != 0
                                      for s in l["students"]), "the answer in the standings")


async def lesson(folder):
    with Server(SERVER, GAME, folder=folder,
                args=["--max-games", str(options.students)]) as server:
        teacher = await Teacher.open(server)
        await teacher.do("round")
        await teacher.until(lambda l: l["phase"] == "lobby", "lobby")
        students = await asyncio.gather(
            *[Student.join(server, f"生徒{k:02}") for k in range(options.students)])
        watched = [Watched(s) for s in students]
        readers = [] if options.stand_in else [asyncio.ensure_future(w.read()) for w in watched]
        await teacher.until(lambda l: len(l["students"]) == options.students and
                            all(s["screen"] == 2 for s in l["students"]), "all in the lobby")
        pids = [server.process.pid] + children(server.process.pid)
        before = sum(switches(p) for p in pids)
        await asyncio.sleep(options.idle)
        idle = (sum(switches(p) for p in pids) - before) / options.idle
        server_pss, server_rss = memory(server.process.pid)

        started = time.monotonic()
        await teacher.do("start")
        if options.stand_in:
            await asyncio.gather(*[s.until(ROUND_ECHO) for s in students])
            start_to_all = time.monotonic() - started
        else:
            await asyncio.gather(*[w.until_question(1) for w in watched])
            start_to_all = max(w.shown[1] for w in watched) - started

        # Keys as a class gives them: each student answers each question at a moment of
        # its own within --spread seconds of seeing it; the teacher's feed is read all the
        # while, and each answer timed from its key to the first state that shows it.
        seen = {}

        async def watch():
            while True:
                try:
                    lesson = json.loads(await teacher.socket.recv())["lesson"]
                except websockets.ConnectionClosed:
                    return
                now = time.monotonic()
                for s in lesson["students"]:
                    for q, (given, _) in enumerate(s["answers"], 1):
                        if given:
                            seen.setdefault((s["name"], q), now)

        sent = {}
        chance = random.Random(18)

        async def answer(k, student, w):
            for q in range(1, 16):
                if options.stand_in:
                    await asyncio.sleep(chance.uniform(0, options.spread))
                else:
                    await w.until_question(q)
                    await asyncio.sleep(chance.uniform(0, options.spread))
                sent[(student.name, q)] = time.monotonic()
                await student.page.send(0x40, str((k + q) % 5 + 1))
                if options.stand_in:
                    await student.until(0x1E)
        watching = asyncio.ensure_future(watch())
        await asyncio.gather(*[answer(k, s, w) for k, (s, w) in enumerate(zip(students, watched))])
        deadline = time.monotonic() + BOUND
        while len(seen) < len(sent) and time.monotonic() < deadline:
            await asyncio.sleep(0.05)
        latencies = [seen[key] - sent[key] for key in sent if key in seen]
        if len(latencies) < len(sent):
            raise SystemExit(f"{len(sent) - len(latencies)} answers never shown to the teacher")
        latencies.sort()
        what = "the stand-in game" if options.stand_in else "the game"
        shown = "round start" if options.stand_in else "first question"
        print(f"students {options.students}, {what}")
        print(f"while the lobby waits: {idle:.1f} wake-ups a second, server and "
              f"{len(pids) - 1} games together")
        print(f"server with {len(pids) - 1} games: Pss {server_pss:.2f} MB, Rss {server_rss:.1f} MB")
        print(f"Start to every page's {shown}: {start_to_all * 1000:.1f} ms")
        print(f"key to the teacher's standings ({len(latencies)} keys, each within "
              f"{options.spread:g} s of its question): median "
              f"{statistics.median(latencies) * 1000:.1f} ms, p95 "
              f"{latencies[int(len(latencies) * 0.95)] * 1000:.1f} ms, max "
              f"{latencies[-1] * 1000:.1f} ms")
        for s in students:
            await s.page.close()
        for reader in readers:
            await reader
        await teacher.close()
        await watching


folder = tempfile.mkdtemp(prefix="measure-lesson-")
try:
    write_question_set(folder)
    asyncio.run(lesson(folder))
finally:
    shutil.rmtree(folder, ignore_errors=True)
