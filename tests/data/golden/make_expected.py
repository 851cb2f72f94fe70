#!/usr/bin/env python3
"""Writes plain.expected and ansi.expected for the users of users.tsv.

Run once by hand when the fixture changes; the output is checked in. It is
built on purpose without any of zelto's own code: the ranking is redone
here in a few lines, and the bulletins are put together from the literal
pieces of the table as the sysop's documentation draws them (box glyphs as
Unicode, encoded to code page 437 at the end). Only the two footer cell
texts are taken from the program, since they are its own choice.

    python3 make_expected.py            # in tests/data/golden
"""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
ESC = "\x1b"

# The program's own footer texts (src/bulletin/table.hpp).
FOOTER_CREDIT = " - nightly BBS rankings     "
FOOTER_RIGHT = " Ranked by uploads, calls and posts  "


def unescape(text):
    return re.sub(rb"\\x([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]), text.encode("latin-1"))


def read_users():
    users = []
    with open(os.path.join(HERE, "users.tsv"), encoding="latin-1") as table:
        for line in table:
            line = line.rstrip("\r\n")
            if not line or line.startswith("#"):
                continue
            name, uploads, calls, posts = line.split("\t")[:4]
            raw = unescape(name)
            users.append({"name": raw[: min(len(raw), 36)], "uploads": int(uploads),
                          "calls": int(calls), "posts": int(posts)})
    return users


def top_fifteen(users):
    count = min(len(users), 1024)
    points = {}
    for category in ("uploads", "calls", "posts"):
        values = [u[category] for u in users]
        assert len(set(values)) == len(values) and min(values) >= 0, "keep the fixture free of ties"
        for place, index in enumerate(sorted(range(len(users)), key=lambda i: -users[i][category])):
            points[index] = points.get(index, 0) + count - place
    totals = [points[i] for i in range(len(users))]
    assert len(set(totals)) == len(totals), "keep the totals free of ties"
    order = sorted(range(len(users)), key=lambda i: -totals[i])[:15]
    table = [dict(users[i], total=totals[i]) for i in order]
    while len(table) < 15:
        table.append({"name": b"", "uploads": 0, "calls": 0, "posts": 0, "total": 0})
    return table


def cp(text):
    return text.encode("cp437")


def number(value, width):
    return str(value).rjust(width).encode("ascii")


def fitted(name):
    name = name[:29] + b" " * (29 - min(len(name), 29))
    # Control bytes of a caller's name are shown as spaces.
    return bytes(0x20 if b < 0x20 or b == 0x7F else b for b in name)


TOP = "╔" + "═" * 6 + "╤" + "═" * 32 + "╤" + "═" * 10 + "╤" + "═" * 7 + "╤" + "═" * 7 + "╤" + "═" * 10 + "╗"
RULE = "╟" + "─" * 6 + "┼" + "─" * 32 + "┼" + "─" * 10 + "┼" + "─" * 7 + "┼" + "─" * 7 + "┼" + "─" * 10 + "╢"
CLOSING = "╟" + "─" * 6 + "┴" + "─" * 32 + "┼" + "─" * 10 + "┴" + "─" * 7 + "┴" + "─" * 7 + "┴" + "─" * 10 + "╢"
BOTTOM = "╚" + "═" * 39 + "╧" + "═" * 37 + "╝"
HEADING = "║ Rank │           Username             │  Uploads │ Calls │ Posts │ Q Points ║"
TITLE = "■■■ Top 15 All-Around Best Users ■■■"
CRLF = b"\r\n"

# The fixed lines, checked against the drawings they were written from.
assert TOP == "╔══════╤════════════════════════════════╤══════════╤═══════╤═══════╤══════════╗"
assert RULE == "╟──────┼────────────────────────────────┼──────────┼───────┼───────┼──────────╢"
assert CLOSING == "╟──────┴────────────────────────────────┼──────────┴───────┴───────┴──────────╢"
assert BOTTOM == "╚═══════════════════════════════════════╧═════════════════════════════════════╝"
assert all(len(line) == 79 for line in (TOP, RULE, CLOSING, BOTTOM, HEADING)) and len(TITLE) == 36


def plain(table):
    out = CRLF
    out += b" " * 21 + cp(TITLE) + CRLF
    out += cp(TOP) + CRLF + cp(HEADING) + CRLF + cp(RULE) + CRLF
    for rank, entry in enumerate(table, 1):
        out += (cp("║  ") + number(rank, 2) + cp("  │  ") + fitted(entry["name"]) + cp(" │ ")
                + number(entry["uploads"], 7) + cp("k │ ") + number(entry["calls"], 5) + cp(" │ ")
                + number(entry["posts"], 5) + cp(" │ ") + number(entry["total"], 6) + cp("   ║") + CRLF)
    out += cp(CLOSING) + CRLF
    out += cp("║") + cp(" ZELTO v1.0") + cp(FOOTER_CREDIT) + cp("│") + cp(FOOTER_RIGHT) + cp("║") + CRLF
    out += cp(BOTTOM) + CRLF
    return out


def ansi(table):
    e = ESC
    out = cp(e + "[2J") + b" " * 21
    out += cp(e + "[m" + e + "[31m■" + e + "[1;31m■" + e + "[33m■ " + e + "[37mTop 15 All-Around Best Users "
              + e + "[33m■" + e + "[31m■" + e + "[m" + e + "[31m■") + CRLF
    out += cp(e + "[1;37m") + cp(TOP) + CRLF
    out += cp("║ " + e + "[m" + e + "[33mRank " + e + "[1;37m│           " + e + "[m" + e + "[32mUsername")
    out += cp("             " + e + "[1;37m│  " + e + "[m" + e + "[36mUploads " + e + "[1;37m│ " + e + "[m"
              + e + "[35mCalls " + e + "[1;37m│ " + e + "[m" + e + "[34mPosts " + e + "[1;37m│")
    out += cp(" " + e + "[m" + e + "[31mQ Points " + e + "[1;37m║") + CRLF
    out += cp(RULE) + CRLF
    for rank, entry in enumerate(table, 1):
        out += (cp("║  " + e + "[33m") + number(rank, 2) + cp("  " + e + "[37m│  " + e + "[32m")
                + fitted(entry["name"]) + cp(" " + e + "[37m│ " + e + "[36m") + number(entry["uploads"], 7)
                + cp(e + "[m" + e + "[37mk " + e + "[1;37m│ " + e + "[35m") + number(entry["calls"], 5)
                + cp(" " + e + "[37m│ " + e + "[34m") + number(entry["posts"], 5)
                + cp(" " + e + "[37m│ " + e + "[31m") + number(entry["total"], 6) + cp("   " + e + "[37m║") + CRLF)
    out += cp(CLOSING) + CRLF
    out += cp("║ " + e + "[36mZELTO " + e + "[34mv1.0") + cp(FOOTER_CREDIT) + cp(e + "[37m│")
    out += cp(FOOTER_RIGHT) + cp(e + "[0m" + e + "[1;37m║") + CRLF
    out += cp(BOTTOM) + cp(e + "[m") + CRLF
    return out


def main():
    table = top_fifteen(read_users())
    plain_bytes, ansi_bytes = plain(table), ansi(table)
    assert len(plain_bytes) == 1762, len(plain_bytes)
    footer = ansi_bytes.split(CRLF)[20] + CRLF
    assert len(ansi_bytes) - len(footer) == 2876, len(ansi_bytes)
    with open(os.path.join(HERE, "plain.expected"), "wb") as f:
        f.write(plain_bytes)
    with open(os.path.join(HERE, "ansi.expected"), "wb") as f:
        f.write(ansi_bytes)


if __name__ == "__main__":
    main()
