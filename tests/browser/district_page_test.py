#!/usr/bin/env python3
"""The district page of twenty clinics in headless Chromium: the page as Chromium reads it holds
every clinic with its counts, the printed A4 pages hold them too with the table header on each
page and no row split, the Thai text is set in a Thai font, and a screenshot is made.

    district_page_test.py SAMPLE_PROGRAM OUT_DIR

Chromium missing is a failure: scripts/setup installs it."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
from html.parser import HTMLParser

SAMPLE, OUT = sys.argv[1], sys.argv[2]
WINDOW = (1500, 1400)
problems = []


def fail(message):
    print("FAIL:", message, file=sys.stderr)
    sys.exit(1)


def expect(ok, message):
    if not ok:
        problems.append(message)


def run(cmd, what):
    try:
        r = subprocess.run(cmd, capture_output=True, timeout=180)
    except subprocess.TimeoutExpired:
        fail(what + " took more than three minutes")
    if r.returncode != 0:
        fail("%s failed (%d): %s" % (what, r.returncode, r.stderr.decode(errors="replace")[-2000:]))
    return r.stdout


class Rows(HTMLParser):
    """The table's clinic rows: name, then per check its count text (None when none) and classes."""

    def __init__(self):
        super().__init__()
        self.titles, self.rows = [], []
        self.in_head = self.in_clinics = False
        self.where = None
        self.cell = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        classes = (a.get("class") or "").split()
        if tag == "thead":
            self.in_head = True
        elif tag == "tbody":
            self.in_clinics = "clinics" in classes
        elif self.in_head and tag == "span" and "t" in classes:
            self.titles.append("")
            self.where = "title"
        elif self.in_clinics and tag == "tr":
            self.rows.append({"name": "", "cells": {}})
        elif self.in_clinics and tag == "span" and "name" in classes:
            self.where = "name"
        elif self.in_clinics and tag == "td" and "data-check" in a:
            self.cell = {"count": None, "classes": classes}
            self.rows[-1]["cells"][a["data-check"]] = self.cell
        elif self.cell is not None and tag == "b":
            self.cell["count"] = ""
            self.where = "count"

    def handle_endtag(self, tag):
        if tag in ("span", "b"):
            self.where = None
        elif tag == "td":
            self.cell = None
        elif tag == "tbody":
            self.in_clinics = False
        elif tag == "thead":
            self.in_head = False

    def handle_data(self, data):
        if self.where == "title":
            self.titles[-1] += data
        elif self.where == "name":
            self.rows[-1]["name"] += data
        elif self.where == "count":
            self.cell["count"] += data


def shown(count):
    return "{:,}".format(count)


def main():
    chromium = shutil.which("chromium")
    if not chromium:
        fail("chromium is not installed (scripts/setup installs the Debian package chromium)")
    os.makedirs(OUT, exist_ok=True)
    page, expected_file = os.path.join(OUT, "district-page.html"), os.path.join(OUT, "expected.json")
    run([SAMPLE, page, expected_file], "the sample page")
    with open(expected_file, encoding="utf-8") as f:
        expected = json.load(f)
    clinics, checks, titles, latest = expected["clinics"], expected["checks"], expected["titles"], expected["latest"]
    url = "file://" + os.path.abspath(page)

    with tempfile.TemporaryDirectory() as profile:
        base = [chromium, "--headless", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
                "--hide-scrollbars", "--user-data-dir=" + profile]
        if os.geteuid() == 0:
            base.append("--no-sandbox")

        # the page as Chromium reads it
        dom = run(base + ["--dump-dom", url], "chromium --dump-dom").decode("utf-8")
        rows = Rows()
        rows.feed(dom)
        expect(rows.titles == titles, "the check titles in the header: %r" % rows.titles)
        expect([r["name"] for r in rows.rows] == clinics, "the clinic rows: %r" % [r["name"] for r in rows.rows])
        for r in rows.rows:
            for check in checks:
                want, cell = latest.get(r["name"], {}).get(check), r["cells"].get(check)
                if cell is None:
                    problems.append("%s %s: no cell" % (r["name"], check))
                elif want is None:
                    expect("failed" in cell["classes"] and cell["count"] is None,
                           "%s %s: shown as %r, not as failed" % (r["name"], check, cell))
                else:
                    expect(cell["count"] == shown(want), "%s %s: %r, not %s" % (r["name"], check, cell["count"], want))

        # printed
        pdf = os.path.join(OUT, "district-page.pdf")
        run(base + ["--no-pdf-header-footer", "--print-to-pdf=" + pdf, url], "chromium --print-to-pdf")
        info = run(["pdfinfo", pdf], "pdfinfo").decode()
        expect("(A4)" in info and "841.92 x 594.96" in info, "not A4 landscape:\n" + info)
        pages = int(next(line.split()[1] for line in info.splitlines() if line.startswith("Pages:")))
        fonts = run(["pdffonts", pdf], "pdffonts").decode()
        expect(any(t in fonts for t in ("Thai", "Loma", "Garuda", "Sarabun", "Waree", "Tahoma")),
               "no Thai font in the printed page:\n" + fonts)

        found, named, table_pages = {}, set(), set()
        titles_flat = ["".join(t.split()) for t in titles]
        for p in range(1, pages + 1):
            layout = run(["pdftotext", "-layout", "-f", str(p), "-l", str(p), pdf, "-"], "pdftotext").decode()
            flat = "".join(run(["pdftotext", "-f", str(p), "-l", str(p), pdf, "-"], "pdftotext").decode().split())
            lines = layout.splitlines()
            # a row prints as its line of counts (a failed cell's mark may sit on a line of its own),
            # beginning with the clinic's name or the end of it, then a line of changes
            for i, line in enumerate(lines):
                tokens = [t for t in line.split() if not t.startswith("ผิดพลาด")]
                for clinic in clinics:
                    counts = [shown(latest[clinic][c]) for c in checks if latest[clinic][c] is not None]
                    if len(tokens) <= len(counts) or tokens[0] not in clinic or tokens[-len(counts):] != counts:
                        continue
                    found[clinic] = p
                    table_pages.add(p)
                    marks = [[t for t in below.split() if t[0] in "▲▼" or t in ("±0", "–")]
                             for below in lines[i + 1:i + 3]]
                    expect(any(len(m) == len(counts) for m in marks),
                           "%s: its changes are not below its counts on page %d" % (clinic, p))
            if p in table_pages:
                missing = [t for t in titles_flat if t not in flat]
                expect(not missing and "หน่วยบริการ" in flat, "page %d: the header lacks %r" % (p, missing))
            named.update(c for c in clinics if "".join(c.split()) in flat)
        expect(named == set(clinics), "clinics not in the printed text: %r" % sorted(set(clinics) - named))
        expect(set(found) == set(clinics),
               "clinics whose printed row lacks their counts: %r" % sorted(set(clinics) - set(found)))
        # twenty clinics do not fit one A4 page: the header's repetition is exercised
        expect(len(table_pages) >= 2, "the table printed on %d page(s)" % len(table_pages))

        # a screenshot of the page on screen
        shot = os.path.join(OUT, "district-page.png")
        if os.path.exists(shot):
            os.remove(shot)
        run(base + ["--window-size=%d,%d" % WINDOW, "--screenshot=" + shot, url], "chromium --screenshot")
        with open(shot, "rb") as f:
            head = f.read(24)
        size = os.path.getsize(shot)
        expect(head[:8] == b"\x89PNG\r\n\x1a\n", "the screenshot is not a PNG")
        expect((int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")) == WINDOW,
               "the screenshot is not %dx%d" % WINDOW)
        # a blank or error page compresses to a few tens of kilobytes; the table is hundreds
        expect(size > 150_000, "the screenshot is %d bytes: hardly anything drawn" % size)

    if problems:
        for p in problems:
            print("FAIL:", p, file=sys.stderr)
        sys.exit(1)
    print("district page: %d clinics x %d checks; %d printed pages; screenshot %s" % (
        len(clinics), len(checks), pages, shot))


if __name__ == "__main__":
    main()
