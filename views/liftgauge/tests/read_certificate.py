#!/usr/bin/python3
"""Reads a lift certificate with python-docx: prints "<bookmark>=<text>" for every bookmark the document
holds (the text of the runs between its start and its end) and "picture <letter>" when an inline picture
is byte for byte one of the class pictures A.png ... G.png of the given folder.

Usage: read_certificate.py <document.docx> <pictures folder>
"""
import os
import sys

import docx
from docx.oxml.ns import qn


def bookmark_texts(document):
    body = document.element.body
    out = {}
    open_marks = {}
    for element in body.iter():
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


def main():
    document = docx.Document(sys.argv[1])
    for name, text in bookmark_texts(document).items():
        print('%s=%s' % (name, text))
    pictures = {}
    for letter in 'ABCDEFG':
        with open(os.path.join(sys.argv[2], letter + '.png'), 'rb') as f:
            pictures[f.read()] = letter
    for shape in document.inline_shapes:
        rid = shape._inline.graphic.graphicData.pic.blipFill.blip.embed
        blob = document.part.related_parts[rid].blob
        print('picture', pictures.get(blob, '?'))


main()
