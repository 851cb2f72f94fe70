"""What an 80-column BBS terminal shows of an ANSI file, as zelto-html(1)
describes it: the model the pages are held to in the browsers.

Written from the manual page alone, in another way than the converter (a
tokenizer of regular expressions over the whole file, a screen of
dictionaries), so that the two agree only where both follow the manual.
"""
import re

COLUMNS = 80
MOST_ROWS = 10000
LARGEST = 9999

# The VGA's 16 colours by SGR number, then the bright ones that bold shows.
PALETTE = [
    (0, 0, 0), (170, 0, 0), (0, 170, 0), (170, 85, 0), (0, 0, 170), (170, 0, 170), (0, 170, 170), (170, 170, 170),
    (85, 85, 85), (255, 85, 85), (85, 255, 85), (255, 255, 85), (85, 85, 255), (255, 85, 255), (85, 255, 255),
    (255, 255, 255),
]

# The PC's glyphs of the control bytes 1-31 and of 127.
_CONTROL_GLYPHS = [
    0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A,
    0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192,
    0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
]


def glyph(byte):
    if byte == 0:
        return " "
    if byte < 32:
        return chr(_CONTROL_GLYPHS[byte - 1])
    if byte == 0x7F:
        return "\u2302"
    return bytes([byte]).decode("cp437")


def shown_part(data):
    """The bytes before the end marks, and the SAUCE title (or None)."""
    title = None
    if len(data) >= 128 and data[-128:-121] == b"SAUCE00":
        record = data[-128:]
        title = record[7:42].rstrip(b" \0")
        data = data[:-128]
        comments = record[104]
        block = 5 + 64 * comments
        if comments and len(data) >= block and data[-block:-block + 5] == b"COMNT":
            data = data[:-block]
    return data.rstrip(b"\x1a"), title


_TOKEN = re.compile(rb"\x1b\[([\x20-\x3f]*)([\x40-\x7e])|\x1b\[[\x20-\x3f]*|\x1b|[\x00-\xff]", re.S)


class Terminal:
    def __init__(self):
        self.cells = {}  # (row, column) -> (glyph, foreground, background, blink)
        self.row = self.column = 0
        self.pending = False
        self.deepest = 0  # the lowest row the cursor has been on
        self.saved = (0, 0)
        self.reset()

    def reset(self):
        self.fg, self.bg, self.bold, self.blink, self.reverse = 7, 0, False, False, False

    def look(self):
        fg = self.fg + 8 if self.bold else self.fg
        bg = self.bg
        if self.reverse:
            fg, bg = bg, fg
        return fg, bg, self.blink

    def go(self, row, column):
        self.row = min(max(row, 0), MOST_ROWS - 1)
        self.column = min(max(column, 0), COLUMNS - 1)
        self.pending = False
        self.deepest = max(self.deepest, self.row)

    def put(self, char, row=None, column=None):
        row = self.row if row is None else row
        column = self.column if column is None else column
        self.cells[(row, column)] = (char,) + self.look()

    def write(self, byte):
        if self.pending:
            self.go(self.row + 1, 0)
        self.put(glyph(byte))
        if self.column == COLUMNS - 1:
            self.pending = True
        else:
            self.column += 1

    def erase(self, row, columns):
        for column in columns:
            self.put(" ", row, column)

    def sequence(self, parameters, final):
        if not re.fullmatch(rb"[0-9;]*", parameters):
            return  # private markers, sub-parameters, intermediates: dropped whole
        numbers = [min(int(p), LARGEST) if p else 0 for p in parameters.split(b";")][:16]
        first = numbers[0]
        count = first or 1
        second = (numbers[1] if len(numbers) > 1 else 0) or 1
        r, c = self.row, self.column
        if final == b"A":
            self.go(r - count, c)
        elif final == b"B":
            self.go(r + count, c)
        elif final == b"C":
            self.go(r, c + count)
        elif final == b"D":
            self.go(r, c - count)
        elif final == b"E":
            self.go(r + count, 0)
        elif final == b"F":
            self.go(r - count, 0)
        elif final == b"G":
            self.go(r, count - 1)
        elif final in (b"H", b"f"):
            self.go(count - 1, second - 1)
        elif final == b"s":
            self.saved = (r, c)
        elif final == b"u":
            self.go(*self.saved)
        elif final == b"J":
            if first == 0:
                self.erase(r, range(c, COLUMNS))
                for row in range(r + 1, self.deepest + 1):
                    self.erase(row, range(COLUMNS))
            elif first == 1:
                for row in range(r):
                    self.erase(row, range(COLUMNS))
                self.erase(r, range(c + 1))
            elif first == 2:
                for row in range(self.deepest + 1):
                    self.erase(row, range(COLUMNS))
        elif final == b"K":
            if first in (0, 1, 2):
                self.erase(r, {0: range(c, COLUMNS), 1: range(c + 1), 2: range(COLUMNS)}[first])
        elif final == b"m":
            for n in numbers:
                if n == 0:
                    self.reset()
                elif n == 1:
                    self.bold = True
                elif n == 22:
                    self.bold = False
                elif n == 5:
                    self.blink = True
                elif n == 25:
                    self.blink = False
                elif n == 7:
                    self.reverse = True
                elif n == 27:
                    self.reverse = False
                elif 30 <= n <= 37:
                    self.fg = n - 30
                elif n == 39:
                    self.fg = 7
                elif 40 <= n <= 47:
                    self.bg = n - 40
                elif n == 49:
                    self.bg = 0

    def feed(self, data):
        for match in _TOKEN.finditer(data):
            token = match.group(0)
            if match.group(2) is not None:
                self.sequence(match.group(1), match.group(2))
            elif token.startswith(b"\x1b["):
                pass  # broken off by the byte after it, or by the file's end
            elif token == b"\x1b":
                self.write(0x1B)  # not followed by [: the PC's arrow
            else:
                byte = token[0]
                if byte in (0x00, 0x07):
                    pass
                elif byte == 0x08:
                    self.go(self.row, self.column - 1)
                elif byte == 0x09:
                    self.go(self.row, min(COLUMNS - 1, (self.column // 8 + 1) * 8))
                elif byte == 0x0A:
                    self.go(self.row + 1, self.column)
                elif byte == 0x0D:
                    self.go(self.row, 0)
                else:
                    self.write(byte)

    def rows(self):
        """Every row down to the last that holds a cell: lists of 80 cells,
        each (glyph, foreground (r, g, b), background (r, g, b), blink)."""
        if not self.cells:
            return []
        last = max(row for row, _ in self.cells)
        blank = (" ", 7, 0, False)
        out = []
        for row in range(last + 1):
            cells = []
            for column in range(COLUMNS):
                char, fg, bg, blink = self.cells.get((row, column), blank)
                cells.append((char, PALETTE[fg], PALETTE[bg], blink))
            out.append(cells)
        return out


def model(data):
    """The rows of the screen and the title of the file's page."""
    text, title = shown_part(data)
    terminal = Terminal()
    terminal.feed(text)
    return terminal.rows(), title
