#!/usr/bin/python3
"""zelto-html's pages against the terminal model without a browser: many
files of random bytes and sequences, each made into a page by zelto-html
(standard input to standard output), the page's <pre> read back by an HTML
parser (its text, and the colours and blink of each span's classes), and
every cell compared with terminal_model.py. Seeded, so that a failure
repeats; the failing file is kept for the report.

    page_model_test.py ZELTO_HTML [FILES] [SEED]
"""
import html.parser
import os
import random
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import terminal_model  # noqa: E402

CLASS = re.compile(r"^(f(\d+)|b(\d+)|k)$")


class Page(html.parser.HTMLParser):
    """The cells of the page's <pre>, each (char, foreground, background, blink)."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.inside = False
        self.style = (7, 0, False)
        self.rows = [[]]
        self.title = None
        self.in_title = False

    def handle_starttag(self, tag, attributes):
        if tag == "pre":
            self.inside = True
        elif tag == "title":
            self.in_title = True
            self.title = ""
        elif tag == "span" and self.inside:
            fg, bg, blink = 7, 0, False
            for name in dict(attributes).get("class", "").split():
                match = CLASS.match(name)
                if not match:
                    raise ValueError("a class of no colour: " + name)
                if match.group(2):
                    fg = int(match.group(2))
                elif match.group(3):
                    bg = int(match.group(3))
                else:
                    blink = True
            self.style = (fg, bg, blink)

    def handle_endtag(self, tag):
        if tag == "pre":
            self.inside = False
        elif tag == "span":
            self.style = (7, 0, False)
        elif tag == "title":
            self.in_title = False

    def handle_data(self, data):
        if self.in_title:
            self.title += data
        if not self.inside:
            return
        for char in data:
            if char == "\n":
                self.rows.append([])
            else:
                fg, bg, blink = self.style
                self.rows[-1].append((char, terminal_model.PALETTE[fg], terminal_model.PALETTE[bg], blink))


PIECES = [
    b"\r", b"\n", b"\r\n", b"\b", b"\t", b"\x07", b"\x00", b"\x1b", b"\x1a", b"\x7f", b"\x0c",
    b"\x1b[", b"\x1b[?25l", b"\x1b[=7h", b"\x1b[2 q", b"\x1b[1:2m", b"\x1b[s", b"\x1b[u", b"\x1b7", b"\x1b[99999C",
]
FINALS = b"ABCDEFGHJKfmsuZd@`"


def random_file(rng):
    out = bytearray()
    for _ in range(rng.randrange(1, 120)):
        kind = rng.random()
        if kind < 0.35:
            out += bytes(rng.randrange(32, 256) for _ in range(rng.randrange(1, 90)))
        elif kind < 0.55:
            out += rng.choice(PIECES)
        elif kind < 0.9:
            count = rng.randrange(0, 5)
            numbers = [str(rng.choice([0, 1, 2, 5, 7, 22, 25, 27, 39, 49, 3, 4, 9, 10, 80, 81, 200]
                                      + list(range(30, 38)) + list(range(40, 48))))
                       if rng.random() < 0.9 else "" for _ in range(count)]
            out += b"\x1b[" + ";".join(numbers).encode() + bytes([rng.choice(FINALS)])
        else:
            out.append(rng.randrange(0, 256))
    if rng.random() < 0.2:
        out += b"\x1a" * rng.randrange(1, 3)
    if rng.random() < 0.15:
        record = bytearray(b"SAUCE00" + b"Title %d" % rng.randrange(100))
        record += b" " * (128 - len(record))
        comments = rng.randrange(0, 3)
        record[104] = comments
        if comments and rng.random() < 0.8:
            out += b"COMNT" + b"c" * (64 * comments)
        out += bytes(record)
    return bytes(out)


def main():
    program = sys.argv[1]
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 400
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 437
    rng = random.Random(seed)
    for number in range(files):
        data = random_file(rng)
        made = subprocess.run([program, "-", "-"], input=data, capture_output=True, check=False)
        problem = None
        if made.returncode != 0:
            problem = "zelto-html ended with %d: %r" % (made.returncode, made.stderr)
        else:
            page = Page()
            page.feed(made.stdout.decode("utf-8"))
            rows, title = terminal_model.model(data)
            got = page.rows if page.rows != [[]] else []
            if any(len(row) != 80 for row in got):
                problem = "a row of the page is not 80 cells"
            elif got != rows:
                for r, (want, have) in enumerate(zip(rows, got)):
                    if want != have:
                        column = next(c for c in range(80) if want[c] != have[c])
                        problem = "row %d, column %d: the page has %r, the terminal %r" % (
                            r + 1, column + 1, have[column], want[column])
                        break
                else:
                    problem = "%d rows on the page, the terminal shows %d" % (len(got), len(rows))
            elif title and page.title != title.decode("cp437"):
                problem = "the title %r, not the SAUCE title %r" % (page.title, title)
        if problem:
            kept = os.path.join(os.environ.get("TMPDIR", "/tmp"), "zelto-html-model-%d-%d.ans" % (seed, number))
            with open(kept, "wb") as out:
                out.write(data)
            print("FAIL: file %d of seed %d (kept as %s): %s" % (number, seed, kept, problem))
            sys.exit(1)
    print("%d random files: every page as the terminal shows it" % files)


if __name__ == "__main__":
    main()
