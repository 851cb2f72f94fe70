#!/usr/bin/env python3
"""Writes the seed corpus of the user-file fuzz target, tests/data/corpus/userfile,
in the target's own input format (tests/fuzz/userfile_case.hpp): a header of
the configuration and the run's ending, then users of 13 bytes each.

Run by hand when the format changes; the files are checked in.

    python3 tests/fuzz/make_userfile_corpus.py
"""
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "corpus", "userfile")

# Destinations (bits 0-2 ANSI, 3-5 plain) and endings, as the target numbers them.
OWN, STDOUT, SHARED, SUBFOLDER, LONG, NUL, HIGH, SPACE = range(8)
COMPLETE, CUT, NO_USERS, NO_PLAIN, NO_ANSI, PROTECTED = 0, 3, 4, 5, 6, 7


def header(ansi=OWN, plain=OWN, cr_only=False, board=False, ending=COMPLETE, detail=0):
    config = ansi | plain << 3 | (0x40 if cr_only else 0) | (0x80 if board else 0)
    return bytes([config, ending | detail << 3])


def user(name=b"User", uploads=0, calls=0, posts=0, copies=1, apart=False, length=None):
    """One user, `copies` times; `apart` tells the copies apart by name.
    The name is made of three bytes (userfile_case.hpp)."""
    extra = copies - 1
    repeat = extra if extra < 64 else 0x40 | (extra // 16)
    assert (repeat & 0x3F) * (16 if repeat & 0x40 else 1) == extra, "copies: 1 to 64, or 1 + 16 k"
    if apart:
        repeat |= 0x80
    three = (name + b"   ")[:3]
    return struct.pack("<BB3siHH", repeat, len(name) * 3 if length is None else length, three, uploads, calls, posts)


def board(count, seed):
    """A board of `count` users with values that vary, from a small generator."""
    state = seed
    users = b""
    for i in range(count):
        state = (state * 1103515245 + 12345) % 2**31
        users += user(bytes([65 + i % 26, 97 + i // 26 % 26, 48 + state % 10]), state % 5000, state % 300,
                      (state >> 8) % 200)
    return users


CORPUS = {
    "no-users": header(),
    "one-user": header() + user(b"Sysop", 10, 5, 3),
    "board-40": header() + board(40, 7),
    # Equal values among users of different names: the order of ties decides
    # the points.
    "ties-20": header() + b"".join(user(bytes([65 + i, 66, 67]), i % 3 * 10, 7, i % 2) for i in range(20)),
    "ties-calls-apart": header() + user(b"Tie", 100, 42, 3, copies=17, apart=True) + board(5, 3),
    # Past the 1024 users the ranking takes, with ties across the cut.
    "past-the-cut": header() + user(b"Old", 5, 9, 9, copies=1009, apart=True) + board(20, 11),
    "past-the-cut-ties": header() + user(b"Cut", 0, 1, 1, copies=1009, apart=True)
    + user(b"Odd", 1, 1, 1, copies=17, apart=True),
    "same-user-again": header() + user(b"Twin", 50, 50, 50, copies=40) + board(3, 5),
    # Numbers wider than their fields, names at and past their lengths.
    "limits": header() + user(b"Wide", 2147483647, 65535, 65535) + user(b"Low", -2147483648, 0, 0)
    + user(b"Neg", -1000000, 1, 1) + user(b"Big", 10000000, 2, 2) + user(b"Ful", 0, 3, 3, length=36)
    + user(b"Far", 0, 4, 4, length=255) + user(b"Fit", 0, 5, 5, length=29) + user(b"", 0, 6, 6, length=0),
    "odd-names": header() + user(b"\x01\x7f\x1b", 3, 3, 3, length=12) + user(b"\x8e\x99\xe1", 4, 4, 4)
    + user(b"bob", 5, 5, 5) + user(b"BOB", 5, 5, 5) + user(b"bob", 5, 5, 5, length=10),
    # Where the bulletins go.
    "both-to-stdout": header(STDOUT, STDOUT) + board(16, 1),
    "ansi-to-stdout": header(STDOUT, OWN) + board(3, 2),
    "plain-to-stdout-cr": header(OWN, STDOUT, cr_only=True) + board(3, 4),
    "shared-file": header(SHARED, SHARED) + board(15, 6),
    "subfolder-and-long": header(SUBFOLDER, LONG, board=True) + board(8, 8),
    "nul-high-space": header(NUL, HIGH) + board(4, 9),
    "space-and-shared": header(SPACE, SHARED, cr_only=True) + board(2, 10),
    # Runs that cannot end well.
    "cut-user-file": header(ending=CUT, detail=5) + board(10, 12),
    "cut-to-one-byte": header(ending=CUT, detail=0) + user(b"One"),
    "below-two-records": header(ending=CUT, detail=16 | 9) + board(4, 20),
    "empty-user-file": header(ending=CUT, detail=16) + board(1, 21),
    "no-user-file": header(ending=NO_USERS) + board(2, 13),
    "no-user-folder": header(ending=NO_USERS, detail=1) + board(2, 13),
    "no-plain-folder": header(ending=NO_PLAIN) + user(b"Tie", 1, 1, 1, copies=20, apart=True),
    "plain-is-a-folder": header(STDOUT, ending=NO_PLAIN, detail=1) + board(30, 14),
    "no-ansi-folder": header(plain=STDOUT, ending=NO_ANSI) + board(17, 15),
    "ansi-is-a-folder": header(ending=NO_ANSI, detail=1) + user(b"Cut", 0, 1, 1, copies=1009, apart=True)
    + user(b"Cux", 0, 1, 1, copies=16, apart=True),
    "ansi-is-the-user-file": header(ending=PROTECTED, detail=0, board=True) + board(5, 16),
    "plain-is-the-user-file": header(ending=PROTECTED, detail=1) + board(5, 17),
    "ansi-is-zelto-cfg": header(ending=PROTECTED, detail=2) + board(5, 18),
    "plain-is-zelto-cfg": header(ending=PROTECTED, detail=3) + board(5, 19),
}


def main():
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT)
    for name, data in CORPUS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
