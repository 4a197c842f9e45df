#!/usr/bin/env python3
"""An independent check of the comprehensive-income return "TaxMLBd_A061005019.xml" and of its
four schedule documents (exemptions, health insurance, pension insurance, donations).

It reads the document with Python's own XML parser and knows the layout from the element tables
written out below, not from the program that wrote the document, so a fault in the generator is
not copied into its test.

    taxml_check.py [--summary present|absent|either] DOCUMENT...

Checks the bytes (declaration and CR LF, no other line break, UTF-8, well-formed), the root start
tag to the blank, the head, the order of the body, every row's elements and their order, the rate
and total forms and that each total is the sum of its element over the detail rows. A schedule document (told by
its xsi:type) is checked for its root start tag, its one list, every row's elements and their order,
the row numbers, the amount and date forms, the deduction ratios and the order of the exemption
kinds; --summary does not apply to it. Exit 0 and
"OK <n> rows" when every document passes; else exit 1 and the faults (the first 50).
"""
import argparse
import calendar
import datetime
import os
import re
import sys
import xml.etree.ElementTree as ET
from decimal import ROUND_HALF_EVEN, ROUND_HALF_UP, Decimal

# Head of the return, in the order of its template.
HEAD_ELEMENTS = [
    "sblxDm", "kjywrlx", "kjywrtyshxydm", "kjywrmc", "kjywrdjxh", "skssqq", "skssqz", "tbrq1",
    "sffbmsb", "bmbh", "bmmc", "fddbrfzrxm", "jbrxm", "dljgr", "dljgjbrxm", "dljgjbrzyzjhm",
    "dlsbrq", "zgswjgDm", "zgswjgMc", "slrDm", "slrxm", "slrq", "jdxzDm",
]

# Children of a cumulative detail row "zhsdykyjbgbLjMx", in order.
DETAIL_ELEMENTS = [
    "xh", "sfmxsb", "nsrxm", "sfzjlxdm", "sfzjlxmc", "sfzjhm", "gjhdqszdm", "gjhdqmc", "djxh",
    "zrrdah", "sdxmdm", "sdxmmc", "bqsre", "ljsre", "bqfy", "bqmssr", "ljmssr", "yjbjcfy",
    "ljjbjcfy", "jbylbxf", "jbyilbxf", "sybxf", "zfgjj", "bqzxkcHj", "ljzxkcHj", "nj", "syjkbx",
    "syylbx", "qtje", "bqqtkcHj", "ljqtkcHj", "znjyzc", "sylrzc", "zfdklxzc", "zfzjzc", "jxjyzc",
    "bqzxfjkcHj", "ljznjyzc", "ljsylrzc", "ljzfdklxzc", "ljzfzjzc", "ljjxjyzc", "ljzxfjkcHj",
    "bqzykcdjze", "ljzykcdjze", "ljynssde", "sl1", "sskcs", "ljynse", "bqjmse", "ljjmse",
    "ljyingkjse", "bqyiyujse", "ljyiyujse", "ybtse", "bz", "bqsbsjbz", "ljfy", "yxkcdsf",
    "sfycxlq", "sfycxlqmc", "lqfs", "lqfsmc", "lqyy", "lqyymc", "ywsjfe", "qbjfe", "bltqtxsjnds",
]

# Children of a summary row "zhsdykyjbgbLjHzMx", in order.
SUMMARY_ELEMENTS = [
    "xh", "nsrxm", "sfzjlxdm", "sfzjlxmc", "sfzjhm", "gjhdqszdm", "gjhdqmc", "djxh", "zrrdah",
    "sdxmdm", "sdxmmc", "ljsre", "ljfy", "ljmssr", "ljjbjcfy", "ljzxkcHj", "ljqtkcHj",
    "ljzxfjkcHj", "ljzykcdjze", "ljynssde", "sl1", "sskcs", "ljynse", "ljjmse", "ljyingkjse",
    "ljyiyujse", "ybtse",
]

# Children of the totals "zhsdykyjbgbLjMxHj", in order, each with the detail-row element whose
# sum over all detail rows (summary-declared rows included) it is. A summary-declared row adds its
# tax to withhold only when above 0 and nothing to the tax withheld this month; its elements show
# "0" there, so every total is the plain sum of its element.
TOTAL_ELEMENTS = [
    ("hjBqsre", "bqsre"), ("hjLjsre", "ljsre"), ("hjBqfy", "bqfy"), ("hjLjfy", "ljfy"),
    ("hjBqmssr", "bqmssr"), ("hjLjmssr", "ljmssr"), ("hjLjjbjcfy", "ljjbjcfy"),
    ("hjJbylbxf", "jbylbxf"), ("hjJbyilbxf", "jbyilbxf"), ("hjSybxf", "sybxf"),
    ("hjZfgjj", "zfgjj"), ("hjBqzxkcHj", "bqzxkcHj"), ("hjLjzxkcHj", "ljzxkcHj"), ("hjNj", "nj"),
    ("hjSyjkbx", "syjkbx"), ("hjSyylbx", "syylbx"), ("hjYxkcdsf", "yxkcdsf"),
    ("hjQtje", "qtje"), ("hjBqqtkcHj", "bqqtkcHj"), ("hjLjqtkcHj", "ljqtkcHj"),
    ("hjZnjyzc", "znjyzc"), ("hjSylrzc", "sylrzc"), ("hjZfdklxzc", "zfdklxzc"),
    ("hjZfzjzc", "zfzjzc"), ("hjJxjyzc", "jxjyzc"), ("hjBqzxfjkcHj", "bqzxfjkcHj"),
    ("hjLjznjyzc", "ljznjyzc"), ("hjLjsylrzc", "ljsylrzc"), ("hjLjzfdklxzc", "ljzfdklxzc"),
    ("hjLjzfzjzc", "ljzfzjzc"), ("hjLjjxjyzc", "ljjxjyzc"), ("hjLjzxfjkcHj", "ljzxfjkcHj"),
    ("hjBqzykcdjze", "bqzykcdjze"), ("hjLjzykcdjze", "ljzykcdjze"),
    ("hjLjynssde", "ljynssde"), ("hjLjynse", "ljynse"), ("hjBqjmse", "bqjmse"),
    ("hjLjjmse", "ljjmse"), ("hjLjyingkjse", "ljyingkjse"), ("hjBqyiyujse", "bqyiyujse"),
    ("hjLjyiyujse", "ljyiyujse"), ("hjYbtse", "ybtse"),
]

# The schedule documents that follow the return, by their xsi:type: the schema file after the
# namespace, the list and row elements, and the row's children in order (the first is the row
# number).
PAYEE_ELEMENTS = ["xm", "sfzjlxdm", "sfzjlxmc", "sfzjhm", "gjhdqszdm", "gjhdqmc", "djxh", "zrrdah"]
SCHEDULES = {
    "jmssxbgbYwbw": ("TaxMLBd_A061001054_v1.1.xsd", "jmsxxlb", "jmssxMx",
                     ["xh"] + PAYEE_ELEMENTS + ["ssyhlx", "sdxmdm", "sdxmmc", "jmsxDm", "jmsxmc",
                                               "jmxzDm", "jmxzmc", "jmse"]),
    "syjkbxYwbw": ("TaxMLBd_BDA0610855_v1.1.xsd", "syjkbxmxlb", "syjkbxmx",
                   ["mxxh"] + PAYEE_ELEMENTS + ["sysbh", "ndbf", "ydbf", "bdsxrq", "bqkcje"]),
    "syylbxYwbw": ("TaxMLBd_A061001051_v1.1.xsd", "syylbxmxlb", "syylbxmx",
                   ["mxxh"] + PAYEE_ELEMENTS + ["syylzhbh", "sbkcyfq", "sbkcyfz", "bsjym", "ndbf",
                                               "ydbf", "bqkcje"]),
    # The donation schedule's schema location has no ".xsd".
    "gyjzkcYwbw": ("TaxMLBd_A061001059_v1.1", "gyjzkcmxlb", "gyjzkcmx",
                   ["mxxh"] + PAYEE_ELEMENTS + ["sdxmdm", "sdxmmc", "skssqq", "skssqz", "szdwszsfDm",
                                               "szdwszsfmc", "szdwnsrsbh", "szdwmc", "szdwdjxh",
                                               "jzpzh", "jzrq", "jzje", "kcbl", "kcje", "bz"]),
}
# Amounts of the schedules, in the shortest form (no trailing zeros: 1200, 1200.5).
SCHEDULE_AMOUNTS = {"jmse", "ndbf", "ydbf", "bqkcje", "jzje", "kcje"}
SHORT_AMOUNT_FORM = re.compile(r"-?(0|[1-9][0-9]*)(\.[0-9]*[1-9])?")
# A day as the donation schedule writes it: no leading zeros.
SLASH_DATE_FORM = re.compile(r"([0-9]{4})/([1-9][0-9]?)/([1-9][0-9]?)")

assert len(HEAD_ELEMENTS) == 23 and len(DETAIL_ELEMENTS) == 68
assert [len(v[3]) for v in SCHEDULES.values()] == [17, 14, 16, 24]
assert len(SUMMARY_ELEMENTS) == 27 and len(TOTAL_ELEMENTS) == 42

DECLARATION = b'<?xml version="1.0" encoding="UTF-8"?>\r\n'
XSI_NS = "http://www.w3.org/2001/XMLSchema-instance"
SCHEMA_FILE = "TaxMLBd_A061005019_v1.1.xsd"
MAX_BYTES = 1 << 30
MAX_FAULTS_SHOWN = 50

# A rate is SL/100 in its shortest form: no trailing zeros, at most four decimals.
RATE_FORM = re.compile(r"(0|[1-9][0-9]*)(\.[0-9]{0,3}[1-9])?")
TOTAL_FORM = re.compile(r"-?(0|[1-9][0-9]*)\.[0-9]{2}")
INTEGER_FORM = re.compile(r"-?[0-9]+")
AMOUNT_FORM = re.compile(r"-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?")
DATE_FORM = re.compile(r"[0-9]{4}-[0-9]{2}-[0-9]{2}")
CENT = Decimal("0.01")
BASIS_POINT = Decimal("0.0001")


def local(tag):
    return tag.rsplit("}", 1)[-1]


class Document:
    """The faults of one document, each prefixed with the document's path."""

    def __init__(self, path):
        self.path = path
        self.faults = []
        self.rows = 0

    def fault(self, where, message):
        self.faults.append(f"{self.path}: {where}: {message}" if where else f"{self.path}: {message}")


def place_of(text, pos):
    """Names the row and element that hold character position pos of the document text."""
    where = []
    for tag, name in (("<zhsdykyjbgbLjMx>", "detail row"), ("<zhsdykyjbgbLjHzMx>", "summary row")):
        count = text.count(tag, 0, pos)
        closed = text.count("</" + tag[1:], 0, pos)
        if count > closed:
            where.append(f"{name} {count}")
    for tag, name in (("<head>", "head"), ("<zhsdykyjbgbLjMxHj>", "totals")):
        if text.rfind(tag, 0, pos) > text.rfind("</" + tag[1:], 0, pos):
            where.append(name)
    start = text.rfind("<", 0, pos)
    if start >= 0:
        end = text.find(">", start)
        tag = text[start:end + 1 if end >= 0 else pos]
        if tag.startswith("</"):
            where.append(f"after {tag[:60]}")
        else:
            where.append(f"element <{re.split(r'[ >/]', tag[1:], 1)[0]}>")
    return ", ".join(where) or "before the root"


def check_bytes(doc, data):
    """The byte-level rules; returns the document text and the length of its declaration, or None
    when the text cannot be read further."""
    if data.startswith(b"\xef\xbb\xbf"):
        doc.fault("bytes", "starts with a byte-order mark")
        return None
    if not data.startswith(DECLARATION):
        doc.fault("bytes", 'does not start with exactly <?xml version="1.0" encoding="UTF-8"?> '
                  f"and CR LF (starts with {data[:50]!r})")
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        doc.fault("bytes", f"not valid UTF-8 at byte offset {e.start}: {data[max(0, e.start - 20):e.start + 4]!r}")
        return None
    # Past a wrong declaration the rest is still checked, without repeating its fault.
    found = re.match(r"<\?xml[^>]*\?>(\r\n|\r|\n)?", text)
    skip = len(found.group()) if found else 0
    breaks = [m.start() for m in re.finditer(r"[\r\n]", text[skip:])]
    for pos in (skip + b for b in breaks[:MAX_FAULTS_SHOWN]):
        doc.fault("bytes", f"stray {'CR' if text[pos] == chr(13) else 'LF'} at character {pos}, "
                  f"{place_of(text, pos)}")
    if len(breaks) > MAX_FAULTS_SHOWN:
        doc.fault("bytes", f"{len(breaks)} stray line breaks in all")
    for marker, what in (("<!", "a comment, DOCTYPE or CDATA section"), ("<?", "a processing instruction")):
        pos = text.find(marker, skip)
        if pos >= 0:
            doc.fault("bytes", f"{what} at character {pos}")
    held = [m.start() for m in re.finditer(re.escape("[xm"), text)]
    for pos in held[:MAX_FAULTS_SHOWN]:
        doc.fault("placeholder", f'"[xm" text left at character {pos}, {place_of(text, pos)}: '
                  f"{text[pos:pos + 12]!r}")
    if len(held) > MAX_FAULTS_SHOWN:
        doc.fault("placeholder", f'{len(held)} "[xm" texts in all')
    return text, skip


def check_root_tag(doc, text, kind="zhsdykyjbgbYwbw", schema=SCHEMA_FILE, blanks="  "):
    """The root start tag as written for the document type: the return has two blanks before
    xmlns, the schedules one."""
    end = text.find(">")
    tag = text[:end + 1] if end >= 0 else text[:200]
    m = re.search(r'\sxmlns="([^"]*)"', tag)
    ns = m.group(1) if m else ""
    if not ns or re.search(r"\s", ns):
        doc.fault("root", f"no usable namespace URI in xmlns: {tag[:300]!r}")
    expected = (f'<taxML xsi:type="{kind}" bbh="String" xmlbh="String" xmlmc="String" '
                f'xsi:schemaLocation="{ns} {schema}"{blanks}xmlns="{ns}" xmlns:xsi="{XSI_NS}">')
    if tag != expected:
        i = next((k for k in range(min(len(tag), len(expected))) if tag[k] != expected[k]),
                 min(len(tag), len(expected)))
        doc.fault("root", f"start tag differs at character {i}: has {tag[max(0, i - 20):i + 30]!r}, "
                  f"expected {expected[max(0, i - 20):i + 30]!r}")
    return ns


def leaf_texts(doc, where, elem, names):
    """The texts of a row's children by name, after checking their names, order and leaf form."""
    got = [local(c.tag) for c in elem]
    if got != names:
        missing = [n for n in names if n not in got]
        extra = [n for n in got if n not in names]
        doubled = sorted({n for n in got if got.count(n) > 1})
        if missing:
            doc.fault(where, f"missing element(s) {', '.join(missing)}")
        if extra:
            doc.fault(where, f"unexpected element(s) {', '.join(extra)}")
        if doubled:
            doc.fault(where, f"element(s) written twice: {', '.join(doubled)}")
        if not missing and not extra and not doubled:
            k = next(i for i, (a, b) in enumerate(zip(got, names)) if a != b)
            doc.fault(where, f"elements out of order: position {k + 1} holds <{got[k]}>, "
                      f"expected <{names[k]}>")
    texts = {}
    for c in elem:
        name = local(c.tag)
        if len(c):
            doc.fault(where, f"element <{name}> holds child elements")
        texts.setdefault(name, c.text or "")
    return texts


def no_stray_text(doc, where, elem):
    """Elements that hold elements carry no text of their own, and nothing follows an end tag."""
    for e in elem.iter():
        if len(e) and e.text:
            doc.fault(where, f"text {e.text[:20]!r} inside <{local(e.tag)}>")
        if e is not elem and e.tail:
            doc.fault(where, f"text {e.tail[:20]!r} after </{local(e.tag)}>")


def parse_date(doc, where, name, value):
    if not DATE_FORM.fullmatch(value):
        doc.fault(where, f"<{name}> {value!r} is not a date yyyy-mm-dd")
        return None
    try:
        return datetime.date.fromisoformat(value)
    except ValueError:
        doc.fault(where, f"<{name}> {value!r} is no calendar day")
        return None


def check_head(doc, head):
    h = leaf_texts(doc, "head", head, HEAD_ELEMENTS)
    for name, value in (("kjywrlx", "2"), ("slrDm", "99999999999"), ("slrxm", "受理人"),
                        ("dljgr", ""), ("dljgjbrxm", ""), ("dljgjbrzyzjhm", "")):
        if name in h and h[name] != value:
            doc.fault("head", f"<{name}> is {h[name]!r}, expected {value!r}")
    if "sblxDm" in h and not INTEGER_FORM.fullmatch(h["sblxDm"]):
        doc.fault("head", f"<sblxDm> {h['sblxDm']!r} is not a decimal integer")
    if "sffbmsb" in h and h["sffbmsb"] not in ("Y", "N"):
        doc.fault("head", f"<sffbmsb> {h['sffbmsb']!r} is neither Y nor N")
    days = {n: parse_date(doc, "head", n, h[n])
            for n in ("skssqq", "skssqz", "tbrq1", "dlsbrq", "slrq") if n in h}
    first, last = days.get("skssqq"), days.get("skssqz")
    if first and first.day != 1:
        doc.fault("head", f"<skssqq> {h['skssqq']} is not the first day of a month")
    if first and last:
        end = calendar.monthrange(first.year, first.month)[1]
        if (last.year, last.month, last.day) != (first.year, first.month, end):
            doc.fault("head", f"<skssqz> {h['skssqz']} is not the last day of the month of "
                      f"<skssqq> {h['skssqq']}")
    # The three are "today", written by one template.
    today = {h[n] for n in ("tbrq1", "dlsbrq", "slrq") if days.get(n)}
    if len(today) > 1:
        doc.fault("head", f"<tbrq1>, <dlsbrq> and <slrq> differ: {sorted(today)}")


def check_rate(doc, where, value):
    if not RATE_FORM.fullmatch(value):
        doc.fault(where, f"<sl1> {value!r} is not a rate in shortest form (SL/100: 0.03, 0.1, 0.025)")
    elif not Decimal("0") < Decimal(value) <= Decimal("1"):
        doc.fault(where, f"<sl1> {value!r} is no fraction between 0 and 1 (SL/100)")


def amount(value):
    """The exact value of an amount text, 0 for an empty one; None when it is no number."""
    if value == "":
        return Decimal(0)
    return Decimal(value) if AMOUNT_FORM.fullmatch(value) else None


def row_where(kind, index, texts):
    xh = texts.get("xh")
    return f"{kind} row {index}" + (f" (xh {xh})" if xh else "")


def check_numbering(doc, kind, rows):
    for i, texts in enumerate(rows, 1):
        if texts.get("xh") is not None and texts["xh"] != str(i):
            doc.fault(row_where(kind, i, texts), f"<xh> is {texts['xh']!r}, expected {i} (rows count from 1)")
            return


def check_details(doc, lst):
    rows = []
    for i, row in enumerate(lst, 1):
        if local(row.tag) != "zhsdykyjbgbLjMx":
            doc.fault(f"detail row {i}", f"<{local(row.tag)}> in the detail list")
            continue
        texts = leaf_texts(doc, f"detail row {i}", row, DETAIL_ELEMENTS)
        where = row_where("detail", i, texts)
        if "sfmxsb" in texts and texts["sfmxsb"] not in ("0", "1"):
            doc.fault(where, f"<sfmxsb> {texts['sfmxsb']!r} is neither 1 nor 0")
        if "bqsbsjbz" in texts and not INTEGER_FORM.fullmatch(texts["bqsbsjbz"]):
            doc.fault(where, f"<bqsbsjbz> {texts['bqsbsjbz']!r} is not a decimal integer")
        if "sl1" in texts:
            check_rate(doc, where, texts["sl1"])
        for _, name in TOTAL_ELEMENTS:
            if name in texts and amount(texts[name]) is None:
                doc.fault(where, f"<{name}> {texts[name]!r} is not a number")
        rows.append(texts)
    check_numbering(doc, "detail", rows)
    return rows


def check_summary(doc, lst):
    rows = []
    for i, row in enumerate(lst, 1):
        if local(row.tag) != "zhsdykyjbgbLjHzMx":
            doc.fault(f"summary row {i}", f"<{local(row.tag)}> in the summary list")
            continue
        texts = leaf_texts(doc, f"summary row {i}", row, SUMMARY_ELEMENTS)
        if "sl1" in texts:
            check_rate(doc, row_where("summary", i, texts), texts["sl1"])
        rows.append(texts)
    check_numbering(doc, "summary", rows)
    return rows


def column_sums(rows, name):
    """The total a generator may write for one element: the sum of each row's amount as an exact
    four-decimal value (either way of rounding a longer text), rounded to cents away from zero."""
    values = [amount(r.get(name, "")) for r in rows]
    if any(v is None for v in values):
        return None
    sums = set()
    for rounding in (ROUND_HALF_EVEN, ROUND_HALF_UP, None):
        s = sum((v if rounding is None else v.quantize(BASIS_POINT, rounding) for v in values), Decimal(0))
        sums.add(s.quantize(CENT, ROUND_HALF_UP))
    return sums


def check_totals(doc, totals, rows):
    """The totals' form, and their sums when the detail list is there (rows is None when not)."""
    texts = leaf_texts(doc, "totals", totals, [t for t, _ in TOTAL_ELEMENTS])
    for total, name in TOTAL_ELEMENTS:
        value = texts.get(total)
        if value is None:
            continue
        if not TOTAL_FORM.fullmatch(value) or value == "-0.00":
            doc.fault("totals", f"<{total}> {value!r} is not an amount with exactly two decimals")
            continue
        sums = column_sums(rows, name) if rows is not None else None
        if sums is not None and Decimal(value) not in sums:
            doc.fault("totals", f"<{total}> is {value}, but the detail rows' <{name}> add up to "
                      f"{min(sums)}")


def check_tree(doc, whole, skip, ns, summary):
    text = whole[skip:]
    try:
        root = ET.fromstring(text)
    except ET.ParseError as e:
        line, column = e.position
        where = ""
        if line == 1:  # the parser counts characters
            where = f", {place_of(whole, skip + column)}"
        doc.fault("xml", f"not well-formed: {e}{where}")
        return
    for e in root.iter():
        if not e.tag.startswith("{" + ns + "}"):
            doc.fault("xml", f"<{e.tag}> is outside the namespace {ns!r}")
            break
    no_stray_text(doc, "xml", root)
    parts = [local(c.tag) for c in root]
    if parts != ["head", "body", "bodyAffix"]:
        doc.fault("root", f"children are {parts}, expected head, body, bodyAffix")
    if not text.endswith("</body><bodyAffix>text</bodyAffix></taxML>"):
        doc.fault("affix", f"does not end with </body><bodyAffix>text</bodyAffix></taxML>: ends {text[-60:]!r}")
    head, body = root.find("{%s}head" % ns), root.find("{%s}body" % ns)
    if head is not None:
        check_head(doc, head)
    if body is None:
        return
    lists = [local(c.tag) for c in body]
    want = {"present": [["zhsdykyjbgbLjMxLb", "zhsdykyjbgbLjHzMxLb", "zhsdykyjbgbLjMxHj"]],
            "absent": [["zhsdykyjbgbLjMxLb", "zhsdykyjbgbLjMxHj"]]}
    want["either"] = want["present"] + want["absent"]
    if lists not in want[summary]:
        doc.fault("body", f"holds {lists}; expected " + " or ".join(", ".join(w) for w in want[summary]))
    details = body.find("{%s}zhsdykyjbgbLjMxLb" % ns)
    rows = check_details(doc, details) if details is not None else None
    hz = body.find("{%s}zhsdykyjbgbLjHzMxLb" % ns)
    hz_rows = check_summary(doc, hz) if hz is not None else []
    totals = body.find("{%s}zhsdykyjbgbLjMxHj" % ns)
    if totals is not None:
        check_totals(doc, totals, rows)
    doc.rows = len(rows or []) + len(hz_rows)


def schedule_type(text):
    """The xsi:type of the root start tag when it names a schedule document, else None."""
    m = re.match(r'<taxML xsi:type="([^"]*)"', text)
    return m.group(1) if m and m.group(1) in SCHEDULES else None


def slash_day(doc, where, name, value):
    m = SLASH_DATE_FORM.fullmatch(value)
    if not m:
        doc.fault(where, f"<{name}> {value!r} is not a day yyyy/M/d without leading zeros")
        return None
    try:
        return datetime.date(int(m.group(1)), int(m.group(2)), int(m.group(3)))
    except ValueError:
        doc.fault(where, f"<{name}> {value!r} is no calendar day")
        return None


def check_schedule_row(doc, kind, where, t):
    for name in SCHEDULE_AMOUNTS & t.keys():
        if not SHORT_AMOUNT_FORM.fullmatch(t[name]):
            doc.fault(where, f"<{name}> {t[name]!r} is not an amount in shortest form (1200, 1200.5)")
    if kind == "jmssxbgbYwbw" and t.get("ssyhlx") not in (None, "1", "2"):
        doc.fault(where, f"<ssyhlx> {t['ssyhlx']!r} is neither 1 nor 2")
    # A policy without an effective date has the element empty.
    if kind == "syjkbxYwbw" and t.get("bdsxrq"):
        parse_date(doc, where, "bdsxrq", t["bdsxrq"])
    if kind == "gyjzkcYwbw":
        if t.get("kcbl") not in (None, "0.3", "1"):
            doc.fault(where, f"<kcbl> {t['kcbl']!r} is neither 0.3 nor 1")
        for name in ("szdwszsfDm", "szdwszsfmc", "szdwdjxh"):
            if t.get(name):
                doc.fault(where, f"<{name}> is {t[name]!r}, expected empty")
        first = slash_day(doc, where, "skssqq", t["skssqq"]) if "skssqq" in t else None
        last = slash_day(doc, where, "skssqz", t["skssqz"]) if "skssqz" in t else None
        if "jzrq" in t:
            slash_day(doc, where, "jzrq", t["jzrq"])
        if first and first.day != 1:
            doc.fault(where, f"<skssqq> {t['skssqq']} is not the first day of a month")
        if first and last:
            end = calendar.monthrange(first.year, first.month)[1]
            if (last.year, last.month, last.day) != (first.year, first.month, end):
                doc.fault(where, f"<skssqz> {t['skssqz']} is not the last day of the month of "
                          f"<skssqq> {t['skssqq']}")
        if "jzje" in t and "kcje" in t and SHORT_AMOUNT_FORM.fullmatch(t["jzje"]) \
                and SHORT_AMOUNT_FORM.fullmatch(t["kcje"]) and Decimal(t["kcje"]) > Decimal(t["jzje"]):
            doc.fault(where, f"<kcje> {t['kcje']} is more than <jzje> {t['jzje']}")


def check_schedule(doc, whole, skip, kind):
    schema, list_name, row_name, elements = SCHEDULES[kind]
    text = whole[skip:]
    check_root_tag(doc, text, kind, schema, " ")
    if not text.endswith(f"</{list_name}></taxML>"):
        doc.fault("end", f"does not end with </{list_name}></taxML>: ends {text[-60:]!r}")
    try:
        root = ET.fromstring(text)
    except ET.ParseError as e:
        doc.fault("xml", f"not well-formed: {e}")
        return
    no_stray_text(doc, "xml", root)
    parts = [local(c.tag) for c in root]
    if parts != [list_name]:
        doc.fault("root", f"children are {parts}, expected {list_name}")
        return
    rows = []
    for i, row in enumerate(root[0], 1):
        if local(row.tag) != row_name:
            doc.fault(f"row {i}", f"<{local(row.tag)}> in the list <{list_name}>")
            continue
        t = leaf_texts(doc, f"row {i}", row, elements)
        check_schedule_row(doc, kind, f"row {i}", t)
        rows.append(t)
    number = elements[0]
    for i, t in enumerate(rows, 1):
        if t.get(number) is not None and t[number] != str(i):
            doc.fault(f"row {i}", f"<{number}> is {t[number]!r}, expected {i} (rows count from 1)")
            break
    if not rows:
        doc.fault("list", "a listed schedule holds no row")
    kinds = [t.get("ssyhlx") for t in rows if t.get("ssyhlx") in ("1", "2")]
    if kinds != sorted(kinds):
        doc.fault("list", "a tax-exempt income row (ssyhlx 2) comes before a tax-reduction row (ssyhlx 1)")
    doc.rows = len(rows)


def check_file(path, summary):
    doc = Document(path)
    try:
        size = os.path.getsize(path)
        if size > MAX_BYTES:
            doc.fault("", f"{size} bytes, more than the {MAX_BYTES} this check reads")
            return doc
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        doc.fault("", f"cannot read: {e.strerror}")
        return doc
    read = check_bytes(doc, data)
    if read is None:
        return doc
    whole, skip = read
    kind = schedule_type(whole[skip:])
    if kind:
        check_schedule(doc, whole, skip, kind)
        return doc
    ns = check_root_tag(doc, whole[skip:])
    check_tree(doc, whole, skip, ns, summary)
    return doc


def main(argv):
    parser = argparse.ArgumentParser(description="Check comprehensive-income return documents.")
    parser.add_argument("--summary", choices=("present", "absent", "either"), default="either",
                        help="whether the body must hold the summary list (default: either)")
    parser.add_argument("documents", nargs="+")
    args = parser.parse_args(argv)
    faults, rows = [], 0
    for path in args.documents:
        doc = check_file(path, args.summary)
        faults += doc.faults
        rows += doc.rows
    if not faults:
        print(f"OK {rows} rows")
        return 0
    for line in faults[:MAX_FAULTS_SHOWN]:
        print(line)
    if len(faults) > MAX_FAULTS_SHOWN:
        print(f"... and {len(faults) - MAX_FAULTS_SHOWN} more faults")
    print(f"FAILED: {len(faults)} fault(s)")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
