#!/usr/bin/env python3
"""Writes the program of the compile benchmark: 985,000 lines of Tarvonia in the
style of an ordinary program (routines with parameters, private variables,
expressions, conditions, loops and calls, each followed by a global variable
and a constant), and the same program in Lua and in Python for `luac5.4 -p`
and `python -m py_compile`. The program only defines: its top-level
statements set the global variables, and no routine is called, so running it
in qvw is compiling it.

The text depends on nothing but LINES, so every run compiles the same program.

Usage: bench/compile_program.py DIR     (writes DIR/compile.tv, .lua and .py)
"""

import os
import sys

LINES = 985000
NAME = "compile"


def names(r):
    """The names routine r uses: its own, the previous routine's call (the
    first has none), and the previous unit's global variable and constant.
    Every routine names its parameters and private variables after itself, so
    the symbol table holds about 627,000 distinct names."""
    return {
        "count": f"count_{r}", "scale": f"scale_{r}", "items": f"items_{r}",
        "limit": f"limit_{r}", "n": f"n_{r}", "m": f"m_{r}", "x": f"x_{r}",
        "y": f"y_{r}", "s": f"s_{r}", "k": f"k_{r}",
        "previous": (f"f{r - 1}(count_{r} - 1, scale_{r} * 0.5, s_{r}, limit_{r} + 1)"
                     if r > 1 else f"count_{r} * 0.25"),
        "K": f"K{r - 1}" if r > 1 else "3",
        "g": f"g{r - 1}" if r > 1 else "0",
        "r": r, "div": r % 9 + 2, "add": r % 13, "gv": r % 1000, "kv": r % 50,
    }


TARVONIA_UNIT = """\
function f{r}(integer {count}, atom {scale}, sequence {items}, atom {limit})
    integer {n}, {m}
    atom {x}, {y}
    sequence {s}
    {x} = {count} * {K} + {scale} / {div} - length({items}) + {g}
    {n} = remainder({count}, 7) + {add}
    {s} = {items} & {{{x}, {n}}}
    if {x} > {limit} and {n} < 20 then
        {x} -= {previous}
    else
        {s} = append({s}, "text {r}")
    end if
    {m} = length({s})
    {y} = {m} * {scale}
    for {k} = 1 to {n} do
        {x} += {k} * {y} + {m}
    end for
    return {x}
end function
integer g{r}
g{r} = {gv}
constant K{r} = {kv} * 2 + 1"""

LUA_UNIT = """\
function f{r}({count}, {scale}, {items}, {limit})
  local {n}, {m}
  local {x}, {y}
  local {s}
  {x} = {count} * {K} + {scale} / {div} - #{items} + {g}
  {n} = {count} % 7 + {add}
  {s} = concat({items}, {{{x}, {n}}})
  if {x} > {limit} and {n} < 20 then
    {x} = {x} - {previous}
  else
    {s}[#{s} + 1] = "text {r}"
  end
  {m} = #{s}
  {y} = {m} * {scale}
  for {k} = 1, {n} do
    {x} = {x} + {k} * {y} + {m}
  end
  return {x}
end
g{r} = 0
g{r} = {gv}
K{r} = {kv} * 2 + 1"""

PYTHON_UNIT = """\
def f{r}({count}, {scale}, {items}, {limit}):
    {n} = {m} = 0
    {x} = {y} = 0.0
    {s} = None
    {x} = {count} * {K} + {scale} / {div} - len({items}) + {g}
    {n} = {count} % 7 + {add}
    {s} = {items} + [{x}, {n}]
    if {x} > {limit} and {n} < 20:
        {x} -= {previous}
    else:
        {s} = {s} + ["text {r}"]
    {m} = len({s})
    {y} = {m} * {scale}
    for {k} in range(1, {n} + 1):
        {x} += {k} * {y} + {m}
    return {x}


g{r} = 0
g{r} = {gv}
K{r} = {kv} * 2 + 1"""


def unit_of(template):
    return lambda r: template.format(**names(r)).split("\n")


tarvonia_unit = unit_of(TARVONIA_UNIT)
lua_unit = unit_of(LUA_UNIT)
python_unit = unit_of(PYTHON_UNIT)


def lua_prologue():
    return [
        "function concat(a, b)",
        "  local r = {}",
        "  for i = 1, #a do r[i] = a[i] end",
        "  for i = 1, #b do r[#a + i] = b[i] end",
        "  return r",
        "end",
    ]


def write_program(path, heading, prologue, unit, comment):
    """Writes the heading comment, the prologue, whole units, comment lines and
    one last statement that reads the last constant, LINES lines in all.
    Returns the number of routines."""
    lines = [comment + " " + heading] + list(prologue)
    r = 0
    while True:
        block = unit(r + 1)
        if len(lines) + len(block) + 1 > LINES:
            break
        r += 1
        lines.extend(block)
    lines.extend([comment] * (LINES - 1 - len(lines)))
    lines.append(f"g1 = K{r}")
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.write("\n".join(lines))
        out.write("\n")
    return r


HEADING = "A generated program: definitions only, no routine is called."


def write_all(directory):
    """Writes the three programs into directory; returns their paths by extension."""
    paths = {ext: os.path.join(directory, NAME + "." + ext) for ext in ("tv", "lua", "py")}
    write_program(paths["tv"], HEADING, [], tarvonia_unit, "--")
    write_program(paths["lua"], HEADING, lua_prologue(), lua_unit, "--")
    write_program(paths["py"], HEADING, [], python_unit, "#")
    return paths


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    for path in write_all(sys.argv[1]).values():
        print(path)
