#!/usr/bin/env python3
"""Proves taxml_check.py on hand-made documents: it passes the good ones and names the fault of
each bad one.

    taxml_check_selftest.py CASES_FOLDER
"""
import contextlib
import io
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "taxml_check.py")
sys.path.insert(0, HERE)
import taxml_check  # noqa: E402

# (document, summary flag, expected outcome: "OK ..." or a text the fault list must hold)
CASES = [
    ("good.xml", "absent", "OK 2 rows"),
    ("good.xml", "either", "OK 2 rows"),
    ("good_with_summary.xml", "present", "OK 3 rows"),
    ("good.xml", "present", "body: holds"),
    ("good_with_summary.xml", "absent", "body: holds"),
    ("bad_missing_element.xml", "absent", "detail row 2: missing element(s) ljfy"),
    ("bad_swapped_elements.xml", "absent", "position 13 holds <ljsre>, expected <bqsre>"),
    ("bad_line_break.xml", "absent", "stray LF at character 2373, after </zhsdykyjbgbLjMx>"),
    ("bad_declaration_lf.xml", "absent", "does not start with exactly"),
    ("bad_wrong_total.xml", "absent", "<hjSybxf> is 50.12, but the detail rows' <sybxf> add up to 50.13"),
    ("bad_total_form.xml", "absent", "<hjBqsre> '15000.0' is not an amount with exactly two decimals"),
    ("bad_rate_form.xml", "absent", "detail row 2 (xh 2): <sl1> '0.20' is not a rate in shortest form"),
    ("bad_rate_percent.xml", "absent", "detail row 1 (xh 1): <sl1> '3' is no fraction"),
    ("bad_placeholder.xml", "absent", "detail row 2, element <nsrxm>"),
    ("bad_root_tag.xml", "absent", "root: start tag differs at character 157"),
    ("bad_period.xml", "absent", "<skssqz> 2019-02-27 is not the last day of the month"),
    ("bad_unescaped.xml", "absent", "not well-formed"),
    ("bad_summary_row.xml", "present", "summary row 1: missing element(s) sl1"),
    # The schedule documents (the summary flag does not apply to them).
    ("good_schedule_donations.xml", "either", "OK 2 rows"),
    ("good_schedule_exemptions.xml", "present", "OK 2 rows"),
    ("good_schedule_health.xml", "absent", "OK 1 rows"),
    ("bad_schedule_root_blanks.xml", "either", "root: start tag differs at character 148"),
    ("bad_schedule_amount_form.xml", "either", "row 2: <jzje> '1200.50' is not an amount in shortest form"),
    ("bad_schedule_ratio.xml", "either", "row 1: <kcbl> '0.30' is neither 0.3 nor 1"),
    ("bad_schedule_period.xml", "either", "<skssqz> 2020/3/30 is not the last day of the month"),
    ("bad_schedule_date_form.xml", "either", "<jzrq> '2020-03-05' is not a day yyyy/M/d"),
    ("bad_schedule_numbering.xml", "either", "row 2: <mxxh> is '3', expected 2"),
    ("bad_schedule_kinds_order.xml", "either", "(ssyhlx 2) comes before a tax-reduction row"),
    ("bad_schedule_missing_element.xml", "either", "row 1: missing element(s) bdsxrq"),
    ("bad_schedule_empty.xml", "either", "a listed schedule holds no row"),
    ("bad_schedule_effective_date.xml", "either", "row 1: <bdsxrq> '2019/1/1' is not a date yyyy-mm-dd"),
]


def run_checker(args, own_process):
    """Exit status and output of the checker: in this process, which saves a start per case, or
    as a program of its own, which proves the command line."""
    if own_process:
        run = subprocess.run([sys.executable, CHECKER] + args, capture_output=True, text=True, timeout=60)
        return run.returncode, run.stdout + run.stderr
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        status = taxml_check.main(args)
    return status, out.getvalue()


def main(folder):
    failures = passed = 0
    for i, (name, summary, expected) in enumerate(CASES):
        status, out = run_checker(["--summary", summary, os.path.join(folder, name)],
                                  own_process=i in (0, len(CASES) - 1))
        want_ok = expected.startswith("OK ")
        good = expected in out and status == (0 if want_ok else 1)
        if want_ok:
            good = good and out.strip() == expected
        passed += good
        if not good:
            failures += 1
            print(f"FAIL {name} --summary {summary}: exit {status}, expected "
                  f"{'0' if want_ok else '1'} and {expected!r}\n{out}")
    # Every document of the folder is proved by some case.
    unused = sorted(set(f for f in os.listdir(folder) if f.endswith(".xml")) - {c[0] for c in CASES})
    for name in unused:
        failures += 1
        print(f"FAIL {name}: no case runs it")
    print(f"{passed} of {len(CASES)} cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
