#!/usr/bin/python3
"""Makes the report template the Docwright tests fill, with python-docx (a writer apart from ours).

Usage: make_template.py <out.docx|out.dotx>
Bookmarks: "reportTitle" around the run "[title]" of the second paragraph, "labName" around "[lab]",
"colStart" in the first cell of column 2 of the 4 x 3 table, "rowStart" in the first cell of row 3, and
"LogPic" around the run "[logo]". A header text "Template header" at 8 pt. A .dotx is written with the
template content type.
"""
import sys
import zipfile

import docx
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Pt

_next = [10]


def bookmark_around(run, name):
    i = str(_next[0])
    _next[0] += 1
    s = OxmlElement('w:bookmarkStart')
    s.set(qn('w:id'), i)
    s.set(qn('w:name'), name)
    e = OxmlElement('w:bookmarkEnd')
    e.set(qn('w:id'), i)
    run._r.addprevious(s)
    run._r.addnext(e)


def bookmark_in(paragraph, name):
    run = paragraph.add_run('')
    bookmark_around(run, name)


def main(out):
    d = docx.Document()
    d.add_paragraph('Template cover')
    p = d.add_paragraph('Title: ')
    r = p.add_run('[title]')
    r.bold = True
    r.font.size = Pt(15)
    bookmark_around(r, 'reportTitle')
    p = d.add_paragraph('Lab: ')
    bookmark_around(p.add_run('[lab]'), 'labName')
    t = d.add_table(rows=4, cols=3)
    t.style = 'Table Grid'
    bookmark_in(t.cell(0, 1).paragraphs[0], 'colStart')
    bookmark_in(t.cell(2, 0).paragraphs[0], 'rowStart')
    p = d.add_paragraph('Logo: ')
    bookmark_around(p.add_run('[logo]'), 'LogPic')
    hp = d.sections[0].header.paragraphs[0]
    hr = hp.add_run('Template header')
    hr.font.size = Pt(8)
    d.save(out)
    if out.endswith('.dotx'):
        src = zipfile.ZipFile(out)
        items = [(i, src.read(i.filename)) for i in src.infolist()]
        src.close()
        with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
            for info, data in items:
                if info.filename == '[Content_Types].xml':
                    data = data.replace(b'wordprocessingml.document.main+xml',
                                        b'wordprocessingml.template.main+xml')
                z.writestr(info.filename, data)


if __name__ == '__main__':
    main(sys.argv[1])
