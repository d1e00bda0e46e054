#!/usr/bin/python3
"""Reads a lift certificate with python-docx: prints "<bookmark>=<text>" for every bookmark the document
holds (the text of the runs between its start and its end) and "picture <letter>" when an inline picture
is byte for byte one of the class pictures A.png ... G.png of the given folder.

Usage: read_certificate.py <document.docx> <pictures folder>
"""
import os
import sys

import docx

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'tests', 'support'))
from docx_bookmarks import bookmark_texts  # noqa: E402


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
