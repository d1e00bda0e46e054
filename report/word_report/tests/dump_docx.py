#!/usr/bin/python3
"""Prints what python-docx (and, where it is silent, the package XML) reads from a .docx, one fact a line:

P|<alignment>|<text>                      every body paragraph
R|<bold>|<size pt>|<colour>|<text>        every run of the body's paragraphs (not in tables)
C|<table>|<row>|<tc>|<gridSpan>|<vMerge>|<fill>|<diagonal>|<vAlign>|<text>   every cell element
TA|<table>|<alignment>                    every table's alignment
CR|<table>|<row>|<tc>|<colour>|<text>     every run in a cell
B|<name>|<text>                           every bookmark's text
H|<type>|<text>|<sizes>                   header parts by type (default, first)
F|<type>|<text>|<page field 0/1>          footer parts by type
S|titlePg|<0/1>
I|<cx>|<cy>                               inline pictures
A|<x>|<y>|<cx>|<cy>                       anchored pictures
"""
import sys

import docx
from docx.oxml.ns import qn

W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'


def text_of(el):
    out = []
    for n in el.iter():
        if n.tag == W + 't':
            out.append(n.text or '')
        elif n.tag == W + 'tab':
            out.append('\t')
    return ''.join(out)


def val(el, path):
    if el is None:
        return ''
    found = el.find(path)
    if found is None:
        return ''
    return found.get(qn('w:val'), 'on')


def bookmarks(body):
    res = {}
    items = list(body.iter())
    for i, n in enumerate(items):
        if n.tag == W + 'bookmarkStart':
            bid = n.get(qn('w:id'))
            text = []
            for m in items[i + 1:]:
                if m.tag == W + 'bookmarkEnd' and m.get(qn('w:id')) == bid:
                    break
                if m.tag == W + 't':
                    text.append(m.text or '')
            res[n.get(qn('w:name'))] = ''.join(text)
    return res


def main(path):
    d = docx.Document(path)
    body = d.element.body
    for p in d.paragraphs:
        al = p.alignment
        print('P|%s|%s' % ('' if al is None else int(al), p.text))
        for r in p.runs:
            size = r.font.size.pt if r.font.size is not None else ''
            col = r.font.color.rgb if r.font.color is not None and r.font.color.type is not None else ''
            print('R|%s|%s|%s|%s' % ('' if r.bold is None else int(r.bold), size, col, r.text))
    for ti, t in enumerate(d.tables, 1):
        print('TA|%d|%s' % (ti, '' if t.alignment is None else int(t.alignment)))
        for ri, tr in enumerate(t._tbl.tr_lst, 1):
            for ci, tc in enumerate(tr.tc_lst, 1):
                pr = tc.tcPr
                span = val(pr, qn('w:gridSpan')) or '1'
                vm = val(pr, qn('w:vMerge'))
                fill = ''
                diag = ''
                valign = ''
                if pr is not None:
                    shd = pr.find(qn('w:shd'))
                    fill = shd.get(qn('w:fill')) if shd is not None else ''
                    b = pr.find(qn('w:tcBorders'))
                    diag = val(b, qn('w:tl2br')) if b is not None else ''
                    valign = val(pr, qn('w:vAlign'))
                text = '\\n'.join(text_of(p) for p in tc.iter(W + 'p'))
                print('C|%d|%d|%d|%s|%s|%s|%s|%s|%s' % (ti, ri, ci, span, vm, fill, diag, valign, text))
                for r in tc.iter(W + 'r'):
                    rpr = r.find(qn('w:rPr'))
                    print('CR|%d|%d|%d|%s|%s' % (ti, ri, ci, val(rpr, qn('w:color')), text_of(r)))
    for name, text in bookmarks(body).items():
        print('B|%s|%s' % (name, text))
    s = d.sections[0]
    sect = s._sectPr
    print('S|titlePg|%d' % (1 if sect.find(qn('w:titlePg')) is not None else 0))
    part = d.part
    for kind, tag in (('H', 'w:headerReference'), ('F', 'w:footerReference')):
        for ref in sect.findall(qn(tag)):
            sub = part.related_parts[ref.get(qn('r:id'))]
            el = sub.element
            text = '\\n'.join(text_of(p) for p in el.iter(W + 'p'))
            if kind == 'H':
                sizes = ','.join(sorted({val(r.find(qn('w:rPr')), qn('w:sz')) for r in el.iter(W + 'r')}))
                print('H|%s|%s|%s' % (ref.get(qn('w:type')), text, sizes))
            else:
                page = any((n.text or '').split()[:1] == ['PAGE'] for n in el.iter(W + 'instrText'))
                print('F|%s|%s|%d' % (ref.get(qn('w:type')), text, 1 if page else 0))
    for shape in d.inline_shapes:
        print('I|%d|%d' % (shape.width, shape.height))
    WP = '{http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing}'
    for a in body.iter(WP + 'anchor'):
        x = a.find(WP + 'positionH/' + WP + 'posOffset').text
        y = a.find(WP + 'positionV/' + WP + 'posOffset').text
        ext = a.find(WP + 'extent')
        print('A|%s|%s|%s|%s' % (x, y, ext.get('cx'), ext.get('cy')))


if __name__ == '__main__':
    main(sys.argv[1])
