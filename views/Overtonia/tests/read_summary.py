#!/usr/bin/python3
"""Prints what python-docx reads from a filled summary: every paragraph's text (body and table cells), one a
line, as "text<TAB>colour of its last coloured run", then "inline <count of inline pictures>"."""
import sys

import docx

document = docx.Document(sys.argv[1])


def show(paragraph):
    colour = ''
    for run in paragraph.runs:
        if run.font.color is not None and run.font.color.rgb is not None:
            colour = str(run.font.color.rgb)
    print('%s\t%s' % (paragraph.text, colour))


for paragraph in document.paragraphs:
    show(paragraph)
for table in document.tables:
    for row in table.rows:
        for cell in row.cells:
            for paragraph in cell.paragraphs:
                show(paragraph)
print('inline %d' % len(document.inline_shapes))
