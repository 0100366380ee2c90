"""The web protocol has one table (src/platform/web/protocol.json): the build writes the
numbers for the game, the server, the page and the tests from it. This test holds the
two things the build does not write to it: the tables of docs/web-protocol.md, and the
absence of hand-kept copies of the numbers in the page's scripts and the tests."""

import json
import os
import re
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TABLE = os.path.join(ROOT, "src", "platform", "web", "protocol.json")
PAGE = os.path.join(ROOT, "docs", "web-protocol.md")
# A message named with a number of its own, as a hand-kept copy would: `Cells: 0x03`,
# `CELLS = 0x03`.
COPY = re.compile(r"\b(\w+)\s*[:=]\s*(0x[0-9A-Fa-f]{2})\b")


def rows_under(text, heading):
    """The rows of the first table after the heading, as (type, name, contents)."""
    start = text.find("\n" + heading + "\n")
    if start < 0:
        return None
    rows = []
    in_table = False
    for line in text[start + len(heading) + 2:].split("\n"):
        if line.startswith("#"):
            break
        if line.startswith("|"):
            in_table = True
            cells = [c.strip() for c in line.strip().strip("|").split(" | ")]
            if cells[0] not in ("type", "---|---|---", "---"):
                rows.append(tuple(cells))
        elif in_table:
            break
    return [r for r in rows if not set(r[0]) <= set("-|")]


class ProtocolTable(unittest.TestCase):
    def setUp(self):
        with open(TABLE, encoding="utf-8") as f:
            self.table = json.load(f)

    def test_the_documentation_shows_the_tables_rows(self):
        with open(PAGE, encoding="utf-8") as f:
            page = f.read()
        for group in self.table["groups"]:
            with self.subTest(group=group["title"]):
                expected = [(m["type"], m["name"], m["contents"]) for m in group["messages"]]
                shown = rows_under(page, "## " + group["title"])
                self.assertIsNotNone(shown, "docs/web-protocol.md has no section " + group["title"])
                self.assertEqual(shown, expected, "\nthe section should read:\n" + "\n".join(
                    "| %s | %s | %s |" % row for row in expected))

    def test_every_type_is_inside_its_groups_range_and_used_once(self):
        seen = {}
        for group in self.table["groups"]:
            first, last = int(group["first"], 16), int(group["last"], 16)
            for message in group["messages"]:
                number = int(message["type"], 16)
                with self.subTest(message=message["name"]):
                    self.assertTrue(first <= number <= last)
                    self.assertNotIn(number, seen)
                    seen[number] = message["name"]

    def test_no_reader_keeps_its_own_copy_of_the_numbers(self):
        names = {m["name"].lower().replace("_", "") for g in self.table["groups"]
                 for m in g["messages"]}
        folders = [os.path.join(ROOT, "src", "classroom", "page"),
                   os.path.join(ROOT, "bench", "classroom"),
                   os.path.join(ROOT, "src", "classroom", "teacher"),
                   os.path.join(ROOT, "tests", "classroom")]
        for folder in folders:
            for name in sorted(os.listdir(folder)):
                if name == os.path.basename(__file__) or name == "CMakeLists.txt":
                    continue
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    for number, line in enumerate(f, 1):
                        for found in COPY.finditer(line):
                            with self.subTest(file=name, line=number):
                                self.assertNotIn(found.group(1).lower().replace("_", ""), names,
                                                 "a copy of a protocol number: " + line.strip())


if __name__ == "__main__":
    unittest.main(argv=sys.argv)
