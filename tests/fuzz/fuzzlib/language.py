"""The language's vocabulary as the fuzzers need it, read from the keyword
table of the source tree (driver/tables/keywords.h) so that it is declared once."""

import os
import re
from dataclasses import dataclass

ROW = re.compile(r'X\(\s*(\d+),\s*"(\w+)",\s*(SCOPE_\w+),\s*(\w+),\s*(\w+),\s*(\d+),\s*(\w+)\)')

# The with/without options (the parser's own words) and the texts that are no
# name: operators, punctuation, comment and literal forms.
OPTIONS = ["trace", "profile", "profile_time", "type_check", "warning"]
OPERATORS = ["=", "!=", "<", ">", "<=", ">=", "+", "-", "*", "/", "&", "+=", "-=", "*=",
             "/=", "&=", "..", "$", "?", ":", "{", "}", "(", ")", "[", "]", ",", "!"]
FORMS = ["--", "-[", "\n-]\n", "#!", "#", "#FF", "#3FFFFFFF", "#40000000", "'\\n'", "'\\\\'",
         "\"\\\"\"", "\"\\t\"", "1e308", "1e309", "1.5", ".5", "1073741823", "1073741824",
         "-1073741824", "0000000012", "\x1a", "\r\n", " as ", "include ", "with ", "without "]


@dataclass(frozen=True)
class Builtin:
    name: str
    kind: str       # "proc", "func" or "type"
    args: int


def keyword_rows(source_root):
    path = os.path.join(source_root, "driver", "tables", "keywords.h")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    rows = [m.groups() for m in ROW.finditer(text)]
    if len(rows) < 90:
        raise RuntimeError(f"{path}: keyword table not found ({len(rows)} rows read)")
    return rows


def keywords(source_root):
    return [name for _, name, scope, *_ in keyword_rows(source_root) if scope == "SCOPE_KEYWORD"]


def builtins(source_root):
    kinds = {"TK_PROC_NAME": "proc", "TK_FUNC_NAME": "func", "TK_TYPE_NAME": "type"}
    out = {}
    for _, name, scope, kind, _op, args, _eff in keyword_rows(source_root):
        if scope == "SCOPE_BUILTIN" and not name.startswith("_"):
            out[name] = Builtin(name, kinds[kind], int(args))
    return out


def dictionary_entry(text):
    """One libFuzzer dictionary line: the text quoted, with \\xNN escapes."""
    body = "".join(c if 32 <= ord(c) < 127 and c not in '"\\' else f"\\x{ord(c):02x}"
                   for c in text)
    return f'"{body}"'


def write_dictionary(source_root, path):
    words = keywords(source_root) + sorted(builtins(source_root)) + OPTIONS
    entries = words + OPERATORS + FORMS
    with open(path, "w", encoding="utf-8") as f:
        f.write("# Tarvonia keywords, built-ins, options, operators and literal forms\n")
        for e in entries:
            f.write(dictionary_entry(e) + "\n")
    return len(entries)
