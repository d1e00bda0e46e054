#!/usr/bin/python3
"""Reads a trend report .docx with python-docx and prints, one line each:

B|<bookmark>|<text>                                   the cover's bookmarks
PAGE|<heading>|<table rows>|<first cells , >|<row 2 cells , >|<pictures>   every page after a page break
ROW|<page from 1>|<cells , >                          with --rows: every table row of every page
"""
import sys

import docx
from docx.oxml.ns import qn

W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'


def text_of(el):
    return ''.join(n.text or '' for n in el.iter(W + 't'))


def main(path, rows_wanted):
    body = docx.Document(path).element.body
    items = list(body.iter())
    for i, n in enumerate(items):
        if n.tag == W + 'bookmarkStart':
            bid, text = n.get(qn('w:id')), []
            for m in items[i + 1:]:
                if m.tag == W + 'bookmarkEnd' and m.get(qn('w:id')) == bid:
                    break
                if m.tag == W + 't':
                    text.append(m.text or '')
            print('B|%s|%s' % (n.get(qn('w:name')), ''.join(text)))
    pages = []
    for child in body:
        if child.tag == W + 'p':
            if any(b.get(qn('w:type')) == 'page' for b in child.iter(W + 'br')):
                pages.append({'heading': None, 'rows': [], 'pictures': 0})
            if not pages:
                continue
            pages[-1]['pictures'] += len(list(child.iter(W + 'drawing')))
            if pages[-1]['heading'] is None and text_of(child):
                pages[-1]['heading'] = text_of(child)
        elif child.tag == W + 'tbl' and pages:
            for tr in child.iter(W + 'tr'):
                pages[-1]['rows'].append([text_of(tc) for tc in tr.iter(W + 'tc')])
    for number, p in enumerate(pages, 1):
        rows = p['rows']
        print('PAGE|%s|%d|%s|%s|%d' % (p['heading'], len(rows), ','.join(r[0] for r in rows),
                                      ','.join(rows[1]) if len(rows) > 1 else '', p['pictures']))
        for row in rows if rows_wanted else []:
            print('ROW|%d|%s' % (number, ','.join(row)))


main(sys.argv[1], '--rows' in sys.argv[2:])
