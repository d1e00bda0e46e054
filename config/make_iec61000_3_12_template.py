#!/usr/bin/python3
"""Writes the IEC 61000-3-12 test's unit report template, a Word template (.dotx) made with the standard
library only.

Usage: make_iec61000_3_12_template.py <out.dotx>
Each value an empty bookmark in the right-hand cell of its row, filled by the report of a unit: the logo
"LogPic"; the cover values labName, labPosition, person, devName, lightSensor, temperature, airSpeed, time,
mdevName, mdevSerialNumber, mdevManufacturer and wiring; the unit and its settings (element, TestDuration,
VoltageRange, CurrentRange, VoltageRate, Iequ, Ipmedance, speI1, LimitType); the measured and evaluated
values (TDD, THC, MaxRsce, MinRsce, I1Aver, POHCMax, I1Max, P, Q, S, THD_CMP, outVoltage, THDV, THD_IND,
PWHDMax, PowerFactor, PWHDAver, DIN, THDMax, THDAver, I3Max, I5, I7); the verdict messages note1 to note4
(one for each message the evaluation can give) and the verdict "result". A4 with 2 cm side margins, so
that the charts and tables the export appends fit the text width. The texts name no maker.
"""
import sys

# The shared module stands beside this script in the source tree: the build writes no bytecode there.
sys.dont_write_bytecode = True
from dotx_package import HARMONIC_COVER, bookmark, document, label, pairs, paragraph, run, table, write  # noqa: E402

NOTE_COUNT = 4


SETTINGS = [
    ('测试单元', 'element'), ('测试时长', 'TestDuration'), ('电压量程', 'VoltageRange'),
    ('电流量程', 'CurrentRange'), ('额定电压', 'VoltageRate'), ('额定线电流', 'Iequ'), ('系统阻抗', 'Ipmedance'),
    ('设定基波电流', 'speI1'), ('限值类型', 'LimitType'),
]

MEASURED = [
    ('TDD', 'TDD'), ('THC', 'THC'), ('最小短路比', 'MaxRsce'), ('短路比限值', 'MinRsce'),
    ('基波电流平均值', 'I1Aver'), ('POHC最大值', 'POHCMax'), ('基波电流最大值', 'I1Max'), ('有功功率 P', 'P'),
    ('无功功率 Q', 'Q'), ('视在功率 S', 'S'), ('无功补偿', 'THD_CMP'), ('输出电压', 'outVoltage'),
    ('THDV', 'THDV'), ('感性负载', 'THD_IND'), ('PWHD最大值', 'PWHDMax'), ('功率因数', 'PowerFactor'),
    ('PWHD平均值', 'PWHDAver'), ('畸变因数', 'DIN'), ('THD最大值', 'THDMax'), ('THD平均值', 'THDAver'),
    ('I3最大值', 'I3Max'), ('I5最大值', 'I5'), ('I7最大值', 'I7'),
]


def heading(text):
    return paragraph(run(text, 14, True), 'left', 120)


def body():
    body = [paragraph(bookmark('LogPic'), 'left', 240),
            paragraph(run('IEC61000-3-12谐波电流发射测试报告', 22, True), 'center', 360),
            heading('测试信息'), pairs(HARMONIC_COVER), paragraph(''),
            heading('测试设置'), pairs(SETTINGS), paragraph(''),
            heading('测量结果'), pairs(MEASURED), paragraph(''),
            heading('说明')]
    for i in range(1, NOTE_COUNT + 1):
        body.append(paragraph(bookmark('note%d' % i), 'left', 0))
    body.append(paragraph(run('测试结论：', 14, True) + bookmark('result'), 'left', 240))
    body.append(paragraph(''))
    return body


write(sys.argv[1], document(body()))
