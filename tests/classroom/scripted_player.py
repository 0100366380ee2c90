"""A page of the test's own: it keeps the screen the game sends (the messages of
docs/web-protocol.md) and plays whole games on it, and a question set to play."""

import asyncio
import os
import struct
import time

from classroom_support import GAME_ENDED, NOTICE, BOUND, protocol

ROWS, COLUMNS = protocol.GRID_ROWS, protocol.GRID_COLUMNS
CLEAR, CELLS, SCROLL, LINE_INPUT = protocol.CLEAR, protocol.CELLS, protocol.SCROLL, protocol.LINE_INPUT
CHARACTERS, COMPOSED = protocol.CHARACTERS, protocol.COMPOSED
RESEND_AFTER = 1.5  # a key the game drained before it waited is sent again after this


class Screen:
    def __init__(self):
        self.clear()
        self.line_input = False
        self.messages = 0
        self.bytes_received = 0
        self.wire_bytes = 0  # with the WebSocket frame header of each message

    def clear(self):
        self.rows = [bytearray(b" " * COLUMNS) for _ in range(ROWS)]
        self.inks = [[None] * COLUMNS for _ in range(ROWS)]

    def apply(self, message):
        self.messages += 1
        self.bytes_received += len(message)
        self.wire_bytes += len(message) + (2 if len(message) < 126 else 4 if len(message) < 65536 else 10)
        kind = message[0]
        if kind == CLEAR:
            self.clear()
        elif kind == SCROLL:
            self.rows = self.rows[1:] + [bytearray(b" " * COLUMNS)]
            self.inks = self.inks[1:] + [[None] * COLUMNS]
        elif kind == LINE_INPUT:
            self.line_input = message[1] != 0
        elif kind == CELLS:
            row, column = message[1], message[2]
            at = 6
            while at + 5 <= len(message):
                count, flags = message[at], message[at + 1]
                ink = tuple(message[at + 2:at + 5])
                cells = message[at + 5:at + 5 + count]
                for i, byte in enumerate(cells):
                    if column + i < COLUMNS:
                        self.rows[row][column + i] = byte
                        self.inks[row][column + i] = (ink, flags & 1)
                column += count
                at += 5 + count

    def text(self, row, column=0):
        return bytes(self.rows[row][column:]).decode("cp932", errors="replace").rstrip()

    def shows(self, row, text):
        return text in self.text(row)

    def anywhere(self, text):
        return any(text in self.text(r) for r in range(ROWS))


# The screens of a game, as the harness of the game's own tests knows them.
def title(s):
    return s.shows(14, "HIT ANY KEY")


def feedback(s):
    return s.shows(12, "○正解") or s.shows(12, "×ダメ")


def question(n):
    return lambda s: s.text(5, 15) == f"問題 {n}" and s.shows(20, "得点") and not feedback(s)


def bonus(s):
    return s.shows(0, "ボーナスゲーム")


def results(s):
    # Drawn to its last line, the count of right answers.
    return s.shows(8, "正解率は") and s.text(14, 24) != ""


def name_prompt(s):
    return s.anywhere("YOUR NAME=?") and s.line_input


def ranking(s):
    # Ranks 1 to 9 on rows 2 to 10, drawn to the last.
    return s.text(0) == "ランキング" and s.text(10) != ""


def final_score(s):
    return int(s.text(12, 24).split()[-1])


def write_question_set(folder, count=20):
    """QUIZ: question n has the answer (n - 1) % 5 + 1; and short sounds."""
    def lines(texts):
        return b"".join(t.encode("cp932") + b"\r\n" for t in texts)
    numbers = range(1, count + 1)
    files = {"QUIZ.Q": lines(f"一般の問題{n}" for n in numbers),
             "QUIZ.A": lines(str((n - 1) % 5 + 1) for n in numbers),
             "QUIZ.NO": f"{count}\r\n".encode(),
             "FILENAME.DAT": b"QUIZ\r\n\x1a"}
    for c in range(1, 6):
        files[f"QUIZ.S{c}"] = lines(f"{c}. 一般{n}の選択肢{c}" for n in numbers)
    for name in ["o.wav", "x.wav", "no.wav"]:
        files[name] = wave(0.05)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def wave(seconds, rate=8000):
    samples = bytes((i // 8 % 2) * 200 + 28 for i in range(int(seconds * rate)))
    return (b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 1, rate, rate, 1, 8) + b"data" +
            struct.pack("<I", len(samples)) + samples)


def answer_of(s):
    n = int(s.text(7, 20).split("問題")[-1])
    return str((n - 1) % 5 + 1)


class Game:
    """One whole game through a page: title, 15 answers (those of `wrong` answered
    wrongly), the bonus, the results, the name when it places, the ranking."""

    def __init__(self, page, name, wrong=(), on_key=None):
        self.page = page
        self.name = name
        self.wrong = set(wrong)
        self.screen = Screen()
        self.score = None
        self.placed = False
        self.ranking_rows = None
        self.on_key = on_key  # called with the time a key was sent, for measurements
        # What the player saw and did: each question as its screen showed it (the text and
        # choices 1 to 5), the key given and whether it was the right one, and the names
        # the server offered for the name prompt.
        self.questions = []
        self.given = []
        self.offers = []
        steps = [("title", title, self.press(" "))]
        for n in range(1, 16):
            steps.append((f"question {n}", question(n), self.answer(n)))
        steps += [("bonus", bonus, self.press(" ")),
                  ("results", results, self.read_results),
                  ("name or ranking", lambda s: name_prompt(s) or ranking(s), self.name_or_ranking),
                  ("ranking", ranking, self.read_ranking)]
        self.steps = steps

    def press(self, text):
        async def action(s):
            await self.key(text)
        return action

    async def key(self, text, kind=CHARACTERS):
        if self.on_key:
            self.on_key(time.perf_counter())
        await self.page.send(kind, text)

    def answer(self, n):
        async def action(s):
            right = answer_of(s)
            key = right if n not in self.wrong else ("1" if right != "1" else "2")
            self.questions.append((s.text(7, 20),) +
                                  tuple(s.text(r, 25) for r in (12, 14, 16, 18, 20)))
            self.given.append((int(key), key == right))
            await self.key(key)
        return action

    async def read_results(self, s):
        self.score = final_score(s)
        await self.key("k")

    async def name_or_ranking(self, s):
        if ranking(s):
            await self.read_ranking(s)
            return "done"
        self.placed = True
        await self.key(self.name, COMPOSED)
        await self.key("\r")

    async def read_ranking(self, s):
        self.ranking_rows = [s.text(r) for r in range(ROWS)]
        await self.key("k")
        return "done"

    async def play(self):
        step = 0
        last_action = None
        while step < len(self.steps):
            label, condition, action = self.steps[step]
            try:
                timeout = RESEND_AFTER if last_action else BOUND
                message = await asyncio.wait_for(self.page.socket.recv(), timeout)
            except asyncio.TimeoutError:
                if not last_action:
                    raise AssertionError(f"{self.name}: stuck before {label}")
                # The screen of the step before stayed: its key was not taken.
                await last_action(self.screen)
                continue
            if isinstance(message, str) or message[0] in (NOTICE, GAME_ENDED):
                raise AssertionError(f"{self.name}: the game ended before {label}")
            if message[0] == protocol.NAME_OFFER:
                self.offers.append(message[1:].decode())
            self.screen.apply(message)
            if condition(self.screen):
                last_action = action if label in ("title", "bonus", "results") else None
                if await action(self.screen) == "done":
                    break
                step += 1
        return self
