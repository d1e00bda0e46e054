#!/usr/bin/python3
"""Checks a flicker unit report (.docx) against the result file it was made from, read apart from the
suite's code: the period values come from flicker_ref.py's reading of the .f33, the texts are formatted
here.

Usage: report_check.py FILE.f33 UNIT DOCUMENT.docx   (UNIT counted from 1)
Prints one line per difference and exits 1 when there is any; prints "ok" otherwise.
       report_check.py --values DOCUMENT.docx
Prints the document's labelled values ("label<TAB>value"), the conclusion ("测试结论<TAB>...") and the
period table's rows (cells joined by TAB).
"""
import os
import sys

import docx

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flicker_ref  # noqa: E402


def labelled_values(document):
    """The label/value pairs of the document's two-column-pair tables."""
    values = {}
    for table in document.tables:
        if table.rows[0].cells[0].text == 'No.':
            continue
        for row in table.rows:
            cells = [c.text for c in row.cells]
            for i in range(0, len(cells) - 1, 2):
                values.setdefault(cells[i], cells[i + 1])
    return values


def period_table(document):
    for table in document.tables:
        if len(table.columns) == 5 and table.rows[0].cells[0].text == 'No.':
            return [[c.text for c in row.cells] for row in table.rows]
    return None


def expected_rows(f, unit):
    s = f['settings']
    n = s['periodCount']
    r = flicker_ref.unit_results(f['frames'], unit, n)
    rows = [['No.', 'dc (%.2f%%)' % s['dcLimit'], 'dmax (%.2f%%)' % s['dmaxLimit'],
             'dt (%.2f%%),%d ms' % (s['dtLimit'], s['dtTime']), 'pst (%.2f)' % s['pstLimit']]]

    def text(value, form):
        if value == -1:
            return '无数据'
        if value < 0 or value > 999999999:
            return '无效值'
        return form % value

    for p in range(n):
        pst = r['pst'][p] if p < len(r['pst']) else -1.0
        rows.append([str(p + 1), text(flicker_ref.period_value(r, 'dc', p, n), '%f%%'),
                     text(flicker_ref.period_value(r, 'dmax', p, n), '%f%%'),
                     text(flicker_ref.period_value(r, 'dt', p, n), '%.2f'), text(pst, '%.2f')])
    return rows, r


def main(argv):
    if len(argv) == 3 and argv[1] == '--values':
        document = docx.Document(argv[2])
        for label, value in labelled_values(document).items():
            print('%s\t%s' % (label, value))
        for p in document.paragraphs:
            if p.text.startswith('测试结论：'):
                print('测试结论\t%s' % p.text[len('测试结论：'):])
        for row in period_table(document) or []:
            print('\t'.join(row))
        return 0
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    f = flicker_ref.read_file(argv[1])
    unit = int(argv[2]) - 1
    document = docx.Document(argv[3])
    problems = []
    rows, r = expected_rows(f, unit)
    got = period_table(document)
    if got is None:
        problems.append('no period table')
    elif got != rows:
        for k, (a, b) in enumerate(zip(got, rows)):
            if a != b:
                problems.append('row %d: %s, expected %s' % (k + 1, a, b))
        if len(got) != len(rows):
            problems.append('%d rows, expected %d' % (len(got), len(rows)))
    s = f['settings']
    verdict = flicker_ref.verdict_flicker(s, r) if s['testMode'] == 151 else flicker_ref.verdict_dmax(s, r)
    conclusion = [p.text for p in document.paragraphs if p.text.startswith('测试结论：')]
    done = flicker_ref.completed(s, r)
    if s['periodCount'] > 0 and done < s['periodCount']:
        # Stopped before its periods were complete: the conclusion says so.
        want = '测试结论：' + flicker_ref.verdict_text(verdict, done, s['periodCount'])
    else:
        want = '测试结论：' + {0: '失败', 1: '通过', 2: 'NA'}.get(verdict, '')
    if conclusion != [want]:
        problems.append('conclusion %s, expected %s' % (conclusion, want))
    values = labelled_values(document)
    plt = r['plt']
    if plt is None:
        want_plt = '未测得Plt'  # no frame of the test brought a Plt
    else:
        want_plt = '%f' % plt + ('无效数据' if s['pltCheck'] != 1 else
                                 '失败' if flicker_ref.exceeds(plt, s['pltLimit']) else '通过')
    expected = {'Plt': want_plt, '测试单元': '单元%d' % (unit + 1), 'Plt限值': 'Plt (%f)' % s['pltLimit'],
                '测试电压': '%f' % r['u'], '测试频率': '%f' % r['f'], '测试标准': 'IEC61000-3-3',
                '额定电压': '%d V' % int(s['unValue']), '周期次数': '%d次周期' % s['periodCount']}
    for label, want_text in expected.items():
        if values.get(label) != want_text:
            problems.append('%s: %r, expected %r' % (label, values.get(label), want_text))
    for line in problems:
        print(line)
    if not problems:
        print('ok')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
