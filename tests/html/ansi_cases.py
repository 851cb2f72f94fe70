"""The ANSI files of the browser tests, beside zelto's bulletins: every
colour pair with bold and blink, every byte 0x01-0xFE, and attributes with
cursor movement and erasing."""


def colour_pairs():
    """Every foreground on every background, plain, bold, blinking and both,
    then reversed: four cells each."""
    out = bytearray(b"\x1b[2J\x1b[H")
    for reverse in (False, True):
        for background in range(8):
            for bold in (0, 1):
                for foreground in range(8):
                    for blink in (0, 1):
                        sgr = "0;%s3%d;4%d%s%s" % ("1;" if bold else "", foreground, background,
                                                    ";5" if blink else "", ";7" if reverse else "")
                        out += ("\x1b[%smAb" % sgr).encode()
                # Two of the 32-cell groups on each line of 80: 64 cells, then the line's end.
                out += b"\x1b[0m\r\n" if bold else b"\x1b[0m  "
    out += b"\x1b[1;5;33;44mBold blink\x1b[22m plain blink\x1b[25;39m own\x1b[49m own\x1b[0m\r\n"
    return bytes(out)


def every_byte():
    """Bytes 0x01-0xFE in order, 32 to a line, each line started afresh."""
    out = bytearray()
    for start in range(0, 256, 32):
        out += b"\x1b[0m%02X: " % start
        for byte in range(max(start, 1), min(start + 32, 255)):
            out.append(byte)
        out += b"\x1b[0m\r\n"
    return bytes(out)


def moves_and_erasing():
    """A screen drawn out of order: positions, relative moves, saving and
    restoring, erasing in every way, the deferred wrap and sequences of
    other terminals dropped."""
    e = "\x1b["
    parts = [
        e + "2J" + e + "H",
        e + "1;37;44m" + "\xc9" + "\xcd" * 78 + "\xbb",  # a full row: the wrap waits
        e + "s",
        e + "3;1H" + e + "0;31mred" + e + "5C" + e + "32mgreen" + e + "2D" + e + "1mXY",
        e + "u" + e + "1;33;41m" + "wrapped after column 80",
        e + "10;70H" + e + "0;36;45mabcdefghijklmnopqrstuv",
        e + "4A" + e + "0;7;34mrev" + e + "3B" + e + "10D" + e + "5;32mblink",
        e + "12;1H" + e + "0;43m" + "0123456789" * 8,
        e + "12;40H" + e + "44m" + e + "K",
        e + "13;1H" + e + "0;35m" + "m" * 50 + e + "13;25H" + e + "42m" + e + "1K",
        e + "14;1H" + e + "0;36m" + "line to go" + e + "2K" + "kept",
        e + "16;1H" + e + "0;1;31mAbove " + e + "E" + "next line" + e + "2F" + "previous",
        e + "18;1H" + e + "0mtab\tstop\tend\bB\x07\x00" + e + "?25l" + e + "=7h" + e + "38;5;9mX" + e + "0m",
        e + "19;1H" + "lone \x1b escape, " + e + "31\x80broken, " + e + "99999C!",
        e + "20;1H" + e + "0;1;32m" + "tail" * 5 + e + "21;1H" + e + "0;41m" + "erased below" + e + "21;5H" + e + "J",
        e + "22;10H" + e + "0;1;5;7;36;41m" + "all at once" + e + "0m\r\n",
    ]
    return "".join(parts).encode("latin-1")


CASES = {
    "colour_pairs.ans": colour_pairs,
    "every_byte.ans": every_byte,
    "moves_and_erasing.ans": moves_and_erasing,
}
