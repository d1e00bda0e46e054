"""The bookmarks of a document read with python-docx, for the readers of the report tests.

bookmark_texts(document) maps each bookmark's name to the text of the runs between its start and its end
(bookmarks may overlap: a run counts for every bookmark open at it).
"""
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
