#!/usr/bin/python3
"""Reads a ride-through report with python-docx and prints what a reader finds in it as one JSON object:
"bookmarks" (each bookmark's name and the text of the runs between its start and its end) and "pictures"
(the number of pictures the document holds).

Usage: read_report.py <document.docx>
"""
import json
import sys

import docx
from docx.oxml.ns import qn


def bookmark_texts(document):
    out = {}
    open_marks = {}
    for element in document.element.body.iter():
        if element.tag == qn('w:bookmarkStart'):
            open_marks[element.get(qn('w:id'))] = [element.get(qn('w:name')), []]
        elif element.tag == qn('w:bookmarkEnd'):
            mark = open_marks.pop(element.get(qn('w:id')), None)
            if mark:
                out[mark[0]] = ''.join(mark[1])
        elif element.tag == qn('w:t'):
            for mark in open_marks.values():
                mark[1].append(element.text or '')
    return out


document = docx.Document(sys.argv[1])
print(json.dumps({'bookmarks': bookmark_texts(document), 'pictures': len(document.inline_shapes)},
                 ensure_ascii=False))
