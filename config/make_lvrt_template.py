#!/usr/bin/python3
"""Writes the ride-through test's report template, a Word template (.dotx) made with the standard library
only.

Usage: make_lvrt_template.py <out.dotx>
Each value an empty bookmark in the right-hand cell of its row, filled by the report of a test: the logo
"LogoImage"; the cover values labName, labPosition, person, devName, lightSensor, temperature, airSpeed,
time, mdevName, mdevSerialNumber, mdevManufacturer; the test's ratings (DropDownU, P) and its evaluated
values (the voltages and currents of each phase before, during and after the dip, the powers, the DC
voltages, which keep their "------" when the recording has none, the times of the dip, the reactive
response and the power recovery); the three wave pictures RunThroughWave, RunThroughWave2 and
QResponseTimeWave, each followed by its caption bookmark. The texts name no maker.
"""
import sys

# The shared module stands beside this script in the source tree: the build writes no bytecode there.
sys.dont_write_bytecode = True
from dotx_package import HARMONIC_COVER, bookmark, document, label, next_id, pairs, paragraph, run, table, write  # noqa: E402

COVER = [item for item in HARMONIC_COVER if item[1] != 'wiring']

RATINGS = [('跌落电压(线电压,V)', 'DropDownU'), ('额定功率(W)', 'P'), ('跌落前正序电压(V)', 'BeforeDropU1'),
           ('跌落期间正序电压(V)', 'OnDropU1'), ('恢复后正序电压(V)', 'AfterDropU1')]

PHASES = ['a', 'b', 'c']

TIMES = [
    ('跌落开始时间(s)', 'StartLowTime'), ('跌落结束时间(s)', 'EndLowTime'), ('跌落持续时间(ms)', 'KeepTimes'),
    ('无功电流响应时间(ms)', 'QRespondTime'), ('无功电流持续时间(ms)', 'IQRespondlastTime'),
    ('无功电流平均值(A)', 'IQRespondAve'), ('低电压响应时间(ms)', 'ULowResponseTime'),
    ('无功电流设定值(A)', 'IQRespond'), ('无功电流最大值(A)', 'IQRespondMax'),
    ('有功功率恢复时间(s)', 'PRestoreTime'), ('有功功率恢复速度(%/s)', 'PRespondSpeed'),
]

PICTURES = [('RunThroughWave', 'RunThroughWaveText'), ('RunThroughWave2', 'RunThroughWaveText2'),
            ('QResponseTimeWave', 'QResponseTimeWaveText')]


def heading(text):
    return paragraph(run(text, 14, True), 'left', 120)


def marked(name, text):
    """A bookmark around a text of the template, kept where the report writes nothing."""
    i = next_id()
    return ('<w:bookmarkStart w:id="%s" w:name="%s"/>%s<w:bookmarkEnd w:id="%s"/>'
            % (i, name, run(text, 10.5), i))


def phase_table():
    rows = [[label('相'), label('跌落前电压(V)'), label('跌落前电流(A)'), label('跌落期间电压(V)'),
             label('跌落期间电流(A)'), label('恢复后电压(V)'), label('恢复后电流(A)')]]
    for p in PHASES:
        rows.append([label(p.upper())] + [('#%s%s%s' % (when, q, p),) for when in ('BeforeDrop', 'Between',
                                                                                    'AfterDrop')
                                          for q in ('U', 'I')])
    return table([1000, 1500, 1500, 1500, 1500, 1500, 1500], rows)


def power_table():
    rows = [[label(''), label('有功功率(kW)'), label('无功功率(kvar)'), label('直流电压(kV)')]]
    for text, when in (('跌落前', 'BeforeDrop'), ('跌落期间', 'Between'), ('恢复后', 'AfterDrop')):
        rows.append([label(text), ('#%sP' % when,), ('#%sQ' % when,), ('@%sUdc' % when,)])
    widths = [2000, 2300, 2300, 2300]
    # The DC cells keep a placeholder text inside their bookmark.
    xml = table(widths, [[c if not c[0].startswith('@') else ('', False, None) for c in r] for r in rows])
    for r in rows[1:]:
        name = r[3][0][1:]
        xml = xml.replace('<w:tc><w:tcPr><w:tcW w:w="2300" w:type="dxa"/><w:vAlign w:val="center"/></w:tcPr>'
                          + paragraph(run('', 10.5, False), 'center', 0) + '</w:tc>',
                          '<w:tc><w:tcPr><w:tcW w:w="2300" w:type="dxa"/><w:vAlign w:val="center"/></w:tcPr>'
                          + paragraph(marked(name, '------'), 'center', 0) + '</w:tc>', 1)
    return xml


def body():
    out = [paragraph(bookmark('LogoImage'), 'left', 240),
           paragraph(run('低电压穿越测试报告', 22, True), 'center', 360),
           heading('测试信息'), pairs(COVER), paragraph(''),
           heading('测试条件'), pairs(RATINGS), paragraph(''),
           heading('各相电压电流'), phase_table(), paragraph(''),
           heading('功率与直流电压'), power_table(), paragraph(''),
           heading('穿越时间'), pairs(TIMES), paragraph(''),
           heading('测试波形')]
    for picture, caption in PICTURES:
        out.append(paragraph(bookmark(picture), 'center', 60))
        out.append(paragraph(bookmark(caption), 'center', 240))
    return out


write(sys.argv[1], document(body()))
