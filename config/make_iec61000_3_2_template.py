#!/usr/bin/python3
"""Writes the harmonic test's summary template, a Word template (.dotx) made with the standard library only.

Usage: make_iec61000_3_2_template.py <out.dotx>
One page per unit, each value an empty bookmark in the right-hand cell of its row, filled by the summary of
a unit: the logo "LogPic"; the cover values labName, labPosition, person, devName, lightSensor,
temperature, airSpeed, time, mdevName, mdevSerialNumber, mdevManufacturer and wiring; the unit and its
settings (element, VolRange, ClassType, CurrentRange, PowerLimit, TestDuration, VoltageRate); the measured
values (FundCurAverage, THC, POHCLimit, POHCMax, P, Q, S, DIN, THDC, THDV, TDD, PWHD, THD_IND, THD_CMP); the
set values against the measured ones (voltage_user/_test, RatePower_user/_test, FundCur_user/_test,
PF_user/_test); the evaluation's notes note1 to note8 (one for each note the judging can give) and the
verdict resultName. A4 with 2 cm side margins, so that the charts the export appends fit the text width.
The texts name no maker: the cover values say who tested what.
"""
import sys

# The shared module stands beside this script in the source tree: the build writes no bytecode there.
sys.dont_write_bytecode = True
from dotx_package import HARMONIC_COVER, bookmark, document, label, pairs, paragraph, run, table, write  # noqa: E402

NOTE_COUNT = 8


SETTINGS = [
    ('测试单元', 'element'), ('设备类别', 'ClassType'), ('电压量程', 'VolRange'), ('电流量程', 'CurrentRange'),
    ('功率限值', 'PowerLimit'), ('额定电压', 'VoltageRate'), ('测试时长', 'TestDuration'),
]

MEASURED = [
    ('基波电流平均值', 'FundCurAverage'), ('THC', 'THC'), ('POHC限值', 'POHCLimit'), ('POHC最大值', 'POHCMax'),
    ('有功功率 P', 'P'), ('无功功率 Q', 'Q'), ('视在功率 S', 'S'), ('DIN', 'DIN'), ('THDC', 'THDC'),
    ('THDV', 'THDV'), ('TDD', 'TDD'), ('PWHD', 'PWHD'), ('THD_IND', 'THD_IND'), ('THD_CMP', 'THD_CMP'),
]

SET_AGAINST_MEASURED = [
    ('电压', 'voltage'), ('额定功率', 'RatePower'), ('基波电流', 'FundCur'), ('功率因数', 'PF'),
]


def heading(text):
    return paragraph(run(text, 14, True), 'left', 120)


def body():
    body = [paragraph(bookmark('LogPic'), 'left', 240),
            paragraph(run('谐波电流发射测试报告', 22, True), 'center', 360),
            heading('测试信息'), pairs(HARMONIC_COVER), paragraph(''),
            heading('测试设置'), pairs(SETTINGS), paragraph(''),
            heading('测量结果'), pairs(MEASURED), paragraph(''),
            heading('设定值与测量值')]
    rows = [[label('项目'), label('设定值'), label('测量值')]]
    for text, name in SET_AGAINST_MEASURED:
        rows.append([label(text), ('#%s_user' % name,), ('#%s_test' % name,)])
    body.append(table([3000, 3000, 3000], rows))
    body.append(paragraph(''))
    body.append(heading('说明'))
    for i in range(1, NOTE_COUNT + 1):
        body.append(paragraph(bookmark('note%d' % i), 'left', 0))
    body.append(paragraph(run('测试结论：', 14, True) + bookmark('resultName'), 'left', 240))
    body.append(paragraph(''))
    return body


write(sys.argv[1], document(body()))
