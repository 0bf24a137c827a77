#!/usr/bin/env python3
"""Refuses bare numbers where event types, window types and key codes are meant.

Usage: check_literals.py [repository root]

Library code names these values (CkuvEvent::KUVType, KUV::WindowType, KUV::Key):
a comparison of an event's type(), a widget's windowType() or an event's key()
with an integer literal, or a case label that is an integer literal in a switch
over one of them, is an offence. A local variable that holds such a value
(`const int key = e->key();`) counts as the value. Tests, benchmarks and fuzz
targets are not read. Run by check-layers.py (the ctest test `layers`).
"""

import os
import re
import sys

LIBRARIES = ["kernel", "painting", "translator", "window", "plot", "network", "serialport", "uiconv", "database",
             "datastorage", "controldata", "protocol", "plccommon", "datatransfer", "sensor"]
SKIPPED = {"tests", "bench", "fuzz"}

LITERAL = r"(?:0[xX][0-9a-fA-F]+|\d+)[uUlL]*"
# An event-like receiver: e, ev, event, keyEvent, ke, me, ...
EVENT = r"\b(?:e|ev|ke|me|event|\w*Event)\s*(?:->|\.)\s*"
# ...and a key pattern's key (the plot's event patterns).
VALUE = (r"(?:" + EVENT + r"(?:type|key)\(\)|\b(?:\w+\s*(?:->|\.)\s*)?windowType\(\)"
         r"|\b\w*[pP]attern\w*\s*(?:->|\.)\s*key\b(?!\s*\())")
# A value, possibly wrapped in a cast such as int(...) or static_cast<int>(...).
WRAPPED = r"(?:(?:int|static_cast<int>)\s*\(\s*" + VALUE + r"\s*\)|" + VALUE + r")"
ALIAS = re.compile(r"\b(?:const\s+)?(?:int|auto|CkuvEvent::KUVType)\s+(\w+)\s*=\s*" + WRAPPED + r"\s*;")
SWITCH = re.compile(r"\bswitch\s*\(")
CASE = re.compile(r"\bcase\s+(" + LITERAL + r")\s*:")


def strip(text):
    """Blanks comments and string and character literals, keeping line numbers."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def value_pattern(aliases):
    names = "|".join(re.escape(a) for a in sorted(aliases))
    alt = WRAPPED + (r"|\b(?:" + names + r")\b(?!\s*\()" if names else "")
    return r"(?:" + alt + r")"


def matching_paren(text, start):
    depth = 0
    for k in range(start, len(text)):
        if text[k] == "(":
            depth += 1
        elif text[k] == ")":
            depth -= 1
            if depth == 0:
                return k
    return -1


def check_text(name, text, offences):
    code = strip(text)
    aliases = set(ALIAS_NAME.group(1) for ALIAS_NAME in ALIAS.finditer(code))
    value = value_pattern(aliases)
    compare = re.compile(r"(" + value + r")\s*(?:[!=]=|<=|>=|<|>)\s*(" + LITERAL + r")\b(?!\s*\()"
                         r"|\b(" + LITERAL + r")\s*(?:[!=]=|<=|>=|<|>)\s*(" + value + r")")
    line_of = lambda pos: code.count("\n", 0, pos) + 1
    for m in compare.finditer(code):
        offences.append("%s:%d: bare number compared with %s" % (name, line_of(m.start()),
                                                                re.sub(r"\s+", "", m.group(1) or m.group(4))))
    whole = re.compile(r"^\s*" + value + r"\s*$")
    # Every switch: its controlling expression and the span of its body. A
    # case label belongs to the innermost switch around it.
    switches = []
    for m in SWITCH.finditer(code):
        close = matching_paren(code, m.end() - 1)
        body = code.find("{", close) if close >= 0 else -1
        if body < 0:
            continue
        depth, k = 0, body
        while k < len(code):
            if code[k] == "{":
                depth += 1
            elif code[k] == "}":
                depth -= 1
                if depth == 0:
                    break
            k += 1
        switches.append((body, k, code[m.end():close]))
    for c in CASE.finditer(code):
        around = [sw for sw in switches if sw[0] < c.start() < sw[1]]
        if not around:
            continue
        expression = max(around, key=lambda sw: sw[0])[2]
        if whole.match(expression):
            offences.append("%s:%d: case %s in a switch over %s" % (name, line_of(c.start()), c.group(1),
                                                                   re.sub(r"\s+", "", expression)))


# Snippets the check must refuse, and ones it must leave alone: a check that
# silently matches nothing would pass every tree.
REFUSED = [
    "if (w->windowType() == 17) {}",
    "if (e->key() == 0x1010) {}",
    "if (0x1000 != event->key()) {}",
    "switch (int(e->type())) { case 65: break; }",
    "const int key = e->key(); if (key == 0x1004) {}",
    "if (pattern.key < 0x1000) {}",
]
ALLOWED = [
    "if (w->windowType() == KUV::Desktop) {}",
    "switch (e->type()) { case CkuvEvent::Paint: { int n = 3; switch (n) { case 1: break; } } }",
    "if (it.key() == 3 || frame.type() == 2) {}",
    "if (e->key() < '1') {} // e->key() == 0x1000",
    "const char *s = \"e->key() == 32\";",
]


def self_test():
    """Returns the snippets the check judges wrongly."""
    wrong = []
    for text, refused in [(t, True) for t in REFUSED] + [(t, False) for t in ALLOWED]:
        found = []
        check_text("snippet", text, found)
        if bool(found) != refused:
            wrong.append("check_literals: %s snippet %s" % ("missed" if refused else "wrongly refused", text))
    return wrong


def check(root, offences):
    offences.extend(self_test())
    for lib in LIBRARIES:
        base = os.path.join(root, lib)
        for folder, dirs, files in os.walk(base):
            dirs[:] = sorted(d for d in dirs if d not in SKIPPED and not d.startswith("."))
            for f in sorted(files):
                if f.endswith((".cpp", ".h", ".hpp")):
                    path = os.path.join(folder, f)
                    with open(path, encoding="utf-8", errors="replace") as fh:
                        check_text(os.path.relpath(path, root), fh.read(), offences)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    offences = []
    check(root, offences)
    for line in offences:
        print(line)
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main())
