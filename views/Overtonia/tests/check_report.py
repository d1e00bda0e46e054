#!/usr/bin/python3
"""Reads a unit's report document with python-docx and judges its limit table against the reference.

Usage: check_report.py DOCUMENT.docx TEST.ihd_3_2 UNIT
  UNIT: the unit's channel (1..7) as the table's parent row names it.

Prints, one a line:
    bookmark <name><TAB><text><TAB><colour of its last coloured run, or empty>   (every bookmark with text)
    inline <count of inline pictures>
    table <rows> <columns>                     (the last table of the document)
    cells ok | cells <count> differ: <first differences>
    numbers <the table's numbers of orders 2 to 40, blank-separated>
The table's order rows (2 to 40) are compared with iec61000_3_2_ref.py's rows for that unit: every text
equal, numbers as the reference's rounded to four decimals.
"""

import os
import re
import subprocess
import sys

import docx
from docx.oxml.ns import qn

document_path, test_path, channel = sys.argv[1], sys.argv[2], int(sys.argv[3])
document = docx.Document(document_path)

# Bookmarks: the text of the runs between a bookmark's start and its end, in document order.
open_marks = {}
texts = {}
colours = {}
for element in document.element.body.iter():
    if element.tag == qn('w:bookmarkStart'):
        open_marks[element.get(qn('w:id'))] = element.get(qn('w:name'))
        texts.setdefault(element.get(qn('w:name')), '')
    elif element.tag == qn('w:bookmarkEnd'):
        open_marks.pop(element.get(qn('w:id')), None)
    elif element.tag == qn('w:r') and open_marks:
        text = ''.join(t.text or '' for t in element.iter(qn('w:t')))
        colour = None
        for c in element.iter(qn('w:color')):
            colour = c.get(qn('w:val'))
        for name in open_marks.values():
            texts[name] += text
            if colour and text:
                colours[name] = colour
for name in sorted(texts):
    if texts[name]:
        print('bookmark %s\t%s\t%s' % (name, texts[name], colours.get(name, '')))
print('inline %d' % len(document.inline_shapes))

table = document.tables[-1]
print('table %d %d' % (len(table.rows), len(table.columns)))

ref = subprocess.run(['/usr/bin/python3', os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                       'iec61000_3_2_ref.py'), test_path],
                     check=True, capture_output=True, text=True).stdout.splitlines()
rows, unit = {}, None
for line in ref:
    cells = line.strip().split('\t')
    if cells[0].startswith('单元'):
        unit = int(cells[0][2:])
    elif unit == channel and cells[0].isdigit():
        rows[int(cells[0])] = cells


def same(a, b):
    # The document prints the reference's number with four decimals, rounded: one line in its column.
    if a == b:
        return True  # texts, and the order column's whole numbers
    try:
        value = float(b)
    except ValueError:
        return False
    return re.fullmatch(r'-?\d+\.\d{4}', a) is not None and abs(float(a) - value) <= 0.00005 + 1e-12


differ = []
for n in range(2, 41):
    mine = [c.text for c in table.rows[n].cells]
    theirs = rows.get(n)
    if theirs is None or len(theirs) != 9 or not all(same(a, b) for a, b in zip(mine, theirs)):
        differ.append('order %d: %s vs %s' % (n, '|'.join(mine), '|'.join(theirs or [])))
print('cells ok' if not differ and len(rows) == 39 else 'cells %d differ: %s' % (len(differ), '; '.join(differ[:3])))
numbers = [c.text for n in range(2, 41) for c in table.rows[n].cells[1:] if re.fullmatch(r'-?[\d.]+', c.text)]
print('numbers ' + ' '.join(numbers))
