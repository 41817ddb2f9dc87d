"""A small model of an ANSI terminal: it runs what qv's display writes (cursor
moves, colours in 16 and 24-bit form, erasing, scroll margins, line feeds,
reverse index, UTF-8 text) so that a test can look at the screen a user sees."""


class Cell:
    __slots__ = ("char", "fg", "bg")

    def __init__(self, char=" ", fg=None, bg=None):
        self.char = char
        self.fg = fg  # None: the terminal's own colour; an int 0..15; or an (r, g, b) tuple
        self.bg = bg

    def __repr__(self):
        return f"Cell({self.char!r}, {self.fg!r}, {self.bg!r})"


class TerminalScreen:
    def __init__(self, rows, columns):
        self.rows = rows
        self.columns = columns
        self.cells = [[Cell() for _ in range(columns)] for _ in range(rows)]
        self.row = 0
        self.column = 0
        self.fg = None
        self.bg = None
        self.top = 0
        self.bottom = rows - 1
        self.autowrap = True
        self.cursor_visible = True
        self._pending = b""

    # ---- what a test reads ----------------------------------------------------------

    def line(self, row):
        return "".join(c.char for c in self.cells[row]).rstrip()

    def text(self):
        lines = [self.line(r) for r in range(self.rows)]
        while lines and not lines[-1]:
            lines.pop()
        return "\n".join(lines)

    def at(self, row, column):
        return self.cells[row][column]

    # ---- feeding it -------------------------------------------------------------------

    def feed(self, data):
        data = self._pending + data
        self._pending = b""
        i = 0
        n = len(data)
        while i < n:
            b = data[i]
            if b == 0x1B:
                end = self._escape_end(data, i)
                if end is None:
                    self._pending = data[i:]
                    return
                self._escape(data[i:end])
                i = end
            elif b == 0x0A:
                self._line_feed()
                i += 1
            elif b == 0x0D:
                self.column = 0
                i += 1
            elif b == 0x08:
                self.column = max(0, self.column - 1)
                i += 1
            elif b < 0x20:
                i += 1
            else:
                length = 1 if b < 0x80 else 2 if b < 0xE0 else 3 if b < 0xF0 else 4
                if i + length > n:
                    self._pending = data[i:]
                    return
                self._put(data[i:i + length].decode("utf-8", "replace"))
                i += length

    @staticmethod
    def _escape_end(data, i):
        if i + 1 >= len(data):
            return None
        if data[i + 1] != ord("["):
            return i + 2
        j = i + 2
        while j < len(data):
            if 0x40 <= data[j] <= 0x7E:
                return j + 1
            j += 1
        return None

    def _escape(self, seq):
        if seq[1:2] == b"M":
            if self.row == self.top:
                self._scroll(self.top, self.bottom, -1)
            else:
                self.row = max(0, self.row - 1)
            return
        if seq[1:2] != b"[":
            return
        body = seq[2:-1].decode("ascii", "replace")
        final = chr(seq[-1])
        private = body.startswith("?")
        if private:
            body = body[1:]
        params = [int(p) if p.isdigit() else 0 for p in body.split(";")] if body and body[-1:] != " " else []
        if private:
            on = final == "h"
            if 25 in params:
                self.cursor_visible = on
            if 7 in params:
                self.autowrap = on
            return
        if final == "H":
            r = params[0] if params and params[0] else 1
            c = params[1] if len(params) > 1 and params[1] else 1
            self.row = min(r, self.rows) - 1
            self.column = min(c, self.columns) - 1
        elif final == "J":
            if (params[0] if params else 0) == 2:
                for r in range(self.rows):
                    self._erase(r, 0, self.columns)
        elif final == "K":
            self._erase(self.row, self.column, self.columns)
        elif final == "m":
            self._sgr(params or [0])
        elif final == "r":
            top = params[0] if params and params[0] else 1
            bottom = params[1] if len(params) > 1 and params[1] else self.rows
            self.top = top - 1
            self.bottom = bottom - 1
            self.row = self.column = 0

    def _sgr(self, p):
        i = 0
        while i < len(p):
            v = p[i]
            if v == 0:
                self.fg = self.bg = None
            elif 30 <= v <= 37:
                self.fg = v - 30
            elif 90 <= v <= 97:
                self.fg = v - 90 + 8
            elif v == 39:
                self.fg = None
            elif 40 <= v <= 47:
                self.bg = v - 40
            elif 100 <= v <= 107:
                self.bg = v - 100 + 8
            elif v == 49:
                self.bg = None
            elif v in (38, 48) and i + 4 < len(p) + 0 and p[i + 1] == 2:
                colour = (p[i + 2], p[i + 3], p[i + 4])
                if v == 38:
                    self.fg = colour
                else:
                    self.bg = colour
                i += 4
            i += 1

    def _erase(self, row, start, end):
        for c in range(start, end):
            self.cells[row][c] = Cell(" ", None, self.bg)

    def _put(self, char):
        if self.column >= self.columns:
            if self.autowrap:
                self.column = 0
                self._line_feed()
            else:
                self.column = self.columns - 1
        self.cells[self.row][self.column] = Cell(char, self.fg, self.bg)
        self.column += 1
        if self.column >= self.columns and not self.autowrap:
            self.column = self.columns - 1

    def _line_feed(self):
        if self.row == self.bottom:
            self._scroll(self.top, self.bottom, 1)
        elif self.row < self.rows - 1:
            self.row += 1

    def _scroll(self, top, bottom, amount):
        region = self.cells[top:bottom + 1]
        blank = [[Cell(" ", None, self.bg) for _ in range(self.columns)] for _ in range(abs(amount))]
        region = region[amount:] + blank if amount > 0 else blank + region[:amount]
        self.cells[top:bottom + 1] = region
