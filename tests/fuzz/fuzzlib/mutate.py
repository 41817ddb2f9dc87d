"""Mutations of the program tests (tests/programs/**/*.tv).

A case is read as the runner of the program tests reads it: the program is the
text before the first directive line, its `file:` sections become files of the
run directory, `dir:` sections directories, `args:` the command line, `binary:`
the build. One to four mutations change the program or one of its files. A
mutant that could reach outside its run directory (system calls, native code,
stores at addresses it did not allocate, machine operations that free, load or
change directories) is not run.
"""

import glob
import os
import re
import shlex

from .generate import Generator, Program, Scope

DIRECTIVE = re.compile(r"^--==\s*([\w.]+)(?:\[(\w+)\])?\s*:?\s*(.*)$")
DATA_LINE = re.compile(r"^--\|(?: (.*)|())$")

# Routines and machine operations a mutant may not use.
UNSAFE_NAMES = re.compile(r"\b(system|system_exec|poke|poke4|mem_copy|mem_set|call|c_proc|c_func|"
                          r"open_dll|define_c_proc|define_c_func|define_c_var|call_back|free|"
                          r"free_low|dos_interrupt|set_vector|lock_memory|chdir|sleep|"
                          r"allocate|allocate_low|\w*interrupt\w*)\b")
MACHINE_CALL = re.compile(r"\bmachine_(?:func|proc)\s*\(\s*([^,)]*)")
SAFE_MACHINE_OPS = set(range(0, 67)) - {16, 17, 32, 33, 34, 39, 40, 41, 44, 45, 50, 51, 52, 56,
                                        63, 64, 26}
NUMBER = re.compile(r"(?<![\w.#])(\d+(?:\.\d+)?(?:e[+-]?\d+)?|#[0-9A-F]+)(?![\w.])")
STRING = re.compile(r'"(?:[^"\\\n]|\\.)*"')
OPERATOR = re.compile(r"(?<![-=!<>+*/&])(\+|-|\*|/|&|=|!=|<=|>=|<|>)(?![-=>])")
SUBSCRIPT = re.compile(r"\[([^\[\]]*)\]")

BOUNDARY_NUMBERS = ["0", "1", "-1", "1073741823", "1073741824", "-1073741824", "-1073741825",
                    "#3FFFFFFF", "#7FFFFFFF", "4294967295", "4294967296", "1e308", "1e309", "-1e309",
                    "0.5", "2.5", "-0.0", "1e-320", "9007199254740993", "255", "256", "65536", "100000"]
ODD_STRINGS = ['""', '"%d%s%e%x%o%g%f"', '"%"', '"%5"', '"%-+.3s"', '"\\n\\t\\r"', '"\\\\"',
               '"' + "x" * 200 + '"', '"%2147483647d"', '"qv.err"', '"ctrace.out"', '"."', '"*"',
               '"sub/"', '"%%%%"', '"\\""']
OPERATORS = ["+", "-", "*", "/", "&", "=", "!=", "<", ">", "<=", ">=", "and", "or", "xor"]
SUBSCRIPTS = ["0", "$", "$ + 1", "-1", "1.5", "1073741824", "{1}", "1..0", "2..1", "$..$", "1..$ + 1",
              "0..0", "$ + 1..$", "1e309"]


class Case:
    def __init__(self, path):
        self.path = path
        self.main = ""
        self.files = {}
        self.dirs = []
        self.args = []
        self.binary = "both"
        self.parse()

    def parse(self):
        with open(self.path, encoding="latin-1") as f:
            lines = f.read().split("\n")
        main = []
        i = 0
        while i < len(lines) and not DIRECTIVE.match(lines[i]):
            main.append(lines[i])
            i += 1
        self.main = "\n".join(main).rstrip("\n") + "\n"
        current = None
        for line in lines[i:]:
            d = DIRECTIVE.match(line)
            if d:
                key, build, value = d.group(1), d.group(2), d.group(3).strip()
                current = None
                if build:
                    continue
                if key == "file":
                    current = value
                    self.files[current] = []
                elif key == "dir":
                    self.dirs.append(value)
                elif key == "args" and value != "none":
                    try:
                        self.args = shlex.split(value)
                    except ValueError:
                        self.args = value.split()
                elif key == "binary":
                    self.binary = value
                continue
            m = DATA_LINE.match(line)
            if m and current is not None:
                self.files[current].append(m.group(1) or "")
        self.files = {name.replace("{name}", "main"): "\n".join(text) + "\n"
                      for name, text in self.files.items() if "{dir}" not in name}
        self.args = [a for a in self.args if "{" not in a]

    def program(self, binary):
        files = dict(self.files)
        for d in self.dirs:
            files.setdefault(os.path.join(d, ".keep"), "")
        return Program(self.main, files, list(self.args), binary, f"mutant:{self.path}")


def load_cases(programs_dir):
    cases = []
    for path in sorted(glob.glob(os.path.join(programs_dir, "**", "*.tv"), recursive=True)):
        try:
            case = Case(path)
        except (OSError, UnicodeError):
            continue
        if case.main.strip():
            cases.append(case)
    return cases


def is_safe(program):
    for text in [program.main] + list(program.files.values()):
        if UNSAFE_NAMES.search(text):
            return False
        for m in MACHINE_CALL.finditer(text):
            arg = m.group(1).strip()
            if not arg.isdigit() or int(arg) not in SAFE_MACHINE_OPS:
                return False
    for name in program.files:
        if name.startswith("/") or ".." in name.split("/"):
            return False
    return True


class Mutator:
    def __init__(self, cases, rng):
        self.cases = cases
        self.r = rng

    def mutant(self):
        case = self.r.choice(self.cases)
        binary = case.binary if case.binary in ("qvw", "qv") else self.r.choice(["qvw", "qv"])
        program = case.program(binary)
        targets = ["main"] + [n for n in program.files if n.endswith((".e", ".qvw", ".qv", ".ew"))]
        for _ in range(self.r.randint(1, 4)):
            target = self.r.choice(targets)
            text = program.main if target == "main" else program.files[target]
            text = self.mutate_text(text)
            if target == "main":
                program.main = text
            else:
                program.files[target] = text
        program.origin = f"mutant:{os.path.relpath(case.path)}"
        return program

    def mutate_text(self, text):
        ops = [self.replace_number, self.replace_string, self.replace_operator, self.replace_subscript,
               self.delete_line, self.duplicate_line, self.swap_lines, self.splice_line,
               self.append_generated, self.byte_change, self.wrap_in_loop]
        return self.r.choice(ops)(text)

    # ---- the mutations -------------------------------------------------------------------
    def lines_of(self, text):
        return text.split("\n")

    def replace_match(self, text, pattern, choices):
        matches = list(pattern.finditer(text))
        if not matches:
            return self.byte_change(text)
        m = self.r.choice(matches)
        group = 1 if pattern.groups else 0
        return text[:m.start(group)] + self.r.choice(choices) + text[m.end(group):]

    def replace_number(self, text):
        return self.replace_match(text, NUMBER, BOUNDARY_NUMBERS)

    def replace_string(self, text):
        return self.replace_match(text, STRING, ODD_STRINGS)

    def replace_operator(self, text):
        return self.replace_match(text, OPERATOR, OPERATORS)

    def replace_subscript(self, text):
        return self.replace_match(text, SUBSCRIPT, SUBSCRIPTS)

    def delete_line(self, text):
        lines = self.lines_of(text)
        if len(lines) > 1:
            del lines[self.r.randrange(len(lines))]
        return "\n".join(lines)

    def duplicate_line(self, text):
        lines = self.lines_of(text)
        i = self.r.randrange(len(lines))
        lines.insert(i, lines[i])
        return "\n".join(lines)

    def swap_lines(self, text):
        lines = self.lines_of(text)
        if len(lines) > 2:
            i, j = self.r.randrange(len(lines)), self.r.randrange(len(lines))
            lines[i], lines[j] = lines[j], lines[i]
        return "\n".join(lines)

    def splice_line(self, text):
        other = self.r.choice(self.cases).main.split("\n")
        lines = self.lines_of(text)
        lines.insert(self.r.randrange(len(lines) + 1), self.r.choice(other))
        return "\n".join(lines)

    def append_generated(self, text):
        # Statements at the end of the file stand at top level; they make their
        # own variables.
        g = Generator(self.r.randrange(1 << 30))
        scope = Scope([])
        decls = ["object zz_o", "sequence zz_s", "integer zz_i", "zz_o = 0", 'zz_s = "ab"', "zz_i = 1",
                 "constant INF_zz = 1e309"]
        from .generate import Var, OBJ, SEQ, INT
        scope.vars = [Var("zz_o", OBJ, "object"), Var("zz_s", SEQ, "sequence"), Var("zz_i", INT, "integer")]
        body = g.statements(scope, self.r.randint(1, 4), 0)
        body = [l.replace("INF", "INF_zz").replace("NAN", "(-(INF_zz - INF_zz))") for l in body]
        return text.rstrip("\n") + "\n" + "\n".join(decls + body) + "\n"

    def byte_change(self, text):
        if not text:
            return text
        i = self.r.randrange(len(text))
        choice = self.r.random()
        if choice < 0.4:
            return text[:i] + text[i + 1:]
        ch = self.r.choice(list("()[]{},$.\"'\\-+*/&=<>!?:#0123456789eE \t\n") +
                           [chr(self.r.randrange(1, 256))])
        if choice < 0.7:
            return text[:i] + ch + text[i:]
        return text[:i] + ch + text[i + 1:]

    def wrap_in_loop(self, text):
        lines = self.lines_of(text)
        i = self.r.randrange(len(lines))
        n = self.r.choice(["2", "3", "10"])
        name = f"zz_loop{self.r.randrange(1000)}"
        return "\n".join(lines[:i] + [f"for {name} = 1 to {n} do"] + lines[i:i + 1] + ["end for"] +
                         lines[i + 1:])
