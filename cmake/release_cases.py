#!/usr/bin/env python3
"""Runs the cases of a test program that the Release pass alone runs, and checks they are exactly
the marked ones.

usage: release_cases.py PROGRAM REPORT SOURCE...

A case is marked by QWT_RELEASE_PASS_ONLY(...) inside its body (kernel/tests/support/passes.h),
whatever the form of the argument, the head's layout (indented, over several lines) or the kind of
case (TEST, TEST_F, TEST_P, TYPED_TEST, TYPED_TEST_P). The program runs the marked cases through a
filter and writes REPORT (gtest's XML); the run fails when a marked case ran no instance, when one
was skipped, or when a case ran that no mark names. SOURCE names every file of the program, built
here or not: a mark in a file this tree left out of the program fails too (cmake runs again).
"""
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

KINDS = ("TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P")
HEAD = re.compile(r"\b(" + "|".join(KINDS) + r")\s*\(\s*(\w+)\s*,\s*(\w+)\s*\)")
MARK = re.compile(r"\bQWT_RELEASE_PASS_ONLY\s*\(")


def blank(text):
    """The text with comments, string and character literals and preprocessor lines blanked out
    (newlines kept), so that braces and names inside them do not count."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            # A preprocessor line (with its continuations): a #define of the mark is no mark.
            j = i
            while j < n and not (text[j] == "\n" and text[j - 1] != "\\"):
                j += 1
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
            continue
        if c in " \t":
            out.append(c)
            i += 1
            continue
        line_start = False
        if c == "\n":
            out.append(c)
            line_start = True
            i += 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('"', i + 1) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]{0,16})\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i + m.end())
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:j]))
            i = j
        elif c == '"' or c == "'" and not (i > 0 and text[i - 1].isalnum()):  # not a digit separator
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n) if j < n and text[j] == c else j
            out.append(c + re.sub(r"[^\n]", " ", text[i + 1:j - 1]) + c if j - i >= 2 else c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def marked_cases(path):
    """(kind, suite, name) of every case of the file whose body holds the mark; raises ValueError
    for a mark outside every case."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    if "QWT_RELEASE_PASS_ONLY" not in text:
        return []
    text = blank(text)
    bodies = []
    for m in HEAD.finditer(text):
        start = text.find("{", m.end())
        if start < 0:
            continue
        depth, j = 0, start
        while j < len(text):
            if text[j] == "{":
                depth += 1
            elif text[j] == "}":
                depth -= 1
                if depth == 0:
                    break
            j += 1
        bodies.append((start, j, m.group(1), m.group(2), m.group(3)))
    found = []
    for m in MARK.finditer(text):
        owner = [b for b in bodies if b[0] < m.start() < b[1]]
        if not owner:
            line = text.count("\n", 0, m.start()) + 1
            raise ValueError(f"{path}:{line}: QWT_RELEASE_PASS_ONLY stands outside every case's body")
        case = owner[-1][2:]
        if case not in found:
            found.append(case)
    return found


def patterns(kind, suite, name):
    """gtest filter patterns that take every instance of the case."""
    if kind in ("TEST", "TEST_F"):
        return [f"{suite}.{name}"]
    if kind == "TEST_P":  # Prefix/Suite.Name/Param (an empty prefix leaves Suite.Name/Param)
        return [f"*/{suite}.{name}/*", f"{suite}.{name}/*"]
    if kind == "TYPED_TEST":  # Suite/Index.Name
        return [f"{suite}/*.{name}"]
    return [f"*/{suite}/*.{name}"]  # TYPED_TEST_P: Prefix/Suite/Index.Name


def belongs(kind, suite, name, classname, case):
    if kind in ("TEST", "TEST_F"):
        return classname == suite and case == name
    if kind == "TEST_P":
        return (classname == suite or classname.endswith("/" + suite)) and case.startswith(name + "/")
    if kind == "TYPED_TEST":
        return re.fullmatch(re.escape(suite) + r"/\d+", classname) is not None and case == name
    return re.fullmatch(r".+/" + re.escape(suite) + r"/\d+", classname) is not None and case == name


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    program, report, sources = sys.argv[1], sys.argv[2], sys.argv[3:]
    marks = []
    try:
        for src in sources:
            if os.path.isfile(src):
                marks += [m for m in marked_cases(src) if m not in marks]
    except ValueError as e:
        sys.exit(str(e))
    if not marks:
        sys.exit(f"{os.path.basename(program)}: none of its sources marks a case QWT_RELEASE_PASS_ONLY")
    flt = ":".join(p for m in marks for p in patterns(*m))
    if os.path.exists(report):
        os.remove(report)
    rc = subprocess.call([program, "--gtest_brief=1", "--gtest_filter=" + flt, "--gtest_output=xml:" + report])
    try:
        root = ET.parse(report).getroot()
    except (OSError, ET.ParseError):
        sys.exit(f"{os.path.basename(program)} (exit {rc}) wrote no report")
    ran = {m: 0 for m in marks}
    wrong = []
    for tc in root.iter("testcase"):
        full = tc.get("classname", "") + "." + tc.get("name", "")
        owner = [m for m in marks if belongs(*m, tc.get("classname", ""), tc.get("name", ""))]
        skipped = tc.get("result") == "skipped" or tc.find("skipped") is not None or tc.get("status") != "run"
        if not owner:
            wrong.append(f"  {full}: ran, but no mark names it")
        elif skipped:
            wrong.append(f"  {full}: skipped")
        else:
            for m in owner:
                ran[m] += 1
    for (kind, suite, name), count in ran.items():
        if count == 0:
            wrong.append(f"  {kind}({suite}, {name}): marked, but no instance ran (is its file in the program? "
                         "run cmake again)")
    print(f"{len(marks)} marked cases, {sum(ran.values())} instances run")
    if wrong:
        print("the cases run differ from the marked cases:")
        print("\n".join(wrong))
        sys.exit(1)
    sys.exit(rc)


if __name__ == "__main__":
    main()
