"""The lesson against the stand-in game: the teacher's token, the join code and names,
a round from the lobby to the results, and sixty students in one round."""

import asyncio
import glob
import json
import os
import re
import unittest
import urllib.parse

import websockets

from classroom_support import (BOUND, FAKE_INPUT, FAKE_NAME, FAKE_ROUND, NOTICE, TOKEN, Page,
                               Server, protocol, run)
from server_test import get, teacher_state

SERVER = os.environ["CLASSROOM_SERVER"]
FAKE = os.environ["CLASSROOM_FAKE_GAME"]
ROUND_ECHO = FAKE_ROUND
NAME_OFFER = protocol.NAME_OFFER
ROUND_WAITS = protocol.ROUND_WAITS


def join(server, name, code=None, language=None):
    query = urllib.parse.urlencode({"code": server.join_code if code is None else code,
                                    "name": name})
    headers = {"Accept-Language": language} if language else None
    response, body = get(server, "/join/enter?" + query, headers)
    assert response.status == 200, response.status
    return json.loads(body)


def check_name(server, name, language=None):
    headers = {"Accept-Language": language} if language else None
    response, body = get(server, "/join/check?" + urllib.parse.urlencode({"name": name}), headers)
    return json.loads(body)


class Teacher:
    """A teacher's feed: the state pushed, and controls sent."""

    def __init__(self, socket):
        self.socket = socket
        self.state = None

    @classmethod
    async def open(cls, server, token=True):
        url = f"ws://127.0.0.1:{server.port}/teacher/ws"
        if token is True:
            url += "?token=" + server.teacher_token
        elif token:
            url += "?token=" + token
        socket = await websockets.connect(url, origin=server.base, open_timeout=BOUND,
                                          max_size=None)
        teacher = cls(socket)
        teacher.state = json.loads(await asyncio.wait_for(socket.recv(), BOUND))
        return teacher

    async def until(self, check, what):
        loop = asyncio.get_running_loop()
        deadline = loop.time() + BOUND
        while not check(self.state["lesson"]):
            if loop.time() > deadline:
                raise AssertionError("never happened: " + what)
            self.state = json.loads(await asyncio.wait_for(self.socket.recv(), BOUND))
        return self.state["lesson"]

    async def do(self, command):
        await self.socket.send(command)

    async def close(self):
        await self.socket.close()


class Student:
    """A page that joined by name and plays the stand-in game."""

    def __init__(self, page, name):
        self.page = page
        self.name = name
        self.seen = []

    @classmethod
    async def join(cls, server, name, language=None):
        answer = join(server, name)
        assert answer["ok"], answer
        url = f"ws://127.0.0.1:{server.port}/ws?join={answer['ticket']}"
        headers = {"Accept-Language": language} if language else None
        socket = await websockets.connect(url, origin=server.base, max_size=None,
                                          open_timeout=BOUND, close_timeout=BOUND,
                                          extra_headers=headers)
        student = cls(Page(socket), name)
        first = await student.receive()
        assert first[0] == TOKEN, first
        return student

    async def receive(self):
        message = await self.page.receive()
        self.seen.append(message)
        return message

    async def until(self, type_, check=lambda m: True):
        while True:
            message = await self.receive()
            if message[0] == type_ and check(message):
                return message

    async def key(self, text):
        await self.page.send(0x40, text)
        return await self.until(FAKE_INPUT, lambda m: m[2:] == text.encode())


def children(pid):
    with open(f"/proc/{pid}/task/{pid}/children") as f:
        return [int(p) for p in f.read().split()]


def fake_right(draw, question):
    return (draw // 7 + question * 3) % 5 + 1


class Token(unittest.TestCase):
    def test_controls_without_the_token_are_refused_and_change_nothing(self):
        async def body():
            with Server(SERVER, FAKE) as server:
                self.assertRegex(server.teacher_token, "^[0-9a-f]{32}$")
                self.assertTrue(join(server, "はなこ")["ok"])
                before = teacher_state(server)["lesson"]
                owner = await Teacher.open(server)
                for token in [None, "wrong", server.teacher_token[:-1]]:
                    for command in ["round", "remove 1", "hide 1"]:
                        with self.subTest(token=token, command=command):
                            watcher = await Teacher.open(server, token=token)
                            self.assertFalse(watcher.state["lesson"]["controller"])
                            await watcher.do(command)
                            # The close handshake comes after the command on one
                            # connection: the server has taken it when this returns.
                            await watcher.close()
                            self.assertEqual(teacher_state(server)["lesson"], before)
                    response, _ = get(server, "/teacher/results.csv" +
                                      (f"?token={token}" if token else ""))
                    self.assertEqual(response.status, 403)
                # The same control with the token goes through.
                await owner.do("round")
                lesson = await owner.until(lambda l: l["phase"] != "free", "the round opened")
                self.assertEqual(lesson["phase"], "lobby")
        run(body())

    def test_the_token_is_never_in_what_a_student_receives(self):
        async def body():
            with Server(SERVER, FAKE) as server:
                token = server.teacher_token.encode()
                teacher = await Teacher.open(server)
                student = await Student.join(server, "はなこ")
                await student.key("k")
                for key in "12345" * 3:
                    await student.page.send(0x40, key)
                await student.until(protocol.LINE_INPUT, lambda m: m[1:2] == b"\x01")
                await student.page.send(0x40, "\r")
                await student.until(FAKE_NAME)
                received = b"".join(student.seen)
                for path in ["/", "/join", "/join.html", "/join.js", "/page.js", "/texts.json",
                             "/join/check?name=a", "/teacher", "/teacher/state",
                             "/teacher/lesson.js"]:
                    response, body = get(server, path)
                    received += body + str(response.getheaders()).encode()
                self.assertNotIn(token, received)
                # Nor what the game tells the server (it holds the right answers).
                self.assertNotIn(protocol.PROGRESS, [m[0] for m in student.seen])
                # The controller's own feed does not send it either: only its cookie holds it.
                self.assertNotIn(token, json.dumps(teacher.state).encode())
        run(body())

    def test_each_server_makes_its_own_token(self):
        with Server(SERVER, FAKE) as first, Server(SERVER, FAKE) as second:
            self.assertNotEqual(first.teacher_token, second.teacher_token)
            self.assertRegex(first.join_code, r"^\d{6}$")


class Joining(unittest.TestCase):
    def test_names_are_checked_with_their_reason(self):
        with Server(SERVER, FAKE) as server:
            cases = [
                ("はなこ", None, None),
                ("ﾊﾅｺ", None, None),  # half-width katakana is the code page's
                ("Taro 2", None, None),
                ("", "名前を入れてください", "Type a name"),
                ("   ", "名前を入れてください", "Type a name"),
                (" はなこ", "空白", "space"),
                ("a,b", "「,」", ","),
                ("a:b", "「,」", ":"),
                ('"a', "「,」", '"'),
                ("a\tb", "記号", "control"),
                ("花子😀", "「😀」", "😀"),
                ("한국", "「한」", "한"),
                ("あ" * 32, None, None),
                ("あ" * 32 + "a", "長すぎます", "too long"),
            ]
            for name, japanese, english in cases:
                with self.subTest(name=name):
                    answer = check_name(server, name)
                    self.assertEqual(answer["ok"], japanese is None, answer)
                    if japanese:
                        self.assertIn(japanese, answer["reason"])
                        answer = check_name(server, name, "en-US,en;q=0.9,ja;q=0.8")
                        self.assertIn(english, answer["reason"])

    def test_a_name_taken_is_refused_and_a_guessed_code_gets_nothing(self):
        with Server(SERVER, FAKE) as server:
            self.assertTrue(join(server, "たろう")["ok"])
            taken = join(server, "たろう")
            self.assertEqual((taken["ok"], taken["field"]), (False, "name"))
            self.assertIn("使われています", taken["reason"])
            wrong = str((int(server.join_code) + 1) % 1000000).zfill(6)
            for attempt in range(20):
                answer = join(server, f"guess{attempt}", code=wrong)
                self.assertEqual(answer["field"], "code")
                self.assertIn("違います", answer["reason"])
            # After a few wrong tries even the right code gets nothing from that address.
            answer = join(server, "じろう")
            self.assertFalse(answer["ok"])
            self.assertIn("多すぎます", answer["reason"])

    def test_in_a_round_a_page_without_a_join_gets_told_to_join(self):
        async def body():
            with Server(SERVER, FAKE) as server:
                teacher = await Teacher.open(server)
                await teacher.do("round")
                await teacher.until(lambda l: l["phase"] == "lobby", "lobby")
                for language, told in [(None, "参加コード"), ("ja,en;q=0.5", "参加コード"),
                                       ("en-GB,en;q=0.9,ja;q=0.8", "join code")]:
                    with self.subTest(language=language):
                        headers = {"Accept-Language": language} if language else None
                        page = await Page.open(server, read_token=False, extra_headers=headers)
                        seen = await page.until_closed()
                        self.assertEqual(seen[-1][0], NOTICE)
                        self.assertIn(told, seen[-1][1:].decode())
        run(body())


class Round(unittest.TestCase):
    def test_a_round_from_the_lobby_to_the_results(self):
        async def body():
            with Server(SERVER, FAKE) as server:
                teacher = await Teacher.open(server)
                await teacher.do("round")
                await teacher.until(lambda l: l["phase"] == "lobby", "lobby")
                names = ["はなこ", "たろう", "Ken"]
                students = [await Student.join(server, name, "en-US,en;q=0.9" if name == "Ken"
                                               else None) for name in names]
                lesson = await teacher.until(
                    lambda l: [s["name"] for s in l["students"]] == names and
                    all(s["screen"] == 2 for s in l["students"]), "the lobby shows all three")
                # Keys on the title wait for Start: none reaches a game, and the page is
                # told once, in its language, that the round has not started.
                for student in students:
                    for _ in range(3):
                        await student.page.send(0x40, "k")
                for student in students:
                    told = await student.until(ROUND_WAITS)
                    self.assertIn("has not started" if student.name == "Ken"
                                  else "まだ始まっていません", told[1:].decode())
                await teacher.do("start")
                clocks = set()
                for student in students:
                    message = await student.until(ROUND_ECHO)
                    clocks.add(message[1:].decode())
                    # The notice went away with the round's start, and was told only once.
                    waits = [m[1:] for m in student.seen if m[0] == ROUND_WAITS]
                    self.assertEqual(waits[1:], [b""], student.name)
                self.assertEqual(len(clocks), 1)
                state, clock = re.fullmatch(r"round (\d+) (\d\d:\d\d:\d\d)", clocks.pop()).groups()
                self.assertEqual(state, "204")
                draw = 204
                for c in clock.encode():
                    draw = (draw * 31 + c) & 0xFFFFFFFF
                # Each answers every question with a key of its own: 1, 2 and 3.
                for question in range(1, 16):
                    for k, student in enumerate(students):
                        echoed = await student.key(str(k + 1))
                        self.assertEqual(echoed[2:], str(k + 1).encode())  # not the "k"
                lesson = await teacher.until(
                    lambda l: all(s["finished"] for s in l["students"]), "all finished")
                expected = {}
                for k, name in enumerate(names):
                    right = sum(fake_right(draw, q) == k + 1 for q in range(1, 16))
                    expected[name] = (right, 10 * right, 40 * right)
                got = {s["name"]: (s["correct"], s["score"], s["finalScore"])
                       for s in lesson["students"]}
                self.assertEqual(got, expected)
                self.assertEqual([s["name"] for s in lesson["students"]],
                                 sorted(names, key=lambda n: -expected[n][2]))
                self.assertEqual(len(lesson["questions"]), 15)
                for q in lesson["questions"]:
                    self.assertEqual(q["right"], fake_right(draw, q["number"]))
                    self.assertEqual(q["text"], f"問{q['number']} 引き{draw}")
                    self.assertEqual(q["picks"], [1, 1, 1, 0, 0])
                    self.assertEqual(q["rightCount"], 1 if q["right"] <= 3 else 0)
                # The name prompt gets the name the student joined with.
                for student in students:
                    offer = await student.until(NAME_OFFER)
                    self.assertEqual(offer[1:].decode(), student.name)
                await teacher.do("end")
                lesson = await teacher.until(lambda l: l["results"]["kept"], "results kept")
                self.assertEqual(lesson["phase"], "ended")
                response, csv = get(server, "/teacher/results.csv",
                                    {"Cookie": "pekemaru-teacher=" + server.teacher_token})
                self.assertEqual(response.status, 200)
                self.assertTrue(csv.startswith(b"\xef\xbb\xbf\"\xe5\x90\x8d\xe5\x89\x8d\""))
                rows = csv[3:].decode().split("\r\n")
                self.assertEqual(rows[-1], "")
                self.assertEqual(len(rows), 5)
                self.assertEqual(len(rows[0].split(",")), 1 + 30 + 6)
                for row in rows[1:4]:
                    fields = [f.strip('"') for f in row.split(",")]
                    k = names.index(fields[0])
                    right, score, final = expected[fields[0]]
                    self.assertEqual(fields[1:31:2], [str(k + 1)] * 15)
                    self.assertEqual(fields[2:31:2].count("○"), right)
                    self.assertEqual(fields[31:35], [str(score), str(score), "2", str(final)])
                    self.assertRegex(fields[35], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$")
                kept = glob.glob(os.path.join(server.folder, "ROUND-*.CSV"))
                self.assertEqual(len(kept), 1)
                self.assertRegex(os.path.basename(kept[0]), r"^ROUND-\d{8}-\d{6}\.CSV$")
                with open(kept[0], "rb") as f:
                    self.assertEqual(f.read(), csv)
                self.assertEqual(sorted(os.listdir(server.folder)), [os.path.basename(kept[0])])
        run(body())

    def test_the_teacher_removes_a_student_and_hides_a_name(self):
        async def body():
            with Server(SERVER, FAKE) as server:
                teacher = await Teacher.open(server)
                watcher = await Teacher.open(server, token=None)
                first = await Student.join(server, "いたずら")
                second = await Student.join(server, "はなこ")
                lesson = await teacher.until(lambda l: len(l["students"]) == 2, "both joined")
                ids = {s["name"]: s["id"] for s in lesson["students"]}
                await teacher.do(f"hide {ids['いたずら']}")
                seen = await watcher.until(
                    lambda l: any(s["hidden"] for s in l["students"]), "hidden")
                self.assertEqual(sorted(str(s["name"]) for s in seen["students"]),
                                 ["None", "はなこ"])
                self.assertNotIn("いたずら", json.dumps(watcher.state, ensure_ascii=False))
                await teacher.do(f"remove {ids['いたずら']}")
                notices = [m for m in await first.page.until_closed() if m[0] == NOTICE]
                self.assertIn("先生", notices[-1][1:].decode())
                lesson = await teacher.until(lambda l: len(l["students"]) == 1, "removed")
                self.assertEqual(lesson["students"][0]["name"], "はなこ")
                self.assertEqual((await second.key("x"))[2:], b"x")
        run(body())


class Sixty(unittest.TestCase):
    def test_sixty_students_play_one_round(self):
        count = 60

        async def body():
            with Server(SERVER, FAKE) as server:
                teacher = await Teacher.open(server)
                await teacher.do("round")
                await teacher.until(lambda l: l["phase"] == "lobby", "lobby")
                students = await asyncio.gather(
                    *[Student.join(server, f"生徒{k:02}") for k in range(count)])
                await teacher.until(lambda l: len(l["students"]) == count and
                                    all(s["screen"] == 2 for s in l["students"]), "all joined")
                await teacher.do("start")
                rounds = await asyncio.gather(*[s.until(ROUND_ECHO) for s in students])
                self.assertEqual(len({m for m in rounds}), 1)

                async def play(k, student):
                    for q in range(15):
                        await student.key(str((k + q) % 5 + 1))
                await asyncio.gather(*[play(k, s) for k, s in enumerate(students)])
                lesson = await teacher.until(
                    lambda l: all(s["finished"] for s in l["students"]), "all finished")
                for s in lesson["students"]:
                    k = int(s["name"][2:])
                    given = [a[0] for a in s["answers"]]
                    self.assertEqual(given, [(k + q) % 5 + 1 for q in range(15)])
                    rights = [q for q in lesson["questions"]]
                    right = sum(given[q["number"] - 1] == q["right"] for q in rights)
                    self.assertEqual((s["correct"], s["score"]), (right, 10 * right))
                await teacher.do("end")
                lesson = await teacher.until(lambda l: l["results"]["kept"], "results kept")
                # The round's file, and nothing else: RANK.DAT is the games' alone.
                self.assertEqual(os.listdir(server.folder), [lesson["results"]["name"]])
                games = children(server.process.pid)
                self.assertEqual(len(games), count)
                for student in students:
                    await student.page.close()
            # Nothing left behind: every game has ended with the server.
            self.assertEqual([pid for pid in games if os.path.exists(f"/proc/{pid}")], [])
        run(body())


if __name__ == "__main__":
    unittest.main()
