"""The teacher's sets through the server: a table uploaded is checked by the set tool in a
child process, every fault told at once by row and column, and imported as the room's set
only when it has none; only the teacher's own page with the token may do either."""

import http.client
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import unittest
import urllib.parse

from classroom_support import BOUND, Server

SERVER = os.environ["CLASSROOM_SERVER"]
FAKE = os.environ["CLASSROOM_FAKE_GAME"]
TOKEN = "s3cret"
CHOICES = ",1. あ,2. い,3. う,4. え,5. お,"


def row(question, answer):
    return question + CHOICES + answer + "\r\n"


MENDED = ("問題,選択肢1,選択肢2,選択肢3,選択肢4,選択肢5,正解\r\n" + row("日本の首都は？", "2") +
          row("一足す一は？", "3") + row("富士山の高さは？", "1")).encode()
# Three faults: an answer of 6 (row 2, column 7), a short row (row 3), a stray quote (row 4,
# column 1).
THREE_FAULTS = (row("問1", "1") + row("問2", "6") + "問3,1. あ\r\n" + row('問"4"', "1")).encode()


def post(server, route, body, query=None, token=TOKEN, origin=True, language="ja"):
    query = dict(query or {})
    if token:
        query["token"] = token
    path = f"/teacher/set/{route}?" + urllib.parse.urlencode(query)
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=BOUND)
    headers = {"Content-Type": "text/csv", "Accept-Language": language}
    if origin:
        headers["Origin"] = server.base
    connection.request("POST", path, body=body, headers=headers)
    response = connection.getresponse()
    data = response.read()
    connection.close()
    return response.status, data


def get(server, route, query=None, token=TOKEN):
    query = dict(query or {})
    if token:
        query["token"] = token
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=BOUND)
    connection.request("GET", f"/teacher/set/{route}?" + urllib.parse.urlencode(query))
    response = connection.getresponse()
    data = response.read()
    connection.close()
    return response.status, data


def files_of(folder):
    return sorted(name for name in os.listdir(folder) if not name.startswith(".pekemaru-set-"))


class Sets(unittest.TestCase):
    def test_three_faults_are_told_at_once_and_nothing_is_written(self):
        with Server(SERVER, FAKE, ["--teacher-token", TOKEN]) as server:
            before = files_of(server.folder)
            status, data = post(server, "check", THREE_FAULTS, {"file": "quiz.csv"})
            self.assertEqual(status, 200, data)
            answer = json.loads(data)
            self.assertFalse(answer["written"])
            errors = [(f["code"], f.get("row"), f.get("column"))
                      for f in answer["findings"] if f["severity"] == "error"]
            self.assertEqual(errors, [("bad-answer", 2, 7), ("column-count", 3, None),
                                      ("stray-quote", 4, 1)])
            self.assertIn("正解", answer["findings"][0]["text"])
            self.assertEqual(files_of(server.folder), before)
            # The same upload named for import writes nothing either.
            status, data = post(server, "import", THREE_FAULTS, {"file": "quiz.csv",
                                                                 "name": "理科"})
            self.assertFalse(json.loads(data)["written"])
            self.assertEqual(files_of(server.folder), before)

    def test_the_mended_table_becomes_the_rooms_set_and_is_replaced_only_when_asked(self):
        with Server(SERVER, FAKE, ["--teacher-token", TOKEN]) as server:
            status, data = post(server, "check", MENDED, {"file": "quiz.csv"})
            self.assertEqual((status, json.loads(data)["findings"]), (200, []), data)
            self.assertEqual(json.loads(data)["preview"][1],
                             {"row": 3, "question": "一足す一は？",
                              "choices": ["1. あ", "2. い", "3. う", "4. え", "5. お"],
                              "answer": 3})
            status, data = post(server, "import", MENDED, {"file": "quiz.csv", "name": "理科"})
            self.assertTrue(json.loads(data)["written"], data)
            name = "理科".encode("cp932")
            with open(os.path.join(server.folder, "FILENAME.DAT"), "rb") as f:
                self.assertEqual(f.read(), name + b"\r\n\x1a")
            with open(os.path.join(server.folder, os.fsdecode(name + b".Q")), "rb") as f:
                self.assertEqual(f.read().decode("cp932").splitlines()[0], "日本の首都は？")
            # Never replaced without asking.
            other = row("別の問題", "4").encode()
            status, data = post(server, "import", other, {"file": "quiz.csv", "name": "理科"},
                                language="en-US,en;q=0.8")
            answer = json.loads(data)
            self.assertFalse(answer["written"])
            self.assertEqual([f["code"] for f in answer["findings"]], ["set-exists"])
            self.assertIn("a set of this name is in", answer["findings"][0]["text"])
            status, data = post(server, "import", other,
                                {"file": "quiz.csv", "name": "理科", "replace": "1"})
            self.assertTrue(json.loads(data)["written"], data)

    def test_the_sets_are_listed_and_one_downloads_as_the_csv_it_imports_from(self):
        with Server(SERVER, FAKE, ["--teacher-token", TOKEN]) as server:
            self.assertTrue(json.loads(post(server, "import", MENDED,
                                            {"file": "q.csv", "name": "理科"})[1])["written"])
            status, first = get(server, "download", {"name": "理科"})
            self.assertEqual(status, 200)
            self.assertTrue(first.startswith(b"\xef\xbb\xbf"), first[:20])
            # The downloaded table imported again gives the same table back, byte for byte.
            self.assertTrue(json.loads(post(server, "import", first,
                                            {"file": "rika.csv", "name": "二"})[1])["written"])
            self.assertEqual(get(server, "download", {"name": "二"}), (200, first))
            status, data = get(server, "list")
            sets = {s["set"]: (s["questions"], s["loads"], s["current"])
                    for s in json.loads(data)["sets"]}
            self.assertEqual(sets["理科"], (3, True, False))
            self.assertEqual(sets["二"], (3, True, True))
            self.assertEqual(get(server, "download", {"name": "無い"})[0], 404)
            self.assertEqual(get(server, "download", {"name": "理科"}, token=None)[0], 403)

    def test_only_the_teachers_page_with_the_token_changes_the_folder(self):
        for args, token, origin in [([], None, True), (["--teacher-token", TOKEN], None, True),
                                    (["--teacher-token", TOKEN], "wrong", True),
                                    (["--teacher-token", TOKEN], TOKEN, False)]:
            with self.subTest(args=args, token=token, origin=origin):
                with Server(SERVER, FAKE, args) as server:
                    before = files_of(server.folder)
                    status, _ = post(server, "import", MENDED, {"file": "q.csv", "name": "X"},
                                     token=token, origin=origin)
                    self.assertEqual(status, 403)
                    self.assertEqual(files_of(server.folder), before)
                    # Nor is a large body taken in without the token: refused on its header.
                    query = f"token={token}&" if token else ""
                    with socket.create_connection(("127.0.0.1", server.port),
                                                  timeout=BOUND) as raw:
                        raw.sendall((f"POST /teacher/set/check?{query}file=q.csv HTTP/1.1\r\n"
                                    f"Host: 127.0.0.1\r\n"
                                    + (f"Origin: {server.base}\r\n" if origin else "")
                                    + "Content-Length: 1000000\r\n\r\n").encode())
                        self.assertRegex(raw.recv(4096), rb"^HTTP/1.1 4\d\d ")

    def test_what_is_no_table_or_no_name_is_refused_with_its_reason(self):
        with Server(SERVER, FAKE, ["--teacher-token", TOKEN]) as server:
            before = files_of(server.folder)
            status, data = post(server, "check", b"PK\x03\x04" + bytes(100), {"file": "q.xlsx"})
            self.assertEqual(status, 415)
            self.assertIn("CSV UTF-8", json.loads(data)["refused"])
            # 4 MiB and one byte: refused on its length, before the body is read.
            with socket.create_connection(("127.0.0.1", server.port), timeout=BOUND) as raw:
                raw.sendall(f"POST /teacher/set/check?token={TOKEN}&file=q.csv HTTP/1.1\r\n"
                            f"Host: 127.0.0.1\r\nOrigin: {server.base}\r\n"
                            f"Content-Length: {4 * 1024 * 1024 + 1}\r\n\r\n".encode())
                self.assertTrue(raw.recv(4096).startswith(b"HTTP/1.1 413 "))
            for name in ["../X", "sub/X", ".hidden", "a*b", "a?b", ""]:
                with self.subTest(name=name):
                    status, _ = post(server, "import", MENDED, {"file": "q.csv", "name": name})
                    self.assertEqual(status, 400)
            self.assertEqual(files_of(server.folder), before)
            # Every other request keeps its small limit.
            connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=BOUND)
            connection.request("GET", "/", body=b"x" * 5000)
            self.assertEqual(connection.getresponse().status, 400)
            connection.close()


class ServerKilled(unittest.TestCase):
    def test_a_server_killed_during_an_import_leaves_the_old_set_or_the_new(self):
        def table(tag):
            return "".join(row(f"{tag}{i}", str(1 + i % 5)) for i in range(1, 101)).encode()

        def folder_state(folder):
            state = {}
            for name in os.listdir(folder):
                if name.startswith(os.fsdecode("理科".encode("cp932"))) or name == "FILENAME.DAT":
                    with open(os.path.join(folder, name), "rb") as f:
                        state[name] = f.read()
            return state

        folder = tempfile.mkdtemp(prefix="classroom-killed-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        tool = os.path.join(os.path.dirname(SERVER), "pekemaru-set")
        states = {}
        for tag in ["新", "旧"]:
            with Server(SERVER, FAKE, ["--teacher-token", TOKEN], folder=folder) as server:
                status, data = post(server, "import", table(tag),
                                    {"file": "q.csv", "name": "理科", "replace": "1"})
                self.assertTrue(json.loads(data)["written"], data)
            states[tag] = folder_state(folder)
        seen = set()
        # From before the request is read to well after the import's end.
        for delay in [i * 0.02 for i in range(25)]:
            with self.subTest(delay=delay):
                server = Server(SERVER, FAKE, ["--teacher-token", TOKEN], folder=folder)
                before = folder_state(folder)
                tag = "旧" if before == states["新"] else "新"
                connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=BOUND)
                connection.request("POST", "/teacher/set/import?" + urllib.parse.urlencode(
                    {"token": TOKEN, "file": "q.csv", "name": "理科", "replace": "1"}),
                    body=table(tag), headers={"Origin": server.base})
                time.sleep(delay)
                server.process.kill()
                server.process.wait()
                server.stop()
                connection.close()
                # The set tool, if it was started, ends on its own; whoever comes next
                # finishes what it left.
                deadline = time.monotonic() + BOUND
                while any(n.startswith(".pekemaru-set-") for n in os.listdir(folder)) and \
                        time.monotonic() < deadline:
                    subprocess.run([tool, "-C", folder, "check", "理科"],
                                   stdout=subprocess.DEVNULL, check=False)
                    time.sleep(0.05)
                state = folder_state(folder)
                self.assertIn(state, [states["新"], states["旧"]])
                seen.add("replaced" if state != before else "kept")
        self.assertEqual(seen, {"replaced", "kept"}, "no kill fell before or after the import")


if __name__ == "__main__":
    unittest.main()
