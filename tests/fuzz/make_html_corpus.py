#!/usr/bin/python3
"""Makes tests/data/corpus/html, the seeds of the html fuzz target: the ANSI
files of zelto-html's browser tests, zelto's golden ANSI bulletin, and a
file with a SAUCE record and comments."""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "html"))
import ansi_cases  # noqa: E402

out = os.path.join(here, "..", "data", "corpus", "html")
os.makedirs(out, exist_ok=True)
for name, make in ansi_cases.CASES.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(make())
with open(os.path.join(here, "..", "data", "golden", "ansi.expected"), "rb") as f:
    golden = f.read()
with open(os.path.join(out, "golden_bulletin.ans"), "wb") as f:
    f.write(golden)
sauce = bytearray(b"SAUCE00Top 15 of the night")
sauce += b" " * (128 - len(sauce))
sauce[104] = 1
with open(os.path.join(out, "sauce_with_comments.ans"), "wb") as f:
    f.write(golden[:600] + b"\x1a" + b"COMNT" + b"made by the tests".ljust(64) + bytes(sauce))
