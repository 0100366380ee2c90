"""The measurements of measure-lesson (see there)."""

import argparse
import asyncio
import glob
import json
import os
import statistics
import sys
import time

sys.path.insert(0, sys.argv[1])
from classroom_support import Server  # noqa: E402
from lesson_test import ROUND_ECHO, Student, Teacher  # noqa: E402

arguments = argparse.ArgumentParser()
arguments.add_argument("tests")
arguments.add_argument("--students", type=int, default=60)
arguments.add_argument("--idle", type=float, default=5.0)
arguments.add_argument("--game", default=os.environ["CLASSROOM_FAKE_GAME"])
options = arguments.parse_args()
SERVER = os.environ["CLASSROOM_SERVER"]


def switches(pid):
    total = 0
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass
    return total


def memory(pid):
    values = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if parts[0] in ("Pss:", "Rss:"):
                values[parts[0][:-1]] = int(parts[1]) / 1024
    return values["Pss"], values["Rss"]


def children(pid):
    with open(f"/proc/{pid}/task/{pid}/children") as f:
        return [int(p) for p in f.read().split()]


async def lesson():
    with Server(SERVER, options.game) as server:
        teacher = await Teacher.open(server)
        await teacher.do("round")
        await teacher.until(lambda l: l["phase"] == "lobby", "lobby")
        students = await asyncio.gather(
            *[Student.join(server, f"生徒{k:02}") for k in range(options.students)])
        await teacher.until(lambda l: len(l["students"]) == options.students and
                            all(s["screen"] == 2 for s in l["students"]), "all in the lobby")
        pids = [server.process.pid] + children(server.process.pid)
        before = sum(switches(p) for p in pids)
        await asyncio.sleep(options.idle)
        idle = (sum(switches(p) for p in pids) - before) / options.idle
        server_pss, server_rss = memory(server.process.pid)

        started = time.monotonic()
        await teacher.do("start")
        await asyncio.gather(*[s.until(ROUND_ECHO) for s in students])
        start_to_all = time.monotonic() - started

        # Keys: every student answers, one student at a time, and the teacher's feed is
        # watched for that answer in the standings.
        latencies = []
        for q in range(1, 16):
            for k, student in enumerate(students):
                sent = time.monotonic()
                await student.page.send(0x40, str((k + q) % 5 + 1))
                name = student.name
                await teacher.until(lambda l: any(
                    s["name"] == name and s["answers"][q - 1][0] != 0
                    for s in l["students"]), "the answer in the standings")
                latencies.append(time.monotonic() - sent)
        latencies.sort()
        print(f"students {options.students}, game {os.path.basename(options.game)}")
        print(f"while the lobby waits: {idle:.1f} wake-ups a second, server and "
              f"{len(pids) - 1} games together")
        print(f"server with {len(pids) - 1} games: Pss {server_pss:.2f} MB, Rss {server_rss:.1f} MB")
        print(f"Start to every page's round start: {start_to_all * 1000:.1f} ms")
        print(f"key to the teacher's standings ({len(latencies)} keys): median "
              f"{statistics.median(latencies) * 1000:.1f} ms, p95 "
              f"{latencies[int(len(latencies) * 0.95)] * 1000:.1f} ms, max "
              f"{latencies[-1] * 1000:.1f} ms")
        for s in students:
            await s.page.close()
        await teacher.close()


asyncio.run(lesson())
