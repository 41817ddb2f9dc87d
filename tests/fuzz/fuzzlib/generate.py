"""A generator of valid Tarvonia programs for the fork-per-program fuzzer.

Every program compiles (the generator tracks declarations, kinds of values
and scopes) and ends by itself: loops are counted, recursion is bounded by a
depth parameter that every call lowers, and sizes stay small unless a
statement means to test a boundary. Run-time errors are allowed, and some
statements provoke them on purpose (a wrong bound, unequal lengths, a wrong
argument count), so each risky form is taken with a small probability only,
to let most programs run far.

A program is the main file plus the files of its run directory (an include
file, data files); generate(seed) is deterministic for the seed.
"""

import random
from dataclasses import dataclass, field

# Kinds of values the generator keeps track of.
INT, ATOM, SEQ, OBJ = "i", "a", "s", "o"
DECL = {INT: "integer", ATOM: "atom", SEQ: "sequence", OBJ: "object"}

BOUNDARY_INTS = ["0", "1", "-1", "2", "1073741823", "-1073741824", "1073741822", "-1073741823",
                 "#3FFFFFFF", "#40000000", "1073741824", "-1073741825", "2147483647", "-2147483648",
                 "4294967295", "4294967296", "1000000000", "999999999", "#FF", "'a'", "'\\n'", "255",
                 "256", "65535", "-65536"]
SMALL_INTS = [str(n) for n in range(-3, 11)]
MAX_CALL_DEPTH = 3       # the depth the generated recursive routines are called with, at most
DOUBLES = ["1.5", "-0.5", "0.0", "-0.0", "1e308", "-1e308", "1.7976931348623157e308", "1e-308",
           "4.9e-324", "1e309", "-1e309", "1e-400", "0.1", "3.14159265358979", "2.5", "1e15",
           "9007199254740993", "1e10", "-1e10", "0.999999999", "1073741823.5", "-1073741824.5",
           "INF", "-INF", "NAN", "-NAN"]
# The directives: "%", a run of digits, points, minus and plus signs, a letter.
FORMAT_KINDS = "doxefgs"
ODD_FORMAT_KINDS = "XcuiEG#% qZ"
FORMAT_FLAGS = ["", "", "-", "0", "+", "-0", "+0"]
ODD_FORMAT_RUNS = ["..", "-+-+", "5.5.5", "1-1", "+.", "-", ".-3", "00000000000000000000001", "9" * 12]
STRINGS = ['""', '"a"', '"abc"', '"hello world"', '"\\n"', '"\\t\\r\\n"', '"\\"q\\""', '"%"',
           '"%d"', '"%s %s"', '"\\\\"', '"line\\n"', '"ab\\tcd"']
ARITH = ["+", "-", "*", "/"]
MAX_WHILE_DEPTH = 4
WHILE_COUNTERS = ", ".join(f"w{i}" for i in range(1, MAX_WHILE_DEPTH + 1))
RELATIONAL = ["=", "!=", "<", ">", "<=", ">="]


@dataclass
class Program:
    main: str                                   # the main file's text
    files: dict = field(default_factory=dict)   # more files of the run directory: name -> text
    args: list = field(default_factory=list)    # command-line words after the file name
    binary: str = "qvw"                         # qvw or qv
    origin: str = ""                            # how it was made (for the findings)

    def copy(self):
        return Program(self.main, dict(self.files), list(self.args), self.binary, self.origin)


@dataclass
class Var:
    name: str
    kind: str
    decl: str          # the declared type's name
    assignable: bool = True


@dataclass
class Routine:
    name: str
    kind: str              # "proc", "func"
    params: list           # of Var (the first is the depth)
    result: str = OBJ      # kind of a function's result
    qualified: str = ""    # "ns:" when it lives in the include file


class Scope:
    def __init__(self, variables, routine=None):
        self.vars = list(variables)
        self.routine = routine      # None at top level
        self.loops = []             # "for"/"while", innermost last

    def of_kind(self, kinds, assignable=False):
        return [v for v in self.vars if v.kind in kinds and (v.assignable or not assignable)]


class Generator:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.counter = 0
        self.risk = self.r.choice([0.01, 0.03, 0.06, 0.12])
        self.routines = []
        self.user_types = []        # (name, base kind, a fitting literal)
        self.files = {}
        self.data_files = []

    # ---- small helpers ------------------------------------------------------------
    def fresh(self, prefix):
        self.counter += 1
        return f"{prefix}{self.counter}"

    def chance(self, p):
        return self.r.random() < p

    def risky(self):
        return self.r.random() < self.risk

    def pick(self, items):
        return self.r.choice(items)

    # ---- expressions ------------------------------------------------------------
    def int_literal(self):
        if self.chance(0.25):
            return self.pick(BOUNDARY_INTS) if self.risky() or self.chance(0.3) else self.pick(SMALL_INTS)
        return self.pick(SMALL_INTS)

    def small_int(self, scope, depth):
        """An integer expression that stays small (a count, a bound)."""
        choices = [lambda: str(self.r.randint(0, 6)),
                   lambda: f"remainder({self.int_expr(scope, depth + 1)}, {self.r.randint(2, 7)})",
                   lambda: f"length({self.seq_expr(scope, depth + 1)})",
                   lambda: f"rand({self.r.randint(1, 6)})"]
        ints = [v for v in scope.of_kind(INT)]
        if ints and self.chance(0.3):
            return f"and_bits({self.pick(ints).name}, 7)"
        return self.pick(choices)()

    def int_expr(self, scope, depth=0):
        if depth > 3:
            vs = scope.of_kind(INT)
            return self.pick(vs).name if vs and self.chance(0.5) else self.int_literal()
        r = self.r.random()
        vs = scope.of_kind(INT)
        if r < 0.25:
            return self.int_literal()
        if r < 0.45 and vs:
            return self.pick(vs).name
        forms = [
            lambda: f"length({self.seq_expr(scope, depth + 1)})",
            lambda: f"compare({self.obj_expr(scope, depth + 1)}, {self.obj_expr(scope, depth + 1)})",
            lambda: f"equal({self.obj_expr(scope, depth + 1)}, {self.obj_expr(scope, depth + 1)})",
            lambda: f"find({self.obj_expr(scope, depth + 1)}, {self.seq_expr(scope, depth + 1)})",
            lambda: f"match({self.nonempty_seq(scope, depth + 1)}, {self.seq_expr(scope, depth + 1)})",
            lambda: f"({self.atom_expr(scope, depth + 1)} {self.pick(RELATIONAL)} {self.atom_expr(scope, depth + 1)})",
            lambda: f"(not ({self.atom_expr(scope, depth + 1)}))",
            lambda: f"({self.atom_expr(scope, depth + 1)} {self.pick(['and', 'or', 'xor'])} {self.atom_expr(scope, depth + 1)})",
            lambda: f"remainder({self.int_expr(scope, depth + 1)}, {self.pick(['3', '7', '-5', '1000'])})",
            lambda: f"integer({self.obj_expr(scope, depth + 1)})",
            lambda: f"sequence({self.obj_expr(scope, depth + 1)})",
            lambda: f"atom({self.obj_expr(scope, depth + 1)})",
            lambda: f"rand({self.pick(['1', '10', '1000', '1073741823'])})",
            lambda: f"platform()",
            lambda: f"({self.small_int(scope, depth + 1)} + {self.small_int(scope, depth + 1)})",
            lambda: f"-({self.small_int(scope, depth + 1)})",
        ]
        for t, base, _lit in self.user_types:
            if base == INT:
                forms.append(lambda t=t: f"{t}({self.obj_expr(scope, depth + 1)})")
        funcs = [f for f in self.routines if f.kind == "func" and f.result == INT]
        if funcs and scope.routine is None:
            forms.append(lambda: self.call_expr(scope, self.pick(funcs), depth))
        return self.pick(forms)()

    def atom_literal(self):
        return self.pick(DOUBLES) if self.chance(0.6) else self.int_literal()

    def atom_expr(self, scope, depth=0):
        if depth > 3:
            vs = scope.of_kind([INT, ATOM])
            return self.pick(vs).name if vs and self.chance(0.5) else self.atom_literal()
        r = self.r.random()
        if r < 0.3:
            return self.int_expr(scope, depth + 1)
        if r < 0.45:
            return self.atom_literal()
        vs = scope.of_kind([ATOM])
        if r < 0.55 and vs:
            return self.pick(vs).name
        a = lambda: self.atom_expr(scope, depth + 1)
        forms = [
            lambda: f"({a()} {self.pick(['+', '-', '*'])} {a()})",
            lambda: f"({a()} / {self.nonzero_atom(scope, depth + 1)})",
            lambda: f"floor({a()})",
            lambda: f"floor({a()} / {self.nonzero_atom(scope, depth + 1)})",
            lambda: f"abs({a()})",
            lambda: f"sqrt(abs({a()}))",
            lambda: f"{self.pick(['sin', 'cos', 'arctan'])}({self.pick(['0.5', '1', '-2', '100', 'NAN'])})",
            lambda: f"tan({self.pick(['0.5', '1', '-2'])})",
            lambda: f"log({self.pick(['1', '2.5', '1e300', '1e-300', 'INF'])})",
            lambda: f"power({self.pick(['2', '-2', '10', '0.5', '1.0001', 'INF', 'NAN'])}, {self.pick(['0', '1', '2', '10', '30', '31', '62', '-1', '0.5', '1024'])})",
            lambda: f"remainder({a()}, {self.pick(['2.5', '-3', '1e300', '0.001', 'INF'])})",
            lambda: f"{self.pick(['and_bits', 'or_bits', 'xor_bits'])}({self.bits_operand()}, {self.bits_operand()})",
            lambda: f"not_bits({self.bits_operand()})",
            lambda: f"time()",
            lambda: f"-({a()})",
        ]
        if self.risky():
            forms += [lambda: f"({a()} / {a()})", lambda: f"sqrt({a()})", lambda: f"log({a()})",
                      lambda: f"power({a()}, {a()})", lambda: f"remainder({a()}, {a()})",
                      lambda: f"{self.pick(['and_bits', 'or_bits'])}({a()}, {a()})"]
        funcs = [f for f in self.routines if f.kind == "func" and f.result in (INT, ATOM)]
        if funcs and scope.routine is None:
            forms.append(lambda: self.call_expr(scope, self.pick(funcs), depth))
        return self.pick(forms)()

    def bits_operand(self):
        return self.pick(["0", "-1", "1073741823", "-1073741824", "#FFFFFFFF", "#80000000",
                          "4294967295", "2147483648", "#7FFFFFFF", "12345", "3.9", "-2.5"])

    def nonzero_atom(self, scope, depth):
        return self.pick(["2", "-3", "0.5", "1e-300", "1e300", "7", "-1", "INF", "3"])

    def string_literal(self):
        if self.chance(0.2):
            n = self.r.randint(0, 30)
            chars = "".join(self.pick("abcXYZ 019%-,.") for _ in range(n))
            return '"' + chars + '"'
        return self.pick(STRINGS)

    def text_expr(self, scope, depth):
        """A flat sequence of characters, as puts wants it."""
        if self.risky():
            return self.seq_expr(scope, depth)
        forms = [self.string_literal, lambda: self.sprintf_expr(scope, depth),
                 lambda: f"({self.string_literal()} & {self.string_literal()})",
                 lambda: f"repeat('{self.pick('ab-')}', {self.small_int(scope, depth + 1)})"]
        return self.pick(forms)()

    def nonempty_seq(self, scope, depth):
        return self.pick(['"a"', '{1}', '"bc"', '{1, 2}', '{{}}'])

    def seq_literal(self, scope, depth):
        n = self.r.randint(0, 4) if depth < 6 else 0
        items = [self.obj_expr(scope, depth + 1) for _ in range(n)]
        return "{" + ", ".join(items) + "}"

    def seq_expr(self, scope, depth=0):
        vs = scope.of_kind([SEQ])
        if depth > 3:
            if vs and self.chance(0.6):
                return self.pick(vs).name
            return self.pick([self.string_literal(), "{}", "{1, 2, 3}", '{"ab", {1}}'])
        r = self.r.random()
        if r < 0.2:
            return self.string_literal() if self.chance(0.5) else self.seq_literal(scope, depth)
        if r < 0.4 and vs:
            return self.pick(vs).name
        s = lambda: self.seq_expr(scope, depth + 1)
        o = lambda: self.obj_expr(scope, depth + 1)
        forms = [
            lambda: f"({s()} & {o()})",
            lambda: f"({o()} & {s()})",
            lambda: f"append({s()}, {o()})",
            lambda: f"prepend({s()}, {o()})",
            lambda: f"repeat({o()}, {self.small_int(scope, depth + 1)})",
            lambda: self.slice_read(scope, depth),
            lambda: f"({s()} {self.pick(ARITH[:3])} {self.atom_expr(scope, depth + 1)})",
            lambda: f"({self.atom_expr(scope, depth + 1)} {self.pick(ARITH[:3])} {s()})",
            lambda: f"({s()} {self.pick(RELATIONAL)} {self.atom_expr(scope, depth + 1)})",
            lambda: f"(not ({s()}))",
            lambda: self.sprintf_expr(scope, depth),
            lambda: self.same_length_pair(scope, depth),
            lambda: f"floor({s()})",
            lambda: f"{self.pick(['and_bits', 'or_bits', 'xor_bits'])}({s()}, {self.bits_operand()})",
            lambda: f"date()",
            lambda: f"command_line()",
            lambda: f"version()",
            lambda: f"machine_func({self.pick(['46', '48'])}, {self.atom_expr(scope, depth + 1)})",
            lambda: f"machine_func(23, 0)",
        ]
        if self.risky():
            forms += [
                lambda: f"({s()} {self.pick(ARITH)} {s()})",                    # unequal lengths
                lambda: f"({self.seq_literal(scope, depth)} {self.pick(ARITH + ['and', 'or'])} {self.seq_literal(scope, depth)})",
                lambda: f"repeat({o()}, {self.pick(['-1', '1e9', '1073741823', '2.5', 'NAN', '100000'])})",
                lambda: f"({s()} / {s()})",
                lambda: f"{self.pick(['sqrt', 'log', 'sin'])}({s()})",
                lambda: f"machine_func({self.pick(['47', '49'])}, {s()})",
            ]
        else:
            forms.append(lambda: f"machine_func(47, machine_func(46, {self.atom_expr(scope, depth + 1)})) & {{}}")
        funcs = [f for f in self.routines if f.kind == "func" and f.result == SEQ]
        if funcs and scope.routine is None:
            forms.append(lambda: self.call_expr(scope, self.pick(funcs), depth))
        for t, base, _lit in self.user_types:
            if base == SEQ:
                forms.append(lambda t=t: "{" + f"{t}({o()})" + "}")
        return self.pick(forms)()

    def same_length_pair(self, scope, depth):
        n = self.r.randint(0, 3)
        a = "{" + ", ".join(self.atom_expr(scope, depth + 1) for _ in range(n)) + "}"
        b = "{" + ", ".join(self.atom_expr(scope, depth + 1) for _ in range(n)) + "}"
        return f"({a} {self.pick(ARITH[:3] + RELATIONAL)} {b})"

    def slice_read(self, scope, depth):
        vs = scope.of_kind([SEQ])
        if not vs:
            return self.seq_literal(scope, depth)
        v = self.pick(vs).name
        if self.risky():
            lo, hi = self.pick([("0", "1"), ("2", "1"), ("1", "$ + 1"), ("$", "1"), ("-1", "0"),
                                ("1.5", "2.5"), ("NAN", "1"), ("1", "1073741823"), ("3", "1")]), None
            return f"{v}[{lo[0]}..{lo[1]}]"
        forms = [f"{v}[1..0]", f"{v}[1..$]", f"{v}[$+1..$]", f"{v}[1..length({v})]",
                 f"{v}[(length({v}) > 0)..(length({v}) > 0)]", f"{v}[2..$ - (length({v}) > 0)]"]
        f = self.pick(forms)
        if f.startswith(f"{v}[2.."):
            return f"{v}[1 + (length({v}) > 1)..$]"
        return f

    def element_read(self, scope, depth):
        """An element of a sequence variable, guarded by a length test when the
        caller emits one (gives the text and the length it needs)."""
        vs = scope.of_kind([SEQ])
        if not vs:
            return self.obj_literal(scope, depth), 0
        v = self.pick(vs).name
        if self.risky():
            return f"{v}[{self.pick(['0', '$ + 1', '-1', '1.5', '1073741824', 'NAN', 'INF', '{1}'])}]", 0
        k = self.r.randint(1, 3)
        return self.pick([f"{v}[{k}]", f"{v}[$]", f"{v}[$ - {k - 1}]"]), k

    def obj_literal(self, scope, depth):
        forms = [self.int_literal, self.atom_literal, self.string_literal]
        if depth < 5:
            forms.append(lambda: self.seq_literal(scope, depth + 2))
        return self.pick(forms)()

    def obj_expr(self, scope, depth=0):
        if depth > 3:
            vs = scope.of_kind([INT, ATOM, SEQ, OBJ])
            return self.pick(vs).name if vs and self.chance(0.5) else self.obj_literal(scope, depth)
        r = self.r.random()
        if r < 0.25:
            return self.int_expr(scope, depth + 1)
        if r < 0.4:
            return self.atom_expr(scope, depth + 1)
        if r < 0.65:
            return self.seq_expr(scope, depth + 1)
        vs = scope.of_kind([OBJ])
        if r < 0.75 and vs:
            return self.pick(vs).name
        if r < 0.85:
            return self.obj_literal(scope, depth)
        forms = [lambda: f"({self.obj_expr(scope, depth + 1)} {self.pick(ARITH[:3])} {self.atom_expr(scope, depth + 1)})",
                 lambda: self.call_func_expr(scope, depth),
                 lambda: "getenv(" + self.pick(['"HOME"', '"NOT_SET_X"', '""', '"PATH"']) + ")"]
        funcs = [f for f in self.routines if f.kind == "func"]
        if funcs and scope.routine is None:
            forms.append(lambda: self.call_expr(scope, self.pick(funcs), depth))
        return self.pick(forms)()

    def expr_of(self, kind, scope, depth=0):
        return {INT: self.int_expr, ATOM: self.atom_expr, SEQ: self.seq_expr,
                OBJ: self.obj_expr}[kind](scope, depth)

    # ---- calls ---------------------------------------------------------------------
    def depth_arg(self, scope):
        if scope.routine is not None:
            return "depth - 1"
        return str(self.r.randint(0, MAX_CALL_DEPTH))

    def call_args(self, scope, routine, depth):
        args = [self.depth_arg(scope)]
        for p in routine.params[1:]:
            args.append(self.fitting_value(p, scope, depth + 1))
        return args

    def fitting_value(self, var, scope, depth):
        for t, base, lit in self.user_types:
            if var.decl == t:
                return lit if not self.risky() else self.obj_expr(scope, depth)
        return self.expr_of(var.kind, scope, depth)

    def call_expr(self, scope, routine, depth):
        return f"{routine.qualified}{routine.name}({', '.join(self.call_args(scope, routine, depth))})"

    def call_by_id(self, kind, scope, depth):
        """The id and the argument list of call_proc or call_func: a routine of
        the kind with its own count, or (risky) a wrong count or a bad id."""
        routines = [f for f in self.routines if f.kind == kind and not f.qualified]
        if not routines:
            if self.risky():
                return 'routine_id("no_such_routine")', "{}"
            return None
        r = self.pick(routines)
        rid = f'routine_id("{r.name}")'
        args = self.call_args(Scope(scope.vars), r, depth)   # a top-level depth
        if self.risky():
            if self.chance(0.5):
                rid = self.pick(['routine_id("no_such_routine")', "-1", "999", "0.5", "{}",
                                 'routine_id("puts")', 'routine_id("")', "1073741824"])
            else:
                k = self.r.randint(0, len(args) + 2)
                args = (args + [self.obj_expr(scope, depth + 2) for _ in range(3)])[:k]
                if self.chance(0.2):
                    return rid, self.pick(['"ab"', "5", "{{}}"])
        return rid, "{" + ", ".join(args) + "}"

    def call_func_expr(self, scope, depth):
        by_id = self.call_by_id("func", scope, depth) if scope.routine is None else None
        return "call_func(%s, %s)" % by_id if by_id else self.obj_literal(scope, depth)

    # ---- formatted output -------------------------------------------------------------
    def format_text(self):
        """A format and the conversion letter of each of its directives."""
        parts, letters = [], []
        for _ in range(self.r.randint(0, 4)):
            if self.chance(0.35):
                parts.append(self.pick(["x", " ", "ab", "\\n", "\\t", "[", "]", "%%", "=", "-"]))
                continue
            if self.risky():
                letter = self.pick(FORMAT_KINDS + ODD_FORMAT_KINDS)
                parts.append("%" + self.pick(ODD_FORMAT_RUNS) + letter)
                letters.append(letter)
                continue
            flags = self.pick(FORMAT_FLAGS)
            width = self.pick(["", "", "3", "10", "0", "25", "1"]) if not self.risky() else \
                self.pick(["200", "1000", "99999", "2147483647", "4294967296"])
            prec = self.pick(["", "", ".2", ".0", ".10", "."]) if not self.risky() else \
                self.pick([".400", ".99999"])
            letter = self.pick(FORMAT_KINDS) if not self.risky() else self.pick(ODD_FORMAT_KINDS)
            parts.append(f"%{flags}{width}{prec}{letter}")
            letters.append(letter)
        if self.risky():
            parts.append(self.pick(["%", "%5", "%-", "%.", "%l", "%5.2"]))
        return '"' + "".join(parts) + '"', letters

    def format_value(self, letter, scope, depth):
        if letter == "s":
            return self.pick([self.string_literal(), self.string_literal(), self.int_literal()])
        if letter in "ox":
            return self.pick([self.int_expr(scope, depth), self.pick(["-1", "4294967295", "0", "#FFFF"])])
        return self.atom_expr(scope, depth)

    def format_args(self, scope, depth, letters):
        if self.risky():
            shape = self.r.random()
            if shape < 0.3:
                return self.obj_expr(scope, depth + 1)
            n = self.r.randint(0, 5)
            return "{" + ", ".join(self.obj_expr(scope, depth + 2) for _ in range(n)) + "}"
        if letters and all(l in "defg" for l in letters) and self.chance(0.3):
            return self.atom_expr(scope, depth + 1)     # one atom serves every directive
        values = [self.format_value(l, scope, depth + 2) for l in letters]
        if self.chance(0.2):
            values.append(self.obj_expr(scope, depth + 2))   # extra values are ignored
        return "{" + ", ".join(values) + "}"

    def sprintf_expr(self, scope, depth):
        text, letters = self.format_text()
        return f"sprintf({text}, {self.format_args(scope, depth, letters)})"

    def printf_statement(self, target, scope, depth):
        text, letters = self.format_text()
        return f"printf({target}, {text}, {self.format_args(scope, depth, letters)})"

    # ---- statements -----------------------------------------------------------------
    def statements(self, scope, n, indent):
        out = []
        for _ in range(n):
            out.extend(self.statement(scope, indent))
        return out

    def statement(self, scope, indent):
        pad = "    " * indent
        nested = len(scope.loops) + indent
        kinds = [
            (8, self.st_assign), (4, self.st_element_store), (3, self.st_slice_store),
            (3, self.st_nested_store), (3, self.st_op_assign), (3, self.st_print),
            (3, self.st_printf), (2, self.st_if), (2, self.st_for), (1, self.st_while),
            (2, self.st_call), (1, self.st_call_by_id), (1, self.st_var_id), (1, self.st_files),
            (1, self.st_memory), (1, self.st_elementwise), (2, self.st_self_store),
        ]
        if scope.routine is None and not scope.loops:
            kinds.append((0.3, self.st_deep_nesting))
        if scope.loops:
            kinds.append((1, self.st_exit_continue))
        if nested > 3:
            kinds = [k for k in kinds if k[1] not in (self.st_if, self.st_for, self.st_while)]
        total = sum(w for w, _ in kinds)
        x = self.r.uniform(0, total)
        for w, f in kinds:
            x -= w
            if x <= 0:
                return [pad + line if line else line for line in f(scope, indent)]
        return []

    def target(self, scope, kinds):
        vs = scope.of_kind(kinds, assignable=True)
        return self.pick(vs) if vs else None

    def st_assign(self, scope, indent):
        v = self.target(scope, [INT, ATOM, SEQ, OBJ])
        if not v:
            return self.st_print(scope, indent)
        return [f"{v.name} = {self.fitting_value(v, scope, 0)}"]

    def st_op_assign(self, scope, indent):
        v = self.target(scope, [ATOM, SEQ, OBJ])
        if not v or v.decl not in ("atom", "sequence", "object"):
            return self.st_assign(scope, indent)
        if v.kind == SEQ:
            return [f"{v.name} &= {self.obj_expr(scope, 1)}"]
        op = self.pick(["+=", "-=", "*=", "/="])
        value = self.nonzero_atom(scope, 1) if op == "/=" and not self.risky() else self.atom_expr(scope, 1)
        return [f"{v.name} {op} {value}"]

    def seq_target(self, scope):
        vs = [v for v in scope.of_kind([SEQ, OBJ], assignable=True) if v.decl in ("sequence", "object")]
        return self.pick(vs) if vs else None

    def st_element_store(self, scope, indent):
        v = self.seq_target(scope)
        if not v:
            return self.st_assign(scope, indent)
        value = self.obj_expr(scope, 1)
        if self.risky():
            index = self.pick(["0", "$ + 1", "-1", "1.5", "1073741824", "NAN", "{1}", "length(" + v.name + ") + 1"])
            return [f"{v.name}[{index}] = {value}"]
        k = self.r.randint(1, 3)
        index = self.pick([str(k), "$", f"$ - {k - 1}", f"{k - 1}.{self.r.randint(1, 9)}" if k > 1 else "1.0"])
        op = self.pick(["=", "=", "+=", "&=", "*="]) if self.chance(0.3) else "="
        if op == "*=":
            value = self.atom_expr(scope, 1)
        return [f"if sequence({v.name}) and length({v.name}) >= {k} then",
                f"    {v.name}[{index}] {op} {value}", "end if"]

    def st_slice_store(self, scope, indent):
        v = self.seq_target(scope)
        if not v:
            return self.st_assign(scope, indent)
        a = self.r.randint(1, 3)
        b = a + self.r.randint(-1, 2)
        n = b - a + 1
        if self.risky():
            lo, hi = self.pick([("0", "1"), ("2", "0"), ("1", "$ + 1"), ("$ + 2", "$ + 1"),
                                ("1.5", "NAN"), (str(a), str(b))])
            value = self.pick([self.obj_expr(scope, 1), "repeat(0, 5)", "{}"])
            return [f"{v.name}[{lo}..{hi}] = {value}"]
        value = self.pick([self.atom_expr(scope, 1), f"repeat({self.obj_expr(scope, 2)}, {n})",
                           "{" + ", ".join(self.obj_expr(scope, 2) for _ in range(n)) + "}"])
        op = self.pick(["=", "=", "=", "+=", "&="])
        if op == "&=":
            value = "{}" if n == 0 else self.atom_expr(scope, 1)
            if n != 0:
                op = "+="
        return [f"if sequence({v.name}) and length({v.name}) >= {b} then",
                f"    {v.name}[{a}..{b}] {op} {value}", "end if"]

    def st_nested_store(self, scope, indent):
        v = self.seq_target(scope)
        if not v:
            return self.st_assign(scope, indent)
        depth = self.r.randint(2, 4)
        idx = [self.r.randint(1, 3) for _ in range(depth)]
        path = ""
        conds = [f"sequence({v.name})"]
        for k in idx[:-1]:
            conds.append(f"length({v.name}{path}) >= {k}")
            path += f"[{k}]"
            conds.append(f"sequence({v.name}{path})")
        last = idx[-1]
        if self.chance(0.3):
            a = self.r.randint(1, 2)
            b = a + self.r.randint(-1, 1)
            conds.append(f"length({v.name}{path}) >= {b}")
            store = f"{v.name}{path}[{a}..{b}] = {self.pick([self.atom_expr(scope, 1), 'repeat(0, ' + str(b - a + 1) + ')'])}"
        else:
            conds.append(f"length({v.name}{path}) >= {last}")
            op = self.pick(["=", "=", "+=", "&="])
            store = f"{v.name}{path}[{self.pick([str(last), '$'])}] {op} {self.obj_expr(scope, 1) if op != '+=' else self.atom_expr(scope, 1)}"
        if self.risky():
            return [store]   # unguarded: the path may meet an atom or a bound
        setup = []
        if self.chance(0.5):
            # Build a structure to store into, so that the store happens.
            # of literals only: a structure that holds a variable can grow
            # exponentially in a loop
            setup = [f"{v.name} = repeat(repeat(repeat({self.obj_literal(Scope([]), 2)}, 3), 3), 3)"]
        return setup + [f"if {' and '.join(conds)} then", f"    {store}", "end if"]

    def st_elementwise(self, scope, indent):
        v = self.target(scope, [OBJ, SEQ])
        if not v or v.decl not in ("object", "sequence"):
            return self.st_print(scope, indent)
        if self.risky():
            a = self.seq_literal(scope, 1)
            b = self.seq_literal(scope, 1)
        else:
            n = self.r.randint(0, 4)
            a = "{" + ", ".join(self.obj_expr(scope, 3) if self.chance(0.2) else self.atom_expr(scope, 2)
                                for _ in range(n)) + "}"
            b = "{" + ", ".join(self.atom_expr(scope, 2) for _ in range(n)) + "}"
        op = self.pick(["+", "-", "*", "=", "<", "and", "or", "xor"] + (["/"] if self.risky() else []))
        return [f"{v.name} = {a} {op} {b}"]

    def st_self_store(self, scope, indent):
        """A sequence stored into itself, or a part of itself: the shared
        values and copies of the stores."""
        v = self.seq_target(scope)
        if not v:
            return self.st_print(scope, indent)
        n = v.name
        forms = [f"{n} = append({n}, {n})", f"{n} = prepend({n}, {n})", f"{n} &= {n}",
                 f"{n} = {{{n}, {n}}}", f"{n} = {n} & {{{n}}}"]
        guarded = [(1, f"{n}[1] = {n}"), (1, f"{n}[$] = {n}[1]"), (2, f"{n}[1..2] = {n}[2..2] & {n}[1..1]"),
                   (1, f"{n}[1..$] = {n}"), (2, f"{n}[2] &= {n}"), (1, f"{n}[1..1] = {{{n}}}")]
        if self.chance(0.4):
            if v.decl == "sequence":
                return [self.pick(forms)]
            return [f"if sequence({n}) then", "    " + self.pick(forms), "end if"]
        need, store = self.pick(guarded)
        lines = [f"if sequence({n}) and length({n}) >= {need} then", f"    {store}", "end if"]
        if self.chance(0.4) and need == 2:
            lines = [f"if sequence({n}) and length({n}) >= 2 and sequence({n}[2]) and length({n}[2]) >= 1 then",
                     f"    {n}[2][1] = {n}", f"    {n}[2][$] = {n}[2]", "end if"]
        if self.chance(0.3) and len(n) > 0:
            lines.append("? length(" + n + ")" if v.decl == "sequence" else f"? sequence({n})")
        return lines

    def st_deep_nesting(self, scope, indent):
        """A value nested very deep, then the operations that walk it."""
        v = self.seq_target(scope)
        if not v:
            return self.st_print(scope, indent)
        n = v.name
        # The deepest nest is rare: every later element-wise statement on the
        # variable walks all of it, and a loop of them is minutes of correct work.
        depth = self.pick(["50", "1000", "20000"] + (["200000"] if self.risky() else []))
        k = self.fresh("k")
        start = self.pick(['{}', '{1}', '"x"', '{1.5, {}}'])
        step = self.pick(["{%s}", "{%s, 1}", "{0, %s}", "prepend({%s}, 2)"]) % n
        lines = [f"{n} = {start}", f"for {k} = 1 to {depth} do", f"    {n} = {step}", "end for"]
        ops = [f"? equal({n}, {{{n}}})", f"? compare({n}, {{{n}}})", f"? equal({n}, {n}[1])",
               f"ov_deep = {n} + 1", f"ov_deep = floor({n} / 2)", f"ov_deep = and_bits({n}, 3)",
               f"ov_deep = not ({n})", f"ov_deep = {n} * {n}", f"? length({n} & {n})",
               f"? find({n}, {{0, {n}}})", f"? match({{{n}}}, {{1, {n}}})", f"ov_deep = {n} = {n}",
               f"{n}[1] = {n}", f"? length(repeat({n}, 3))", f'? length(sprintf("%d", {{{n}}}))',
               f"ov_deep = 0"]
        if depth in ("50", "1000"):
            ops += [f"print(1, {n})", f"? {n}", f'printf(1, "%s", {{{n}}})']
        lines += self.r.sample(ops, self.r.randint(1, 4))
        if self.risky():
            lines.append("? 1 / 0")   # the error report shows the deep value
        return lines

    def st_print(self, scope, indent):
        x = self.obj_expr(scope, 0)
        return [self.pick([f"? {x}", f"print(1, {x})", f"puts(1, {self.text_expr(scope, 1)})",
                           f"puts(1, {self.atom_expr(scope, 1)})", f"print(2, {x})"])]

    def st_printf(self, scope, indent):
        target = self.pick(["1", "1", "2"])
        return [self.printf_statement(target, scope, 0)]

    def condition(self, scope):
        forms = [lambda: self.int_expr(scope, 1),
                 lambda: f"{self.atom_expr(scope, 2)} {self.pick(RELATIONAL)} {self.atom_expr(scope, 2)}",
                 lambda: f"{self.int_expr(scope, 2)} and {self.int_expr(scope, 2)}",
                 lambda: f"{self.int_expr(scope, 2)} or {self.int_expr(scope, 2)}",
                 lambda: f"compare({self.obj_expr(scope, 2)}, {self.obj_expr(scope, 2)}) {self.pick(RELATIONAL)} 0"]
        if self.risky():
            forms.append(lambda: self.seq_expr(scope, 2))   # a sequence as a condition
        return self.pick(forms)()

    def st_if(self, scope, indent):
        lines = [f"if {self.condition(scope)} then"]
        lines += ["    " + l for l in self.block(scope, indent)]
        for _ in range(self.r.randint(0, 2)):
            lines.append(f"elsif {self.condition(scope)} then")
            lines += ["    " + l for l in self.block(scope, indent)]
        if self.chance(0.5):
            lines.append("else")
            lines += ["    " + l for l in self.block(scope, indent)]
        lines.append("end if")
        return lines

    def block(self, scope, indent):
        body = self.statements(scope, self.r.randint(1, 3), 0)
        return body or ["-- nothing"]

    def loop_limit(self, scope):
        return 4 if scope.routine is not None else 12

    def st_for(self, scope, indent):
        name = self.fresh("i")
        r = self.r.random()
        kind = INT
        endless = False
        guard = []
        if r < 0.5:
            lo = self.r.randint(-2, 3)
            hi = lo + self.r.randint(-1, self.loop_limit(scope))
            head = f"for {name} = {lo} to {hi} do"
        elif r < 0.65:
            step = self.pick(["-1", "-2", "2", "3"])
            lo = self.r.randint(0, 8)
            hi = lo + (-self.r.randint(0, 8) if step.startswith("-") else self.r.randint(0, 8))
            head = f"for {name} = {lo} to {hi} by {step} do"
        elif r < 0.8:
            kind = ATOM
            step = self.pick(["0.5", "0.25", "-0.5", "1.5", "0.1"])
            lo = self.pick(["0", "1", "0.5", "-1"])
            hi = self.pick(["2", "3", "-2", "1.5"]) if not step.startswith("-") else self.pick(["-2", "0", "-1"])
            head = f"for {name} = {lo} to {hi} by {step} do"
        elif r < 0.92:
            # the integer boundaries: the loop variable reaches the largest integer
            kind = ATOM
            head = self.pick([f"for {name} = 1073741820 to 1073741823 do",
                              f"for {name} = -1073741821 to -1073741824 by -1 do",
                              f"for {name} = 1073741822 to 1073741825 do",
                              f"for {name} = 1073741823 to 1073741823 by 1073741823 do",
                              f"for {name} = -1073741824 to -1073741824 by -1073741824 do",
                              f"for {name} = 1073741824 to 1073741826 do"])
            if self.chance(0.3):
                # a step that cannot move the variable: the body must leave the loop
                head = self.pick([f"for {name} = 1e300 to 1e300 do", f"for {name} = INF to INF do",
                                  f"for {name} = NAN to 3 do", f"for {name} = 1 to NAN by -1 do",
                                  f"for {name} = 9007199254740992 to 9007199254740994 do"])
                endless = True
        else:
            vs = scope.of_kind([SEQ])
            kind = INT
            if vs:
                # the body may grow the sequence, and an outer loop run this one
                # again: a few rounds only
                head = f"for {name} = 1 to length({self.pick(vs).name}) do"
                guard = [f"if {name} > 3 then", "    exit", "end if"]
            else:
                head = f"for {name} = 1 to 3 do"
        loop_var = Var(name, kind, "object", assignable=False)
        scope.vars.append(loop_var)
        scope.loops.append("for")
        body = self.statements(scope, self.r.randint(1, 3), 0) or ["-- empty"]
        if endless:
            guard = ["if platform() then", "    exit", "end if"]
        body = guard + body   # before any continue
        scope.loops.pop()
        scope.vars.remove(loop_var)
        return [head] + ["    " + l for l in body] + ["end for"]

    def st_while(self, scope, indent):
        # The counter is a variable of its own per nesting depth, which no
        # other statement and no routine assigns (it is in no scope).
        level = scope.loops.count("while") + 1
        counter = f"w{level}" if scope.routine is not None else f"tw{level}"
        if level > MAX_WHILE_DEPTH:
            return self.st_for(scope, indent)
        limit = self.r.randint(0, self.loop_limit(scope))
        scope.loops.append("while")
        body = self.statements(scope, self.r.randint(1, 3), 0)
        scope.loops.pop()
        return ([f"{counter} = 0", f"while {counter} < {limit} do"] +
                ["    " + l for l in body] +
                [f"    {counter} += 1", "end while"])

    def st_exit_continue(self, scope, indent):
        word = self.pick(["exit", "continue"])
        if word == "continue" and scope.loops[-1] == "while":
            word = "exit"   # a continue would skip the counter's step
        return [f"if {self.condition(scope)} then", f"    {word}", "end if"]

    def st_call(self, scope, indent):
        procs = [p for p in self.routines if p.kind == "proc"]
        if scope.routine is not None:
            procs = [p for p in procs if p.name == scope.routine.name or self.routines.index(p) <
                     self.routines.index(scope.routine)]
        if not procs:
            return self.st_print(scope, indent)
        p = self.pick(procs)
        return [self.call_expr(scope, p, 0)]

    def st_call_by_id(self, scope, indent):
        if scope.routine is not None:
            return self.st_print(scope, indent)
        if self.chance(0.5):
            by_id = self.call_by_id("func", scope, 0)
            if by_id:
                v = self.target(scope, [OBJ])
                call = "call_func(%s, %s)" % by_id
                return [f"{v.name} = {call}" if v else f"? {call}"]
        by_id = self.call_by_id("proc", scope, 0)
        if by_id:
            return ["call_proc(%s, %s)" % by_id]
        return ["? routine_id(" + self.pick(['"nothing"', '"puts"', '""']) + ")"]

    def st_var_id(self, scope, indent):
        if scope.routine is not None:
            return self.st_print(scope, indent)
        vs = [v for v in scope.vars if v.assignable and v.decl == "object"]
        if not vs:
            return [f'? variable_id("{self.pick(["no_var", "x"])}")']
        v = self.pick(vs)
        lines = [f'vid = variable_id("{v.name}")', f"set_var(vid, {self.obj_expr(scope, 1)})", "? get_var(vid)"]
        if self.risky():
            lines.append(f"? get_var({self.pick(['vid + 1000', '-1', '1.5', 'length(command_line())'])})")
        return lines

    def st_files(self, scope, indent):
        name = self.pick(self.data_files + ["out1.txt", "out2.txt", "no_such_file.txt", "sub",
                                            "sub/inner.txt", ""])
        mode = self.pick(["r", "rb", "w", "wb", "a", "ab", "u", "ub"]) if not self.risky() else \
            self.pick(["x", "", "rw", "R", "wr"])
        lines = [f'fn = open("{name}", "{mode}")', "if fn != -1 then"]
        body = []
        if mode[:1] in ("w", "a", "u"):
            body += [f"    puts(fn, {self.text_expr(scope, 2)})",
                     "    " + self.printf_statement("fn", scope, 1),
                     f"    print(fn, {self.obj_expr(scope, 2)})",
                     "    if machine_func(60, fn) then end if"]
        if mode[:1] in ("r", "u"):
            k = self.fresh("k")
            body += [f"    for {k} = 1 to 5 do",
                     f"        line = {self.pick(['gets(fn)', 'getc(fn)'])}",
                     "        if atom(line) and line = -1 then",
                     "            exit",
                     "        end if",
                     "        ? line",
                     "    end for",
                     "    ? machine_func(20, fn)",
                     f"    ? machine_func(19, {{fn, {self.pick(['0', '1', '-1', '100', '3'])}}})"]
        if self.chance(0.2):
            body.append(f"    ? machine_func(61, {{fn, {self.pick(['1', '2'])}, {{}}}})")
        body.append("    close(fn)")
        if self.risky():
            body.append(self.pick(["    close(fn)", "    puts(fn, \"x\")", "    ? gets(fn)"]))
        lines += body + ["end if"]
        if self.chance(0.2):
            lines.append(f'? machine_func(22, "{self.pick([".", "*.txt", "sub", "nothing", "*"])}")')
        return lines

    def st_memory(self, scope, indent):
        n = self.r.randint(1, 64)
        lines = [f"addr = machine_func(16, {n})", "if addr != 0 then",
                 f"    poke(addr, repeat({self.pick(['0', '255', '65', '-1', '256'])}, {n}))",
                 f"    ? peek({{addr, {self.r.randint(0, n)}}})",
                 f"    ? peek(addr + {self.r.randint(0, n - 1)})"]
        if n >= 4:
            lines += [f"    poke4(addr, {self.pick(['0', '-1', '4294967295', '1073741823', '{1, 2}', '#80000000'])})"
                      if n >= 8 else f"    poke4(addr, 7)",
                      f"    ? {{peek4s(addr), peek4u(addr)}}"]
        if n >= 8:
            lines.append(f"    mem_set(addr, {self.pick(['0', '7', '300'])}, {self.r.randint(0, n)})")
            lines.append(f"    mem_copy(addr, addr + {self.r.randint(0, n // 2)}, {self.r.randint(0, n // 2)})")
        lines += ["    machine_proc(17, addr)", "end if"]
        return lines

    # ---- declarations and routines -------------------------------------------------
    def user_type_decls(self):
        out = []
        if self.chance(0.6):
            name = self.fresh("small")
            lo, hi = self.pick([(-100, 100), (0, 10), (-1073741824, 1073741823)])
            out += [f"type {name}(object x)",
                    f"    return integer(x) and x >= {lo} and x <= {hi}",
                    "end type"]
            self.user_types.append((name, INT, str(self.r.randint(max(lo, -5), min(hi, 5)))))
        if self.chance(0.5):
            name = self.fresh("text")
            out += [f"type {name}(object x)",
                    "    if atom(x) then",
                    "        return 0",
                    "    end if",
                    "    for k = 1 to length(x) do",
                    "        if not integer(x[k]) then",
                    "            return 0",
                    "        end if",
                    "    end for",
                    "    return 1",
                    "end type"]
            self.user_types.append((name, SEQ, '"typed"'))
        return out

    def declare_top_vars(self):
        variables = []
        lines = []
        kinds = [INT, INT, ATOM, SEQ, SEQ, OBJ, OBJ]
        for _ in range(self.r.randint(3, 8)):
            k = self.pick(kinds)
            v = Var(self.fresh(k + "v"), k, DECL[k])
            variables.append(v)
        for t, base, lit in self.user_types:
            variables.append(Var(self.fresh("u"), base, t))
        # fixed helpers of the statement forms
        variables += [Var("ov_deep", OBJ, "object", assignable=False),
                      Var("fn", INT, "integer", assignable=False), Var("vid", INT, "integer", assignable=False),
                      Var("line", OBJ, "object", assignable=False), Var("addr", ATOM, "atom", assignable=False)]
        lines.append("integer " + ", ".join(f"tw{i}" for i in range(1, MAX_WHILE_DEPTH + 1)))
        by_decl = {}
        for v in variables:
            by_decl.setdefault(v.decl, []).append(v.name)
        for decl, names in by_decl.items():
            scope_word = "global " if self.chance(0.2) else ""
            lines.append(f"{scope_word}{decl} {', '.join(names)}")
        scope = Scope([])
        for v in variables:
            lines.append(f"{v.name} = {self.initial_value(v, scope)}")
            scope.vars.append(v)
        return variables, lines

    def initial_value(self, v, scope):
        for t, base, lit in self.user_types:
            if v.decl == t:
                return lit
        return {INT: "0", ATOM: self.pick(["0", "1.5", "-1", "INF"]),
                SEQ: self.pick(['{}', '"abc"', '{1, {2, 3}, "x"}', 'repeat(0, 3)']),
                OBJ: self.pick(["0", "{}", '"s"', "{1, 2}", "1.25"])}[v.kind]

    def routine(self, top_vars, kind):
        name = self.fresh("f" if kind == "func" else "p")
        params = [Var("depth", INT, "integer", assignable=False)]
        for _ in range(self.r.randint(0, 3)):
            k = self.pick([INT, ATOM, SEQ, OBJ, OBJ])
            decl = DECL[k]
            for t, base, lit in self.user_types:
                if base == k and self.chance(0.3):
                    decl = t
            params.append(Var(self.fresh("a"), k, decl))
        result = self.pick([INT, ATOM, SEQ, OBJ]) if kind == "func" else OBJ
        routine = Routine(name, kind, params, result)
        privates = [Var(self.fresh("l"), k, DECL[k]) for k in
                    (self.pick([INT, ATOM, SEQ, OBJ]) for _ in range(self.r.randint(0, 3)))]
        scope = Scope(top_vars + params + privates, routine)
        self.routines.append(routine)   # visible in its own body: recursion
        word = "function" if kind == "func" else "procedure"
        lines = [f"{word} {name}({', '.join(p.decl + ' ' + p.name for p in params)})"]
        lines.append(f"    integer {WHILE_COUNTERS}")
        for p in privates:
            lines.append(f"    {p.decl} {p.name}")
        for p in privates:
            lines.append(f"    {p.name} = {self.initial_value(p, scope)}")
        default = self.default_result(result)
        # A depth above what the generator passes comes from a routine id
        # called with arguments of another shape (call_proc(id, "ab") gives
        # 97): the routine returns at once, so its calls of itself stay few.
        lines += [f"    if depth <= 0 or depth > {MAX_CALL_DEPTH} then",
                  f"        return{' ' + default if kind == 'func' else ''}",
                  "    end if"]
        body = self.statements(scope, self.r.randint(1, 5), 0)
        lines += ["    " + l for l in body]
        if kind == "func":
            lines.append(f"    return {self.expr_of(result, scope, 1) if not self.risky() else self.obj_expr(scope, 1)}")
        lines.append(f"end {word}")
        return lines

    def default_result(self, kind):
        return {INT: "0", ATOM: "0.5", SEQ: "{}", OBJ: "0"}[kind]

    def deep_recursion(self, traced=False):
        """A routine that recurses deeply on its own (one call per level)."""
        name = self.fresh("deep")
        step, start = self.pick([("acc + 1", "0"), ("append(acc, n)", "{}"), ("acc", "1.5"),
                                 ("{acc}", "{}"), ("acc & n", "0"), ("acc + 1", "1.5")])
        lines = [f"function {name}(integer n, object acc)",
                 "    if n <= 0 then",
                 "        return acc",
                 "    end if",
                 f"    return {name}(n - 1, {step})",
                 "end function"]
        # A recursion without end reaches the frame stack's cap in well under a
        # second, but under trace(1) every line start is also written to the
        # trace file: seconds of correct work that the time limit would call a hang.
        endless = [] if traced else ["1073741823"]
        depth = self.pick(["10", "100", "1000", "5000"] + (["50000"] + endless if self.risky() else []))
        call = f"? {name}({depth}, {start})"
        return lines, call

    def crash_routines(self):
        name = self.fresh("crash")
        body = self.pick([['    puts(2, "crash routine ran\\n")', f"    return {self.pick(['0', '1', '{}'])}"],
                          ['    ? x', '    return 0'],
                          ['    ? 1 / x', '    return 0'],   # an error inside the crash routine
                          ['    printf(1, "%d %s\\n", {x, "crash"})', '    return 0.0']])
        lines = [f"function {name}(object x)"] + body + ["end function"]
        reg = [f'machine_proc(66, routine_id("{name}"))']
        if self.chance(0.3):
            reg.append("machine_proc(37, " + self.pick(['"custom crash text\\n"', '""', '0']) + ")")
        if self.chance(0.3):
            reg.append("machine_proc(57, " + self.pick(['"crash_report.txt"', '"sub/crash.txt"', '""']) + ")")
        return lines, reg

    def include_file(self):
        """An include file with a global function and a global variable, used
        through a namespace."""
        name = self.fresh("lib") + ".e"
        ns = self.fresh("ns")
        fname = self.fresh("g")
        text = "\n".join([
            f"global integer {fname}_count",
            f"{fname}_count = 0",
            f"global function {fname}(integer depth, object x)",
            f"    {fname}_count += 1",
            "    if depth <= 0 then",
            "        return x",
            "    end if",
            f"    return {fname}(depth - 1, {self.pick(['x', '{x}', 'x & 1', 'x * 2'])})",
            "end function",
            "without warning",
            "constant hidden = 5",
            ""])
        self.files[name] = text
        self.routines.append(Routine(fname, "func", [Var("depth", INT, "integer"), Var("x", OBJ, "object")],
                                     OBJ, qualified=ns + ":"))
        lines = [f"include {name} as {ns}"]
        if self.chance(0.3):
            lines.append(f"include {name}")   # a second include of the same file
        return lines

    def data_file_set(self):
        n = self.r.randint(0, 2)
        for _ in range(n):
            name = self.fresh("data") + ".txt"
            content = self.pick(["", "one line\n", "a\nb\nc\n", "no newline", "\x00\x01\xff\n",
                                 "x" * 300 + "\n", "\r\n\r\n", "\x1a\n"])
            self.files[name] = content
            self.data_files.append(name)

    def program(self):
        lines = []
        if self.chance(0.3):
            lines.append(self.pick(["without type_check", "with type_check", "without warning",
                                    "with warning", "with trace", "without trace", "with profile"]))
        lines.append("constant INF = 1e309, NAN = -(INF - INF)")
        self.data_file_set()
        if self.chance(0.3):
            self.files["sub/inner.txt"] = "inner\n"
        lines += self.user_type_decls()
        if self.chance(0.35):
            lines += self.include_file()
        top_vars, decl_lines = self.declare_top_vars()
        lines += decl_lines
        for _ in range(self.r.randint(0, 4)):
            lines += self.routine(top_vars, self.pick(["proc", "func"]))
        calls = []
        if self.chance(0.3):
            deep, call = self.deep_recursion(traced="with trace" in lines)
            lines += deep
            calls.append(call)
        if self.chance(0.25):
            crash, reg = self.crash_routines()
            lines += crash
            lines += reg
        if "with trace" in lines:
            lines.append(f"trace({self.pick(['1', '0', '3'])})")
        scope = Scope(top_vars)
        blocks = [self.statement(scope, 0) for _ in range(self.r.randint(5, 25))]
        if calls:
            blocks.insert(self.r.randint(0, len(blocks)), calls)   # between statements
        lines += [line for block in blocks for line in block]
        if self.chance(0.05):
            lines.append(f"abort({self.pick(['0', '2', '255', '-1', '1.5'])})")
        return "\n".join(lines) + "\n"


def generate(seed):
    g = Generator(seed)
    main = g.program()
    binary = "qv" if g.r.random() < 0.3 else "qvw"
    args = []
    if g.r.random() < 0.1:
        args = g.r.choice([["a"], ["a b", "c"], [""], ["--x", "\u00e9"]])
    return Program(main, g.files, args, binary, f"generated:{seed}")
