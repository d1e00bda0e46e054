#!/usr/bin/python3
"""Reads a ride-through report with python-docx and prints what a reader finds in it as one JSON object:
"bookmarks" (each bookmark's name and the text of the runs between its start and its end) and "pictures"
(the number of pictures the document holds).

Usage: read_report.py <document.docx>
"""
import json
import os
import sys

import docx

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'tests', 'support'))
from docx_bookmarks import bookmark_texts  # noqa: E402


document = docx.Document(sys.argv[1])
print(json.dumps({'bookmarks': bookmark_texts(document), 'pictures': len(document.inline_shapes)},
                 ensure_ascii=False))
