"""The classroom server against a stand-in game: relaying, holding and taking back a game,
its limits and refusals, the fixed set of paths, the teacher's view and the end."""

import asyncio
import fcntl
import gzip
import http.client
import io
import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

import websockets

from classroom_support import (BOUND, FAKE_INPUT, FAKE_LARGEST, FAKE_PAGE_GONE,
                               FAKE_PAGE_MESSAGE, FAKE_REDRAW, FAKE_SPAMMED, GAME_ENDED, NOTICE,
                               TOKEN, Page, Server, eventually, protocol, run,
                               unreachable_by_others)

SERVER = os.environ["CLASSROOM_SERVER"]
FAKE = os.environ["CLASSROOM_FAKE_GAME"]


def get(server, path, headers=None, method="GET"):
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=BOUND)
    connection.putrequest(method, path, skip_accept_encoding=True)
    for name, value in (headers or {}).items():
        connection.putheader(name, value)
    connection.endheaders()
    response = connection.getresponse()
    body = response.read()
    connection.close()
    return response, body


def raw_request(server, request_bytes):
    """Sends bytes as they are (no client library in between) and returns the status line."""
    with socket.create_connection(("127.0.0.1", server.port), timeout=BOUND) as s:
        s.sendall(request_bytes)
        answer = b""
        while b"\r\n" not in answer:
            chunk = s.recv(4096)
            if not chunk:
                break
            answer += chunk
        return answer.split(b"\r\n", 1)[0].decode()


def upgrade_request(server, path, host=None, origin=None):
    """A WebSocket handshake as a browser sends it, for a socket that then reads nothing."""
    host = host or f"127.0.0.1:{server.port}"
    origin = origin or f"http://{host}"
    return (f"GET {path} HTTP/1.1\r\nHost: {host}\r\nUpgrade: websocket\r\n"
            "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
            f"Sec-WebSocket-Version: 13\r\nOrigin: {origin}\r\n\r\n").encode()


def server_sockets(server):
    """How many sockets the server's process has open."""
    folder = f"/proc/{server.process.pid}/fd"
    count = 0
    for name in os.listdir(folder):
        try:
            count += os.readlink(os.path.join(folder, name)).startswith("socket:")
        except FileNotFoundError:
            pass
    return count


def write_ranking(folder, names):
    """RANK.DAT replaced as a game replaces it, with these (name, score) rows."""
    lines = b"".join(name.encode("cp932") + b"\r\n " + str(score).encode() + b" \r\n"
                     for name, score in names)
    temporary = os.path.join(folder, "RANK.TMP")
    with open(temporary, "wb") as f:
        f.write(lines + b"\x1a")
    os.rename(temporary, os.path.join(folder, "RANK.DAT"))


def teacher_state(server, headers=None, path=None):
    """The teacher's view of the state, with the token unless told otherwise."""
    if path is None:
        path = "/teacher/state" + ("" if headers else "?token=" + server.teacher_token)
    response, body = get(server, path, headers)
    assert response.status == 200, response.status
    return json.loads(body)


def process_exists(pid):
    try:
        os.kill(pid, 0)
        with open(f"/proc/{pid}/stat") as stat:
            return not stat.read().split(") ")[1].startswith("Z")
    except (ProcessLookupError, FileNotFoundError):
        return False


def game_pid(page):
    return int(page.ready.split()[1])


async def open_game(server, **kwargs):
    page = await Page.open(server, **kwargs)
    ready, _ = await page.receive_type(protocol.SCREEN)
    page.ready = ready[1:].decode()
    return page


async def echo(page, text):
    await page.send(protocol.CHARACTERS, text)
    message, _ = await page.receive_type(FAKE_INPUT)
    return message[2:].decode()


class Relaying(unittest.TestCase):
    def test_token_first_then_the_game_in_the_folder(self):
        async def body():
            with Server(SERVER, FAKE) as server:
                page = await Page.open(server, read_token=False)
                first = await page.receive()
                self.assertEqual(first[0], TOKEN)
                self.assertRegex(first[1:].decode(), "^[0-9a-f]{32}$")
                ready, _ = await page.receive_type(protocol.SCREEN)
                self.assertTrue(ready.decode().endswith(os.path.realpath(server.folder)))
        run(body())

    def test_page_messages_reach_the_game_unchanged(self):
        async def body():
            with Server(SERVER, FAKE) as server:
                page = await open_game(server)
                for type_, payload in [(protocol.CHARACTERS, "1"), (protocol.KEY, b"\x02\x01"), (protocol.COMPOSED, "ぴよ")]:
                    await page.send(type_, payload)
                    message, _ = await page.receive_type(FAKE_INPUT)
                    self.assertEqual(message[1:], bytes([type_]) + (
                        payload.encode() if isinstance(payload, str) else payload))
                await page.send(protocol.SIZE, b"\x00\x04\x00\x03\x64\x00")
                message, _ = await page.receive_type(FAKE_PAGE_MESSAGE)
                self.assertEqual(message[1:], b"\x50\x00\x04\x00\x03\x64\x00")
        run(body())

    def test_a_ping_is_answered_by_the_server_and_never_reaches_the_game(self):
        async def body():
            with Server(SERVER, FAKE) as server:
                page = await open_game(server)
                for sent, answered in [(b"", b""), (b"\x01\x00\x00\x00", b"\x01\x00\x00\x00"),
                                       (bytes(range(40)), bytes(range(8)))]:
                    with self.subTest(sent=sent):
                        await page.send(protocol.PING, sent)
                        message, seen = await page.receive_type(protocol.PONG)
                        self.assertEqual(message[1:], answered)
                        self.assertEqual(seen[:-1], [])  # nothing from the game before it
                # The next thing the game sees is the next key: no ping went to it.
                await page.send(protocol.CHARACTERS, "after")
                message, seen = await page.receive_type(FAKE_INPUT)
                self.assertEqual(message[1:], bytes([protocol.CHARACTERS]) + b"after")
                self.assertFalse([m for m in seen if m[0] == FAKE_PAGE_MESSAGE])
        run(body())

    def test_notices_in_the_pages_language(self):
        async def body():
            with Server(SERVER, FAKE, args=["--max-games", "1"]) as server:
                holder = await open_game(server)
                for accept, expected in [(None, "教室はいっぱい"), ("ja,en;q=0.5", "教室はいっぱい"),
                                         ("en-US,en;q=0.9", "The classroom is full"),
                                         ("fr, en;q=0.8, ja;q=0.7", "The classroom is full"),
                                         ("en;q=0.5, ja;q=0.5", "The classroom is full"),
                                         ("fr", "教室はいっぱい")]:
                    with self.subTest(accept=accept):
                        headers = {"Accept-Language": accept} if accept else {}
                        page = await Page.open(server, read_token=False, extra_headers=headers)
                        message, _ = await page.receive_type(NOTICE)
                        self.assertIn(expected, message[1:].decode())
                        await page.close()
                await holder.close()
        run(body())

    def test_a_game_message_of_the_largest_size_goes_through(self):
        async def body():
            with Server(SERVER, FAKE) as server:
                page = await open_game(server)
                await page.send(protocol.CHARACTERS, "big")
                message, _ = await page.receive_type(FAKE_LARGEST)
                self.assertEqual(len(message), 65536)
        run(body())

    def test_types_that_are_not_the_pages_go_nowhere(self):
        async def body():
            with Server(SERVER, FAKE) as server:
                page = await open_game(server)
                for forged in [b"\x60", b"\x61", b"\x70x", b"\x72", b"\x01x", b"\x3Ex", b""]:
                    await page.socket.send(forged)
                await page.socket.send("text frame")
                # The next echo is of the next real key: nothing forged reached the game.
                self.assertEqual(await echo(page, "after"), "after")
                await page.send(protocol.CHARACTERS, "x")
                message, seen = await page.receive_type(FAKE_INPUT)
                self.assertEqual(len(seen), 1)
        run(body())


class Holding(unittest.TestCase):
    def test_a_page_that_comes_back_with_its_token_gets_its_game_and_a_redraw(self):
        async def body():
            with Server(SERVER, FAKE) as server:
                page = await open_game(server)
                pid = game_pid(page)
                await page.close()
                await eventually(lambda: teacher_state(server)["held"] == 1, "game held")
                again = await Page.open(server, token=page.token)
                self.assertEqual(again.token, page.token)
                redraw, seen = await again.receive_type(FAKE_REDRAW)
                self.assertNotIn(protocol.SCREEN, [m[0] for m in seen])  # no new game started
                self.assertEqual(await echo(again, "k"), "k")
                self.assertTrue(process_exists(pid))
                self.assertEqual(teacher_state(server)["running"], 1)
        run(body())

    def test_a_second_page_with_the_token_takes_the_game_over(self):
        async def body():
            with Server(SERVER, FAKE) as server:
                first = await open_game(server)
                second = await Page.open(server, token=first.token)
                await second.receive_type(FAKE_REDRAW)
                notices = [m for m in await first.until_closed() if m[0] == NOTICE]
                self.assertEqual(len(notices), 1)
                self.assertEqual(await echo(second, "mine"), "mine")
        run(body())

    def test_a_held_game_is_given_up_after_the_hold(self):
        async def body():
            with Server(SERVER, FAKE, ["--hold", "0"]) as server:
                page = await open_game(server)
                pid = game_pid(page)
                await page.close()
                await eventually(lambda: not process_exists(pid), "held game ended")
                again = await open_game(server, token=page.token)
                self.assertNotEqual(again.token, page.token)  # a new game
        run(body())

    def test_an_unknown_token_gets_a_new_game(self):
        async def body():
            with Server(SERVER, FAKE) as server:
                page = await open_game(server, token="0" * 32)
                self.assertNotEqual(page.token, "0" * 32)
        run(body())


class GameEnds(unittest.TestCase):
    def test_a_game_that_ends_or_crashes_ends_its_connection_only(self):
        async def body():
            with Server(SERVER, FAKE) as server:
                other = await open_game(server)
                for how in ["exit", "crash"]:
                    with self.subTest(how=how):
                        page = await open_game(server)
                        await page.send(protocol.CHARACTERS, how)
                        seen = await page.until_closed()
                        self.assertEqual(seen[-1], bytes([GAME_ENDED]))
                        await eventually(lambda: not process_exists(game_pid(page)), "reaped")
                self.assertEqual(await echo(other, "still"), "still")
                self.assertEqual(teacher_state(server)["running"], 1)
        run(body())

    def test_a_connection_cut_short_holds_that_game_only(self):
        async def body():
            with Server(SERVER, FAKE) as server:
                other = await open_game(server)
                page = await open_game(server)
                # No closing handshake: the TCP connection is reset under the WebSocket.
                raw = page.socket.transport.get_extra_info("socket")
                raw.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
                page.socket.transport.abort()
                await eventually(lambda: teacher_state(server)["held"] == 1, "held")
                self.assertEqual(await echo(other, "on"), "on")
        run(body())

    def test_the_end_of_the_server_ends_every_game(self):
        async def body():
            server = Server(SERVER, FAKE)
            try:
                pages = [await open_game(server) for _ in range(3)]
                pids = [game_pid(p) for p in pages]
                server.process.send_signal(signal.SIGTERM)
                for page in pages:
                    seen = await page.until_closed()
                    self.assertIn(NOTICE, [m[0] for m in seen])
                self.assertEqual(server.process.wait(BOUND), 0)
                for pid in pids:
                    self.assertFalse(process_exists(pid))
            finally:
                server.stop()
        run(body())


class Limits(unittest.TestCase):
    def test_a_page_message_over_the_size_limit_ends_that_game(self):
        async def body():
            with Server(SERVER, FAKE) as server:
                other = await open_game(server)
                for size, expect in [(4097, "notice"), (70000, "close 1009")]:
                    with self.subTest(size=size):
                        page = await open_game(server)
                        await page.send(protocol.CHARACTERS, b"k" * (size - 1))
                        seen = await page.until_closed()
                        if expect == "notice":
                            self.assertEqual(seen[-1][0], NOTICE)
                        else:
                            self.assertEqual(page.socket.close_code, 1009)
                        await eventually(lambda: not process_exists(game_pid(page)), "ended")
                self.assertEqual(await echo(other, "fine"), "fine")
        run(body())

    def test_a_flood_of_keys_is_cut_and_then_ends_that_connection(self):
        async def body():
            with Server(SERVER, FAKE) as server:
                other = await open_game(server)
                page = await open_game(server)
                for k in range(5000):
                    try:
                        await page.send(protocol.CHARACTERS, b"f")
                    except websockets.ConnectionClosed:
                        break
                seen = await page.until_closed()
                echoes = [m for m in seen if m[0] == FAKE_INPUT]
                self.assertLess(len(echoes), 5000)
                self.assertEqual(seen[-1][0], NOTICE)
                self.assertEqual(await echo(other, "calm"), "calm")
        run(body())

    def test_keys_over_the_rate_are_dropped_and_counted(self):
        async def body():
            with Server(SERVER, FAKE) as server:
                page = await open_game(server)
                sent = 300  # as fast as the client can: far more than 50 a second
                for _ in range(sent):
                    await page.send(protocol.CHARACTERS, b"r")
                # A page message after the keys, never rate-limited: by its echo the server
                # has taken every key before it and the game has echoed those it got.
                await page.send(protocol.SIZE, b"\x00\x04\x00\x03\x64\x00")
                _, seen = await page.receive_type(FAKE_PAGE_MESSAGE)
                echoes = sum(m[0] == FAKE_INPUT for m in seen)
                dropped = teacher_state(server)["games"][0]["keysDropped"]
                self.assertGreater(dropped, 0)
                self.assertEqual(echoes + dropped, sent)
                # Still open (a key now could be dropped too: the bucket is empty).
                await page.send(protocol.SIZE, b"\x00\x05\x00\x03\x64\x00")
                message, _ = await page.receive_type(FAKE_PAGE_MESSAGE)
                self.assertEqual(message[2:4], b"\x00\x05")
        run(body())
        run(body())

    def test_messages_the_server_refuses_end_the_connection_when_they_go_on(self):
        async def body():
            with Server(SERVER, FAKE) as server:
                page = await open_game(server)
                for _ in range(20):
                    await page.socket.send(b"\x7f")
                seen = await page.until_closed()
                self.assertEqual(seen[-1][0], NOTICE)
        run(body())

    def test_max_games_and_per_address(self):
        async def body():
            for option, count in [("--max-games", 3), ("--per-address", 2)]:
                with self.subTest(option=option), Server(SERVER, FAKE, [option, str(count)]) as server:
                    pages = [await open_game(server) for _ in range(count)]
                    refused = await Page.open(server, read_token=False)
                    seen = await refused.until_closed()
                    self.assertEqual(seen[0][0], NOTICE)
                    self.assertNotIn(protocol.SCREEN, [m[0] for m in seen])
                    await pages[0].send(protocol.CHARACTERS, "exit")
                    await pages[0].until_closed()
                    await eventually(lambda: teacher_state(server)["running"] == count - 1,
                                     "one game ended")
                    await open_game(server)  # room again
        run(body())

    def test_five_hundred_connections_at_once(self):
        # All from one address, as a school behind one NAT address: the room's own limit
        # is what refuses them here, with its notice.
        async def body():
            with Server(SERVER, FAKE, ["--max-games", "8",
                                       "--connections-per-address", "600"]) as server:
                async def one():
                    try:
                        page = await Page.open(server, read_token=False)
                    except (OSError, websockets.InvalidHandshake):
                        return "not opened", None
                    first = await page.receive()
                    if first[0] == NOTICE:
                        await page.until_closed()
                        return "refused", None
                    return "game", page
                results = await asyncio.gather(*(one() for _ in range(500)))
                kinds = [kind for kind, _ in results]
                self.assertEqual(kinds.count("game"), 8)
                self.assertEqual(kinds.count("refused"), 492)
                for kind, page in results:
                    if page:
                        await page.receive_type(protocol.SCREEN)
                        self.assertEqual(await echo(page, "ok"), "ok")
        run(body())

    def test_only_the_pages_own_origin_may_open_a_game(self):
        async def body():
            with Server(SERVER, FAKE) as server:
                for origin in ["http://evil.example", None, f"http://127.0.0.1:{server.port + 1}"]:
                    with self.subTest(origin=origin):
                        with self.assertRaises(websockets.InvalidStatusCode) as refused:
                            await Page.open(server, origin=origin)
                        self.assertEqual(refused.exception.status_code, 403)
                self.assertEqual(teacher_state(server)["running"], 0)
        run(body())


class Hostile(unittest.TestCase):
    """One client, one address, trying to keep the room's students out."""

    def test_games_left_behind_give_their_places_to_students(self):
        async def body():
            for attack in ["closed at once", "upgraded and never read"]:
                with self.subTest(attack=attack), \
                        Server(SERVER, FAKE, ["--max-games", "4"]) as server:
                    held = []
                    if attack == "closed at once":
                        for _ in range(4):
                            page = await open_game(server)
                            await page.close()
                        await eventually(lambda: teacher_state(server)["held"] == 4, "held")
                    else:
                        for _ in range(4):
                            s = socket.create_connection(("127.0.0.1", server.port), BOUND)
                            s.sendall(upgrade_request(server, "/ws"))
                            held.append(s)
                        await eventually(lambda: teacher_state(server)["playing"] == 4, "opened")
                        time.sleep(2.2)  # past the grace a page has to answer the first ping
                    students = [await open_game(server) for _ in range(4)]
                    for student in students:
                        self.assertEqual(await echo(student, "in"), "in")
                    # The students' own games are kept: a fifth finds the room full.
                    refused = await Page.open(server, read_token=False)
                    self.assertEqual((await refused.until_closed())[0][0], NOTICE)
                    for s in held:
                        s.close()
        run(body())

    def test_connections_from_one_address_are_bounded_idle_ones_first(self):
        async def body():
            # (server arguments, descriptor limit, connections held and how, the most
            # connections the server may then keep: 4 for every game of --max-games from
            # one address, 64 at least; what the descriptors leave beside the games in all)
            for args, files, idle, how, most in [
                    (["--max-games", "4"], None, 100, "connected", 64),
                    (["--max-games", "30"], None, 200, "connected", 120),
                    ([], 400, 300, "connected", 400 - 64 - 2 * 60),
                    (["--connections-per-address", "4"], None, 4, "upgraded, never read", 4),
                    (["--connections-per-address", "3"], None, 0, "", 3)]:
                with self.subTest(args=args, files=files, how=how), \
                        Server(SERVER, FAKE, args, open_files=files) as server:
                    before = server_sockets(server)  # the listening socket
                    held = [socket.create_connection(("127.0.0.1", server.port), BOUND)
                            for _ in range(idle)]
                    if how != "connected":
                        for s in held:
                            s.sendall(upgrade_request(server, "/ws"))
                        await eventually(lambda: teacher_state(server)["running"] == idle,
                                         "games opened")
                    # Opened after the idle ones: the server has seen them all by then.
                    pages = [await open_game(server) for _ in range(3 if not idle else 1)]
                    pid = server.process.pid
                    with open(f"/proc/{pid}/task/{pid}/children") as f:
                        games = len(f.read().split())  # each has a socket of its game's
                    self.assertLessEqual(server_sockets(server) - before - games, most)
                    if not idle:
                        # Every connection of the address is a game at work: none is taken
                        # from them, the new one is refused.
                        with self.assertRaises((OSError, websockets.InvalidHandshake,
                                                asyncio.TimeoutError)):
                            await asyncio.wait_for(Page.open(server), 2)
                    for page in pages:
                        self.assertEqual(await echo(page, "mine"), "mine")
                    for s in held:
                        s.close()
        run(body())

    def test_a_request_under_another_name_is_refused(self):
        # A page of another site whose name was rebound to this machine's address asks with
        # its own name as Host and Origin.
        with Server(SERVER, FAKE, ["--public-url", "https://quiz.example/"]) as server:
            port = server.port
            here = f"127.0.0.1:{port}"
            cases = [
                ("/", here, None, 200),
                ("/", f"localhost:{port}", None, 200),
                ("/", "quiz.example", None, 200),
                ("/", f"evil.example:{port}", None, 403),
                ("/", f"127.0.0.1:{port + 1}", None, 200),  # a local forward
                ("/", "quiz.example:8443", None, 403),
                ("/", "", None, 403),
                ("/teacher/state", f"evil.example:{port}", None, 403),
                ("/teacher", f"evil.example:{port}", None, 403),
                ("/ws", f"evil.example:{port}", f"http://evil.example:{port}", 403),
                ("/teacher/ws", f"evil.example:{port}", f"http://evil.example:{port}", 403),
                ("/ws", here, f"http://evil.example:{port}", 403),
                ("/ws", here, "null", 403),
                ("/ws", "quiz.example", "http://quiz.example", 403),
                ("/ws", "quiz.example", "https://quiz.example", 101),
                ("/ws", here, f"http://{here}", 101),
                ("/teacher/ws", f"localhost:{port}", f"http://localhost:{port}", 101),
                ("/ws", f"localhost:{port + 1}", f"http://localhost:{port + 1}", 101),
                ("/ws", f"localhost:{port + 1}", f"http://localhost:{port + 2}", 403),
            ]
            for path, host, origin, status in cases:
                with self.subTest(path=path, host=host, origin=origin):
                    if path.endswith("ws"):
                        request = upgrade_request(server, path, host, origin)
                    else:
                        request = f"GET {path} HTTP/1.1\r\nHost: {host}\r\n\r\n".encode()
                    self.assertIn(f" {status} ", raw_request(server, request))
            self.assertEqual(teacher_state(server, path="/teacher/state")["join"],
                             ["https://quiz.example/"])

    def test_files_in_the_folder_that_are_not_plain_are_never_read(self):
        async def body():
            # The name planted in the play folder, what it is, and the path that reads it.
            for name, kind, path in [("RANK.DAT", "fifo", "/teacher/state"),
                                     ("RANK.DAT", "link to /dev/zero", "/teacher/state"),
                                     ("RANK.DAT", "link to a ranking", "/teacher/state"),
                                     ("RANK.DAT", "too large", "/teacher/state"),
                                     ("O.WAV", "fifo", "/sound/o.wav"),
                                     ("O.WAV", "link to /dev/zero", "/sound/o.wav")]:
                with self.subTest(name=name, kind=kind), Server(SERVER, FAKE) as server:
                    planted = os.path.join(server.folder, name)
                    ranking = b"secret\r\n 1 \r\n" * 10 + b"\x1a"
                    if kind == "fifo":
                        os.mkfifo(planted)
                    elif kind == "link to /dev/zero":
                        os.symlink("/dev/zero", planted)
                    elif kind == "link to a ranking":
                        elsewhere = os.path.join(server.folder, "ELSEWHERE")
                        with open(elsewhere, "wb") as f:
                            f.write(ranking)
                        os.symlink(elsewhere, planted)
                    else:
                        with open(planted, "wb") as f:
                            f.write(ranking * 1000)
                    time.sleep(0.1)  # the server sees it change and looks
                    response, body = get(server, path)
                    self.assertEqual(response.status, 200 if path == "/teacher/state" else 404)
                    if path == "/teacher/state":
                        self.assertEqual(json.loads(body)["ranking"], [])
                    self.assertEqual(await echo(await open_game(server), "served"), "served")
        run(body())


class Stalls(unittest.TestCase):
    """What does not read or does not move: cut or ended, without holding the others."""

    def test_a_teacher_feed_that_reads_nothing_is_cut(self):
        def answer_the_ping(deaf):
            seen = b""
            while b"\x89\x00" not in seen:  # the server's first ping, empty
                seen += deaf.recv(4096)
            deaf.sendall(b"\x8a\x80" + os.urandom(4))  # a pong, masked as a client's are

        async def body():
            for reader in ["never answers", "answers the first ping, then reads nothing"]:
                with self.subTest(reader=reader), Server(SERVER, FAKE) as server:
                    deaf = socket.socket()
                    deaf.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                    deaf.settimeout(BOUND)
                    deaf.connect(("127.0.0.1", server.port))
                    deaf.sendall(upgrade_request(server, "/teacher/ws"))
                    if reader != "never answers":
                        answer_the_ping(deaf)
                    url = f"ws://127.0.0.1:{server.port}/teacher/ws"
                    async with websockets.connect(url, origin=server.base, open_timeout=BOUND,
                                                  max_size=None) as teacher:
                        for k in range(100):
                            # Ten long names, another ranking every time: each is pushed.
                            write_ranking(server.folder, [(f"{k:05d}" + "N" * 6000, 1)] * 10)
                            await asyncio.sleep(0.06)
                        # The feed that reads keeps up and sees the last ranking.
                        while True:
                            state = json.loads(await asyncio.wait_for(teacher.recv(), BOUND))
                            if (state["ranking"] and
                                    state["ranking"][0]["name"].startswith("00099")):
                                break
                    # The other is cut (seen without reading, which would let it catch up).
                    watch = select.poll()
                    watch.register(deaf, select.POLLRDHUP | select.POLLHUP | select.POLLERR)
                    ended = bool(await asyncio.to_thread(watch.poll, 2 * BOUND * 1000))
                    deaf.close()
                    self.assertTrue(ended)
        run(body())

    def test_a_game_that_stalls_is_ended_and_the_room_goes_on(self):
        async def body():
            with Server(SERVER, FAKE) as server:
                other = await open_game(server)
                for how in ["stop", "lock", "deaf"]:
                    with self.subTest(how=how):
                        page = await open_game(server)
                        pid = game_pid(page)
                        await page.send(protocol.CHARACTERS, how)
                        if how == "deaf":
                            await page.send(protocol.CHARACTERS, "unread")
                        seen = await page.until_closed()
                        self.assertEqual(seen[-1][0], NOTICE)
                        await eventually(lambda: not process_exists(pid), "ended")
                        lock = os.open(server.folder, os.O_RDONLY)
                        try:
                            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)  # free again
                        finally:
                            os.close(lock)
                        self.assertEqual(await echo(other, "on"), "on")
        run(body())


class Paths(unittest.TestCase):
    def test_only_the_fixed_paths_are_served(self):
        with Server(SERVER, FAKE) as server:
            with open(os.path.join(server.folder, "O.WAV"), "wb") as f:
                f.write(b"RIFFsound")
            with open(os.path.join(server.folder, "RANK.DAT"), "wb") as f:
                f.write(b"secret\r\n 1 \r\n\x1a")
            for path, status in [("/", 200), ("/index.html", 200), ("/sound/o.wav", 200),
                                 ("/font/gothic.woff2", 200), ("/font/LICENCE.txt", 200), ("/page-font.js", 200), ("/teacher", 200),
                                 ("/teacher/qr.svg", 200), ("/sound/RANK.DAT", 404),
                                 ("/sound/O.WAV", 404), ("/sound/../RANK.DAT", 404),
                                 ("/../RANK.DAT", 404), ("/%2e%2e/RANK.DAT", 404),
                                 ("/sound/%2e%2e/RANK.DAT", 404), ("/RANK.DAT", 404),
                                 ("//etc/passwd", 404), ("/index.html/..", 404),
                                 ("/ws", 400)]:
                with self.subTest(path=path):
                    response, body = get(server, path)
                    self.assertEqual(response.status, status)
                    self.assertNotIn(b"secret", body)
            response, body = get(server, "/sound/o.wav")
            self.assertEqual(body, b"RIFFsound")
            self.assertEqual(get(server, "/", method="POST")[0].status, 405)
            self.assertEqual(get(server, "/", method="HEAD")[0].status, 200)
            # Requests no client library would send.
            host = f"Host: 127.0.0.1:{server.port}\r\n".encode()
            self.assertIn(" 400 ", raw_request(server, b"GET / HTTP/1.1\r\n" + host + b"X: " +
                                              b"y" * 10000 + b"\r\n\r\n"))
            self.assertIn(" 400 ", raw_request(server, b"NONSENSE\r\n\r\n"))
            self.assertIn(" 404 ", raw_request(server, b"GET ../../RANK.DAT HTTP/1.1\r\n" + host + b"\r\n"))

    def test_files_are_validated_compressed_and_the_font_kept_for_good(self):
        with Server(SERVER, FAKE) as server:
            response, plain = get(server, "/page.js")
            tag = response.getheader("ETag")
            self.assertRegex(tag, r'^"[0-9a-f]{16}"$')
            self.assertEqual(response.getheader("Cache-Control"), "no-cache")
            response, packed = get(server, "/page.js", {"Accept-Encoding": "gzip, br"})
            self.assertEqual(response.getheader("Content-Encoding"), "gzip")
            self.assertEqual(gzip.decompress(packed), plain)
            self.assertLess(len(packed), len(plain))
            for given, form in [(tag, {}), (response.getheader("ETag"), {"Accept-Encoding": "gzip"})]:
                with self.subTest(tag=given):
                    response, body = get(server, "/page.js", {"If-None-Match": given, **form})
                    self.assertEqual((response.status, body), (304, b""))
            # The font by the address the page names: its hash, so kept for good.
            module = get(server, "/page-font.js")[1].decode()
            address = re.search(r"FONT_URL = '([^']+)'", module).group(1)
            response, font_bytes = get(server, address, {"Accept-Encoding": "gzip"})
            self.assertEqual(response.status, 200)
            self.assertEqual(response.getheader("Content-Type"), "font/woff2")
            self.assertIsNone(response.getheader("Content-Encoding"))  # WOFF2 is compressed
            self.assertIn("immutable", response.getheader("Cache-Control"))
            self.assertLess(len(font_bytes), 1_500_000)
            stale = get(server, "/font/gothic.woff2?v=0123456789abcdef")[0]
            self.assertEqual(stale.getheader("Cache-Control"), "no-cache")

    def test_the_font_holds_code_page_932_under_a_name_of_its_own(self):
        from fontTools.ttLib import TTFont
        with Server(SERVER, FAKE) as server:
            font = TTFont(io.BytesIO(get(server, "/font/gothic.woff2")[1]))
            # The licence goes out with it.
            self.assertIn(b"IPA Font License", get(server, "/font/LICENCE.txt")[1])
        glyphs = font.getBestCmap()
        # ASCII, half-width kana, kana and kanji, the NEC and IBM extensions of the code page.
        for text in ["A~", "\uff61\uff9f", "ぺけ丸○×", "①Ⅹ㈱", "髙纊"]:
            for c in text:
                with self.subTest(c=c):
                    self.assertTrue(ord(c) in glyphs, f"no glyph for U+{ord(c):04X}")
        # The original's licence: a font made from it is not named after it.
        for record in font["name"].names:
            if record.nameID in (1, 3, 4, 6, 16):
                self.assertNotIn("IPA", record.toUnicode())

    def test_the_address_is_printed_and_drawn(self):
        with Server(SERVER, FAKE) as server:
            response, body = get(server, "/teacher/qr.svg")
            self.assertEqual(response.getheader("Content-Type"), "image/svg+xml")
            self.assertTrue(body.startswith(b"<svg"))
            self.assertIn(f"http://127.0.0.1:{server.port}/teacher", "".join(server.output) +
                          server.process.stdout.readline())


class Teacher(unittest.TestCase):
    def test_watching_is_open_and_the_games_need_the_token(self):
        async def body():
            with Server(SERVER, FAKE, ["--teacher-token", "s3cret"]) as server:
                self.assertEqual(server.teacher_token, "s3cret")
                for path in ["/teacher", "/teacher/state", "/teacher/qr.svg",
                             "/teacher?token=wrong"]:
                    with self.subTest(path=path):
                        response, _ = get(server, path)
                        self.assertEqual(response.status, 200)
                        self.assertIsNone(response.getheader("Set-Cookie"))
                page = await open_game(server)
                for token in ["", "wrong", "s3cre", "s3cret0"]:
                    with self.subTest(token=token):
                        state = teacher_state(server, path="/teacher/state?token=" + token)
                        self.assertEqual((state["running"], state["games"]), (1, []))
                        self.assertFalse(state["lesson"]["controller"])
                response, _ = get(server, "/teacher?token=s3cret")
                self.assertEqual(response.status, 200)
                cookie = response.getheader("Set-Cookie").split(";")[0]
                state = teacher_state(server, {"Cookie": cookie})
                self.assertEqual(state["games"][0]["address"], "127.0.0.1")
                self.assertTrue(state["lesson"]["controller"])
                self.assertEqual(get(server, "/")[0].status, 200)  # the students' page is open
                url = f"ws://127.0.0.1:{server.port}/teacher/ws"
                async with websockets.connect(url, origin=server.base,
                                              open_timeout=BOUND) as watcher:
                    state = json.loads(await asyncio.wait_for(watcher.recv(), BOUND))
                    self.assertEqual(state["games"], [])
                async with websockets.connect(url, origin=server.base, open_timeout=BOUND,
                                              extra_headers={"Cookie": cookie}) as teacher:
                    state = json.loads(await asyncio.wait_for(teacher.recv(), BOUND))
                    self.assertEqual(len(state["games"]), 1)
                await page.close()
        run(body())

    def test_behind_an_https_proxy_the_token_is_taken_over_tls_only(self):
        with Server(SERVER, FAKE, ["--teacher-token", "s3cret",
                                   "--public-url", "https://quiz.example/"]) as server:
            # (Host, status, what the answer says: where to go; the cookie only over TLS)
            for host, status, said in [
                    (f"127.0.0.1:{server.port}", 403, b"https://quiz.example/teacher"),
                    ("quiz.example:80", 403, b"not served under that name"),
                    ("quiz.example", 200, b"HttpOnly; SameSite=Strict; Secure")]:
                with self.subTest(host=host):
                    with socket.create_connection(("127.0.0.1", server.port), BOUND) as s:
                        s.sendall(f"GET /teacher?token=s3cret HTTP/1.1\r\nHost: {host}\r\n"
                                  "Connection: close\r\n\r\n".encode())
                        answer = b""
                        while chunk := s.recv(65536):
                            answer += chunk
                    self.assertIn(f" {status} ".encode(), answer.split(b"\r\n")[0])
                    self.assertIn(said, answer)

    def test_the_ranking_and_the_games_are_pushed_as_they_change(self):
        async def body():
            with Server(SERVER, FAKE) as server:
                write_ranking(server.folder, [("ぴよたろう", 0)] * 10)
                url = f"ws://127.0.0.1:{server.port}/teacher/ws?token={server.teacher_token}"
                async with websockets.connect(url, origin=server.base, open_timeout=BOUND) as teacher:
                    async def next_state(check):
                        while True:
                            state = json.loads(await asyncio.wait_for(teacher.recv(), BOUND))
                            if check(state):
                                return state
                    await next_state(lambda s: len(s["ranking"]) == 10)
                    write_ranking(server.folder, [("はなこ", 150), ("たろう", 120)] +
                                  [("ぴよたろう", 0)] * 8)
                    state = await next_state(lambda s: s["ranking"][0]["name"] == "はなこ")
                    self.assertEqual(state["ranking"][0]["score"], "150")
                    self.assertEqual(state["ranking"][1], {"name": "たろう", "score": "120"})
                    page = await open_game(server)
                    state = await next_state(lambda s: s["running"] == 1)
                    self.assertEqual(state["games"][0]["state"], "playing")
                    await page.close()
                    await next_state(lambda s: s["held"] == 1)
        run(body())


class Privileges(unittest.TestCase):
    @unittest.skipUnless(os.geteuid() == 0, "needs root")
    def test_root_is_refused_without_a_user_and_drops_to_one(self):
        folder = os.path.realpath(__import__("tempfile").mkdtemp(prefix="classroom-"))
        # The game runs as nobody, who may not reach the build tree (under a home of
        # mode 0700): it is started from a copy in a folder everyone can enter.
        games = os.path.realpath(__import__("tempfile").mkdtemp(prefix="classroom-game-"))
        try:
            unreachable = unreachable_by_others(games)
            if unreachable:
                self.skipTest(f"other users cannot enter {unreachable}, the temporary folder")
            os.chmod(games, 0o755)
            game = shutil.copy2(FAKE, games)
            result = subprocess.run([SERVER, "--listen", "127.0.0.1:0", "--game", game, folder],
                                    capture_output=True, text=True, timeout=BOUND)
            self.assertEqual(result.returncode, 1)
            self.assertIn("--user", result.stderr)
            os.chown(folder, 65534, 65534)

            async def body():
                with Server(SERVER, game, folder=folder, user_args=["--user", "nobody"]) as server:
                    page = await open_game(server)
                    self.assertEqual(page.ready.split()[2], "65534")
                    with open(f"/proc/{server.process.pid}/status") as f:
                        status = f.read()
                    self.assertIn("\nUid:\t65534\t65534\t65534\t65534\n", status)
            run(body())
        finally:
            shutil.rmtree(folder, ignore_errors=True)
            shutil.rmtree(games, ignore_errors=True)


class Refusals(unittest.TestCase):
    @unittest.skipUnless(os.geteuid() == 0, "needs root, to serve as another user")
    def test_every_refusal_names_what_says_why_and_what_to_do(self):
        top = os.path.realpath(tempfile.mkdtemp(prefix="classroom-refusals-"))
        self.addCleanup(shutil.rmtree, top, ignore_errors=True)
        os.chmod(top, 0o755)
        roots = os.path.join(top, "roots")  # root's, others may enter but not write
        os.mkdir(roots, 0o755)
        private = os.path.join(top, "private")  # others may not enter
        os.makedirs(os.path.join(private, "room"))
        os.chmod(private, 0o700)
        plain = os.path.join(top, "plain")
        open(plain, "w").close()
        taken = socket.socket()
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        self.addCleanup(taken.close)
        busy = taken.getsockname()[1]
        missing = os.path.join(top, "missing")
        inside = os.path.join(private, "room")
        # (arguments, what the English says, what the Japanese says)
        cases = [
            (["--user", "nosuchuser9", roots],
             "there is no user named nosuchuser9: give --user the name of a user",
             "ユーザー nosuchuser9 はこの機械にいません。--user には"),
            (["--user", "root", roots],
             "the user root is root: give --user a user without root's rights",
             "ユーザー root は root です。"),
            (["--user", "nobody", roots],
             f"user nobody cannot write in {roots} (Permission denied): give the folder to "
             "nobody, or choose a folder that user can write",
             f"ユーザー nobody は {roots} に書き込めません（"),
            (["--user", "nobody", inside],
             f"user nobody cannot enter {inside} (Permission denied): give the folder to "
             "nobody, or choose a folder that user can enter",
             f"ユーザー nobody は {inside} に入れません（"),
            (["--allow-root", missing],
             f"{missing} is not a folder to play in (No such file or directory): make the "
             "folder",
             f"{missing} は遊ぶフォルダーになりません（"),
            (["--allow-root", plain],
             f"{plain} is not a folder to play in (Not a directory)",
             f"{plain} は遊ぶフォルダーになりません（"),
            (["--allow-root", "--listen", f"127.0.0.1:{busy}", top],
             f"cannot listen on 127.0.0.1 port {busy} (Address already in use): another "
             "program has that port; end it, or choose another port with --listen",
             f"127.0.0.1 のポート {busy} で待ち受けられません（"),
            (["--allow-root", "--listen", "192.0.2.1:0", top],
             "cannot listen on 192.0.2.1 port 0 (Cannot assign requested address): this "
             "machine has no such address",
             "192.0.2.1 のポート 0 で待ち受けられません（"),
        ]
        for arguments, english, japanese in cases:
            for language, expected in [("en_US.UTF-8", english), ("C", japanese)]:
                with self.subTest(arguments=arguments, language=language):
                    environment = {k: v for k, v in os.environ.items()
                                   if not k.startswith(("LC_", "LANG"))}
                    environment["LANG"] = language
                    command = [SERVER, "--game", FAKE]
                    if "--listen" not in arguments:
                        command += ["--listen", "127.0.0.1:0"]
                    result = subprocess.run(command + arguments, capture_output=True,
                                            text=True, timeout=BOUND, env=environment)
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(expected, result.stderr)
                    self.assertEqual(result.stdout, "")


class Installed(unittest.TestCase):
    @unittest.skipUnless(os.environ.get("CLASSROOM_INSTALLED_SERVER"), "no installation given")
    def test_the_installed_server_finds_its_page_and_its_game(self):
        async def body():
            with Server(os.environ["CLASSROOM_INSTALLED_SERVER"]) as server:
                for path in ["/", "/page.js", "/page-font.js", "/font/gothic.woff2", "/teacher",
                             "/teacher/teacher.js"]:
                    with self.subTest(path=path):
                        self.assertEqual(get(server, path)[0].status, 200)
                page = await Page.open(server)
                first = await page.receive()
                self.assertEqual(first[0], protocol.SCREEN)  # the installed game's first screen
        run(body())


if __name__ == "__main__":
    unittest.main()
