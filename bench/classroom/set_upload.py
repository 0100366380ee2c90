"""The measurement of measure-set-upload (see there): how long the keys of 60 real games
wait for their answer while the teacher uploads 4 MiB tables, beside the keys sent while
no upload runs."""

import asyncio
import http.client
import os
import statistics
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, sys.argv[1])
from classroom_support import BOUND, Page, Server, run  # noqa: E402
from scripted_player import Game, write_question_set  # noqa: E402

SERVER = os.environ["CLASSROOM_SERVER"]
GAME = os.environ["CLASSROOM_GAME"]
GAMES = int(os.environ.get("GAMES", "60"))
TOKEN = "bench"
# 4 MiB of questions with a fault on each row: the check reads it whole and reports.
ROW = "問題,1. あ,2. い,3. う,4. え,5. お,9\r\n".encode()
TABLE = (ROW * (4 * 1024 * 1024 // len(ROW)))[:4 * 1024 * 1024]


class Timed(Game):
    """A game whose every key is timed to the first message the page gets after it."""

    def __init__(self, page, name, keys, uploading):
        super().__init__(page, name)
        self.keys = keys
        self.uploading = uploading
        self.sent = None
        receive = page.socket.recv

        async def timed_receive():
            message = await receive()
            if self.sent is not None:
                sent, during = self.sent
                self.keys.append((time.perf_counter() - sent, during))
                self.sent = None
            return message
        page.socket.recv = timed_receive

    async def key(self, text, kind=None):
        self.sent = (time.perf_counter(), self.uploading.is_set())
        if kind is None:
            await super().key(text)
        else:
            await super().key(text, kind)


def upload(server, done, uploading, results):
    while not done.is_set():
        uploading.set()
        start = time.perf_counter()
        connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=120)
        connection.request("POST", "/teacher/set/check?" + urllib.parse.urlencode(
            {"token": TOKEN, "file": "big.csv"}), body=TABLE,
            headers={"Origin": server.base, "Content-Type": "text/csv"})
        response = connection.getresponse()
        body = response.read()
        connection.close()
        uploading.clear()
        results.append((time.perf_counter() - start, response.status, len(body)))
        time.sleep(0.2)


def main():
    folder = tempfile.mkdtemp(prefix="bench-sets-")
    write_question_set(folder)
    keys = []
    uploads = []
    uploading = threading.Event()
    done = threading.Event()

    async def body():
        with Server(SERVER, game=GAME, folder=folder,
                    args=["--max-games", str(GAMES), "--teacher-token", TOKEN]) as server:
            pages = await asyncio.gather(*(Page.open(server) for _ in range(GAMES)))
            uploader = threading.Thread(target=upload, args=(server, done, uploading, uploads))
            uploader.start()
            games = [Timed(page, f"生徒{i:02d}", keys, uploading) for i, page in enumerate(pages)]
            await asyncio.gather(*(g.play() for g in games))
            done.set()
            uploader.join()
            for page in pages:
                await page.close()
    run(body())
    for during, label in [(True, "while a 4 MiB upload ran"), (False, "with no upload")]:
        waits = sorted(w * 1000 for w, d in keys if d == during)
        if not waits:
            continue
        print(f"{len(waits)} keys {label}: median {statistics.median(waits):.1f} ms, "
              f"99th percentile {waits[int(len(waits) * 0.99)]:.1f} ms, "
              f"longest {waits[-1]:.1f} ms, over 50 ms: {sum(w > 50 for w in waits)}")
    times = [t for t, _, _ in uploads]
    print(f"{len(uploads)} uploads of 4 MiB checked (status {sorted({s for _, s, _ in uploads})}), "
          f"each {min(times):.2f} to {max(times):.2f} s")


main()
