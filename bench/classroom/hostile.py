"""The measurements of measure-hostile (see there)."""

import argparse
import asyncio
import os
import resource
import shutil
import socket
import statistics
import sys
import tempfile
import threading
import time

sys.path.insert(0, sys.argv[1])
from classroom_support import NOTICE, Page, Server  # noqa: E402
from scripted_player import Screen, title, write_question_set  # noqa: E402

arguments = argparse.ArgumentParser()
arguments.add_argument("tests")
arguments.add_argument("--students", type=int, default=60)
arguments.add_argument("--feeds", type=int, default=300)
arguments.add_argument("--upgrades", type=int, default=100)
arguments.add_argument("--idle", type=int, default=2000)
arguments.add_argument("--quiet", action="store_true", help="no attack: the baseline")
arguments.add_argument("--same-address", action="store_true",
                       help="attack from the students' own address, as behind one NAT")
options = arguments.parse_args()
ATTACKER = "127.0.0.1" if options.same_address else "127.0.0.2"
SERVER = os.environ["CLASSROOM_SERVER"]


def upgrade(port, path):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.settimeout(5)
    s.bind((ATTACKER, 0))
    s.connect(("127.0.0.1", port))
    s.sendall((f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
               "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
               f"Sec-WebSocket-Version: 13\r\nOrigin: http://127.0.0.1:{port}\r\n\r\n").encode())
    return s


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def rss_or_zero(pid):
    try:
        return rss_mb(pid)
    except FileNotFoundError:
        return 0.0


def rewrite_ranking(folder, stop):
    k = 0
    while not stop.is_set():
        rows = b"".join((f"{k:05d}" + "N" * 2000).encode() + b"\r\n 1 \r\n" for _ in range(10))
        with open(os.path.join(folder, "HOSTILE.TMP"), "wb") as f:
            f.write(rows + b"\x1a")
        os.rename(os.path.join(folder, "HOSTILE.TMP"), os.path.join(folder, "RANK.DAT"))
        k += 1
        time.sleep(0.06)


async def attack(server, stop, held):
    """Opens closed at once, over and over; the rest is opened once and held."""
    port = server.port
    for _ in range(options.feeds):
        held.append(upgrade(port, "/teacher/ws"))
    for _ in range(options.upgrades):
        held.append(upgrade(port, "/ws"))
    for _ in range(options.idle):
        try:
            held.append(socket.create_connection(("127.0.0.1", port), 5, (ATTACKER, 0)))
        except OSError:
            break
    while not stop.is_set():
        pages = []
        for _ in range(60):
            try:
                pages.append(await asyncio.wait_for(
                    Page.open(server, read_token=False, local_addr=(ATTACKER, 0)), 5))
            except Exception:
                pass
        for page in pages:
            page.socket.transport.abort()
        await asyncio.sleep(2)


async def student(server, delay):
    await asyncio.sleep(delay)
    start = time.perf_counter()
    try:
        page = await Page.open(server)
    except Exception:
        return None, None, None  # not let in
    screen = Screen()
    first = None
    while not title(screen):
        message = await asyncio.wait_for(page.receive(), 60)
        if message[0] == NOTICE:
            return page, None, None  # refused
        screen.apply(message)
        if first is None:
            first = time.perf_counter() - start
    return page, first, time.perf_counter() - start


async def main(folder):
    hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    with Server(SERVER, folder=folder, args=["--max-games", str(options.students)]) as server:
        stop = threading.Event()
        held = []
        peak = [0.0]

        def sample():
            while not stop.is_set():
                peak[0] = max(peak[0], rss_or_zero(server.process.pid))
                time.sleep(0.2)
        sampler = threading.Thread(target=sample)
        sampler.start()
        rewriter = None
        attacking = None
        if not options.quiet:
            rewriter = threading.Thread(target=rewrite_ranking, args=(folder, stop))
            rewriter.start()
            attacking = asyncio.ensure_future(attack(server, stop, held))
            await asyncio.sleep(5)  # the attack settles in first
        results = await asyncio.gather(*(student(server, 0.25 * i)
                                         for i in range(options.students)))
        refused = sum(1 for _, first, _ in results if first is None)
        firsts = sorted(f for _, f, _ in results if f is not None)
        titles = sorted(t for _, _, t in results if t is not None)
        stop.set()
        if attacking:
            await attacking
            rewriter.join()
        sampler.join()
        after = rss_mb(server.process.pid)
        mix = "no attack" if options.quiet else (
            f"from {'the same' if options.same_address else 'another'} address: {options.feeds} deaf feeds, {options.upgrades} unread upgrades, "
            f"{options.idle} idle connections, 60 opens closed at once every 2 s, "
            "RANK.DAT rewritten every 60 ms")
        print(f"{options.students} students joining 250 ms apart; {mix}")
        print(f"refused: {refused}")
        if firsts:
            print(f"first screen: median {statistics.median(firsts) * 1000:.0f} ms, "
                  f"max {max(firsts) * 1000:.0f} ms")
            print(f"title (after the opening): median {statistics.median(titles):.2f} s, "
                  f"max {max(titles):.2f} s")
        print(f"server memory: peak Rss {peak[0]:.1f} MB, at the end {after:.1f} MB")
        for s in held:
            s.close()
        for page, _, _ in results:
            if page:
                await page.close()


folder = tempfile.mkdtemp(prefix="classroom-hostile-")
try:
    write_question_set(folder)
    asyncio.run(main(folder))
finally:
    shutil.rmtree(folder, ignore_errors=True)
