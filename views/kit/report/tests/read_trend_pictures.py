#!/usr/bin/python3
"""Writes the pictures of a trend report, as python-docx finds them in the document's body in reading
order, to <folder>/picture<n>.<ext> (n from 0) and prints each file's path, one a line.

Usage: read_trend_pictures.py <document.docx> <folder>"""
import os
import sys

import docx
from docx.oxml.ns import qn

document = docx.Document(sys.argv[1])
os.makedirs(sys.argv[2], exist_ok=True)
n = 0
for blip in document.element.body.iter(qn('a:blip')):
    part = document.part.related_parts[blip.get(qn('r:embed'))]
    path = os.path.join(sys.argv[2], 'picture%d%s' % (n, os.path.splitext(part.partname)[1]))
    with open(path, 'wb') as out:
        out.write(part.blob)
    print(path)
    n += 1
