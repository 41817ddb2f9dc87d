"""A small model of an ANSI (xterm-like) terminal screen for the terminal tests.

It runs what a program writes to its terminal: text in UTF-8, CR, LF, BS, TAB,
cursor moves, erasing, colours (the 16 of the palette and 24-bit ones), scroll
margins, reverse index, line wrap, the cursor's visibility, and the
cursor-position request (ESC [ 6 n), whose answer it hands back to be typed
into the terminal. Lines scrolled off the top go into a scrollback list, as a
terminal keeps them. Sequences it does not know are read and dropped.

A cell's colours are None (the terminal's own colour), a palette number 0..15
in ANSI order (1 red, 2 green, 4 blue; 8..15 the bright ones), or an
(r, g, b) tuple.
"""

import codecs


class Cell:
    __slots__ = ("char", "fg", "bg")

    def __init__(self, char=" ", fg=None, bg=None):
        self.char = char
        self.fg = fg
        self.bg = bg

    def copy(self):
        return Cell(self.char, self.fg, self.bg)

    def __repr__(self):
        return "Cell(%r, %r, %r)" % (self.char, self.fg, self.bg)


class Screen:
    def __init__(self, rows, columns):
        self.rows = rows
        self.columns = columns
        self.grid = [self._blank_row() for _ in range(rows)]
        self.scrollback = []  # rows (lists of cells) that left the top
        self.row = 0
        self.column = 0
        self.fg = self.bg = None
        self.top = 0
        self.bottom = rows - 1
        self.autowrap = True
        self.wrap_pending = False
        self.cursor_visible = True
        self.saved = (0, 0)
        self.escapes = 0  # escape sequences seen
        self._decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self._state = "text"
        self._params = ""
        self.replies = []  # answers the terminal types back (cursor position reports)

    # ---- reading back ---------------------------------------------------------------
    def line(self, r):
        """The text of screen row r (0-based), trailing blanks dropped."""
        return "".join(c.char for c in self.grid[r]).rstrip()

    def lines(self):
        return [self.line(r) for r in range(self.rows)]

    def text(self):
        return "\n".join(self.lines())

    def history(self):
        """Scrollback and screen, oldest first, as lines without trailing blanks."""
        old = ["".join(c.char for c in row).rstrip() for row in self.scrollback]
        return old + self.lines()

    def cell(self, r, c):
        return self.grid[r][c]

    def resize(self, rows, columns):
        """The window changes size: content stays at the top left, the cursor inside."""
        new = [self._blank_row(columns) for _ in range(rows)]
        for r in range(min(rows, self.rows)):
            for c in range(min(columns, self.columns)):
                new[r][c] = self.grid[r][c]
        self.rows, self.columns, self.grid = rows, columns, new
        self.top, self.bottom = 0, rows - 1
        self.row = min(self.row, rows - 1)
        self.column = min(self.column, columns - 1)
        self.wrap_pending = False

    # ---- writing --------------------------------------------------------------------
    def feed(self, data):
        for ch in self._decoder.decode(data):
            self._step(ch)

    def _blank_row(self, columns=None):
        return [Cell(" ", None, getattr(self, "bg", None)) for _ in range(columns or self.columns)]

    def _blank(self):
        return Cell(" ", None, self.bg)

    def _step(self, ch):
        o = ord(ch)
        if self._state == "escape":
            self._escape(ch)
            return
        if self._state == "csi":
            if 0x20 <= o <= 0x3F:
                self._params += ch
                return
            self._state = "text"
            self._csi(ch)
            return
        if self._state == "charset":  # the byte that names the character set
            self._state = "text"
            return
        if self._state == "string":  # OSC and the like: up to BEL or ESC \
            if o == 7 or o == 0x9C:
                self._state = "text"
            elif o == 0x1B:
                self._state = "escape"
            return
        if o == 0x1B:
            self._state = "escape"
            self.escapes += 1
        elif ch == "\r":
            self.column = 0
            self.wrap_pending = False
        elif ch == "\n" or o in (0x0B, 0x0C):
            self._line_feed()
        elif ch == "\b":
            if self.column > 0:
                self.column -= 1
            self.wrap_pending = False
        elif ch == "\t":
            self.column = min(self.columns - 1, (self.column // 8 + 1) * 8)
        elif o >= 0x20 and o != 0x7F:
            self._print(ch)

    def _escape(self, ch):
        self._state = "text"
        if ch == "[":
            self._state = "csi"
            self._params = ""
        elif ch == "]" or ch == "P" or ch == "_" or ch == "^":
            self._state = "string"
        elif ch == "M":
            if self.row == self.top:
                self._scroll_down()
            elif self.row > 0:
                self.row -= 1
        elif ch == "D":
            self._line_feed()
        elif ch == "E":
            self.column = 0
            self._line_feed()
        elif ch == "7":
            self.saved = (self.row, self.column)
        elif ch == "8":
            self.row, self.column = self.saved
        elif ch == "c":
            self.__init__(self.rows, self.columns)
        elif ch in "()#%":
            self._state = "charset"  # one more byte follows
        # anything else: a two-byte sequence that changes nothing shown

    def _numbers(self):
        body = self._params.lstrip("?>=! ")
        out = []
        for part in body.split(";"):
            digits = "".join(c for c in part if c.isdigit())
            out.append(int(digits) if digits else None)
        return out

    def _csi(self, final):
        n = self._numbers()

        def arg(i, default):
            return n[i] if i < len(n) and n[i] is not None else default

        private = self._params.startswith("?")
        self.wrap_pending = False
        if final in "Hf":
            self.row = min(max(arg(0, 1), 1), self.rows) - 1
            self.column = min(max(arg(1, 1), 1), self.columns) - 1
        elif final == "A":
            self.row = max(self.row - arg(0, 1), 0)
        elif final == "B":
            self.row = min(self.row + arg(0, 1), self.rows - 1)
        elif final == "C":
            self.column = min(self.column + arg(0, 1), self.columns - 1)
        elif final == "D":
            self.column = max(self.column - arg(0, 1), 0)
        elif final == "G":
            self.column = min(max(arg(0, 1), 1), self.columns) - 1
        elif final == "d":
            self.row = min(max(arg(0, 1), 1), self.rows) - 1
        elif final == "J":
            mode = arg(0, 0)
            if mode == 2 or mode == 3:
                self.grid = [[self._blank() for _ in range(self.columns)] for _ in range(self.rows)]
            elif mode == 0:
                self._erase_line(self.column, self.columns)
                for r in range(self.row + 1, self.rows):
                    self.grid[r] = [self._blank() for _ in range(self.columns)]
            elif mode == 1:
                self._erase_line(0, self.column + 1)
                for r in range(0, self.row):
                    self.grid[r] = [self._blank() for _ in range(self.columns)]
        elif final == "K":
            mode = arg(0, 0)
            if mode == 0:
                self._erase_line(self.column, self.columns)
            elif mode == 1:
                self._erase_line(0, self.column + 1)
            else:
                self._erase_line(0, self.columns)
        elif final == "m":
            self._sgr([0 if code is None else code for code in n] or [0])
        elif final == "r":
            self.top = arg(0, 1) - 1
            self.bottom = min(arg(1, self.rows), self.rows) - 1
            self.row = self.column = 0
        elif final in "hl" and private:
            for code in n:
                if code == 25:
                    self.cursor_visible = final == "h"
                elif code == 7:
                    self.autowrap = final == "h"
        elif final == "n" and arg(0, 0) == 6:
            self.replies.append("\x1b[%d;%dR" % (self.row + 1, self.column + 1))
        # 'q' (cursor style) and the rest change nothing this model shows

    def _sgr(self, codes):
        i = 0
        while i < len(codes):
            code = codes[i]
            if code == 0:
                self.fg = self.bg = None
            elif code == 39:
                self.fg = None
            elif code == 49:
                self.bg = None
            elif 30 <= code <= 37:
                self.fg = code - 30
            elif 90 <= code <= 97:
                self.fg = 8 + code - 90
            elif 40 <= code <= 47:
                self.bg = code - 40
            elif 100 <= code <= 107:
                self.bg = 8 + code - 100
            elif code in (38, 48) and codes[i + 1:i + 2] == [2] and i + 4 < len(codes):
                colour = tuple(codes[i + 2:i + 5])
                if code == 38:
                    self.fg = colour
                else:
                    self.bg = colour
                i += 4
            i += 1

    def _erase_line(self, start, end):
        for c in range(start, end):
            self.grid[self.row][c] = self._blank()

    def _print(self, ch):
        if self.wrap_pending and self.autowrap:
            self.column = 0
            self._line_feed()
        self.wrap_pending = False
        self.grid[self.row][self.column] = Cell(ch, self.fg, self.bg)
        if self.column == self.columns - 1:
            self.wrap_pending = self.autowrap
        else:
            self.column += 1

    def _line_feed(self):
        self.wrap_pending = False
        if self.row == self.bottom:
            self._scroll_up()
        elif self.row < self.rows - 1:
            self.row += 1

    def _scroll_up(self):
        gone = self.grid[self.top]
        if self.top == 0:
            self.scrollback.append(gone)
        del self.grid[self.top]
        self.grid.insert(self.bottom, [self._blank() for _ in range(self.columns)])

    def _scroll_down(self):
        del self.grid[self.bottom]
        self.grid.insert(self.top, [self._blank() for _ in range(self.columns)])
