#!/usr/bin/env python3
"""Adds up the JUnit reports of every suite and prints 'N passed, N failed'.

Exits non-zero when anything failed or when no report holds a test."""
import pathlib
import sys
import xml.etree.ElementTree as ET

passed = failed = skipped = 0
for report in sorted(pathlib.Path(sys.argv[1]).glob("*.xml")):
    try:
        tree = ET.parse(report)
    except ET.ParseError:
        print(f"{report.name}: unreadable report")
        failed += 1
        continue
    suite_failed = suite_passed = 0
    for case in tree.iter("testcase"):
        if case.find("skipped") is not None or case.get("status") in ("notrun", "disabled"):
            skipped += 1
        elif case.find("failure") is not None or case.find("error") is not None:
            suite_failed += 1
        else:
            suite_passed += 1
    # A report with no test cases but a failure count (a build that broke) still counts.
    if suite_failed == 0 and suite_passed == 0:
        for suite in tree.iter("testsuite"):
            suite_failed += int(suite.get("failures", "0")) + int(suite.get("errors", "0"))
    print(f"{report.stem}: {suite_passed} passed, {suite_failed} failed")
    passed += suite_passed
    failed += suite_failed

line = f"{passed} passed, {failed} failed"
if skipped:
    line += f", {skipped} skipped"
print(line)
sys.exit(1 if failed or passed == 0 else 0)
