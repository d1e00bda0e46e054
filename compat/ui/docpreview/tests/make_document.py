#!/usr/bin/python3
"""Writes a one-page Word document with a large black heading and a filled table: the page the preview
shows is far from white wherever the text stands."""
import sys

import docx
from docx.shared import Pt

document = docx.Document()
heading = document.add_paragraph()
run = heading.add_run("预览 Preview")
run.font.size = Pt(48)
run.bold = True
table = document.add_table(rows=4, cols=3)
table.style = "Table Grid"
for r, row in enumerate(table.rows):
    for c, cell in enumerate(row.cells):
        cell.text = "%d.%d" % (r, c)
document.save(sys.argv[1])
