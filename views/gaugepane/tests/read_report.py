#!/usr/bin/python3
"""Reads a standby-power report with python-docx and prints what a reader finds in it, one item a line:
"header <text>" for the page header, "bookmark <name>=<text>" for every bookmark (the text of the runs
between its start and its end), "paragraph <text>" for every non-empty body paragraph outside the tables,
for each table "table <n>" followed by "row <cell 1>|<cell 2>..." per row, and "pictures <n>" for the
number of pictures the document holds.

Usage: read_report.py <document.docx>
"""
import os
import sys

import docx

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'tests', 'support'))
from docx_bookmarks import bookmark_texts  # noqa: E402


def main():
    document = docx.Document(sys.argv[1])
    for section in document.sections:
        for p in section.header.paragraphs:
            if p.text:
                print('header %s' % p.text)
    for name, text in bookmark_texts(document).items():
        print('bookmark %s=%s' % (name, text))
    for p in document.paragraphs:
        if p.text.strip():
            print('paragraph %s' % p.text)
    for n, t in enumerate(document.tables):
        print('table %d' % n)
        for row in t.rows:
            print('row ' + '|'.join(c.text for c in row.cells))
    print('pictures %d' % sum(1 for p in document.part.package.parts if p.content_type.startswith('image/')))


main()
