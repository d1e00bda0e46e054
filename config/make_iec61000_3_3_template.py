#!/usr/bin/python3
"""Writes the IEC 61000-3-3 flicker test's unit report template, a Word template (.dotx) made with the
standard library only.

Usage: make_iec61000_3_3_template.py <out.dotx>
Each value an empty bookmark, filled by the report of a unit: the logo "LogoImage"; the report's title
lines (SummaryName, SummaryNumber, SummaryDescription, EUTName, TestTime, Analyzer); the cover values
labName, labPosition, person, devName, lightSensor, temperature, airSpeed, time, mdevName,
mdevSerialNumber and mdevManufacturer; the settings (Standard, Channel, Wiring, RatedVoltage,
RatedFrequency, PeriodCountTitle with PeriodCount, the limits dcLimit, dmaxLimit, dtLimit and PltLimit);
the results (IsPass, TestVoltage, TestFrequency, dc, dmax, dt, Plt). The document ends with the heading of
the period table, which the report adds at the end (one row a period, its dc, dmax, d(t) and Pst), and
the result views' pictures after it. A4 with 2 cm side margins. The texts name no maker.
"""
import sys

# The shared module stands beside this script in the source tree: the build writes no bytecode there.
sys.dont_write_bytecode = True
from dotx_package import bookmark, document, label, pairs, paragraph, run, table, write  # noqa: E402

TITLE = [
    ('报告名称', 'SummaryName'), ('报告编号', 'SummaryNumber'), ('报告描述', 'SummaryDescription'),
    ('受试设备', 'EUTName'), ('报告时间', 'TestTime'), ('分析仪', 'Analyzer'),
]

COVER = [
    ('单位名称', 'labName'), ('测试地点', 'labPosition'), ('测试人员', 'person'), ('测试仪器', 'devName'),
    ('光照强度(lx)', 'lightSensor'), ('温度(℃)', 'temperature'), ('风速(m/s)', 'airSpeed'),
    ('测试时间', 'time'), ('被测设备名称', 'mdevName'), ('被测设备编号', 'mdevSerialNumber'),
    ('被测设备制造商', 'mdevManufacturer'),
]

# The period count's label is a bookmark too: the report writes its text.
SETTINGS = [
    [label('测试标准'), ('#Standard',), label('测试单元'), ('#Channel',)],
    [label('接线方式'), ('#Wiring',), label('额定电压'), ('#RatedVoltage',)],
    [label('额定频率'), ('#RatedFrequency',), ('#PeriodCountTitle',), ('#PeriodCount',)],
]

LIMITS = [
    ('dc限值', 'dcLimit'), ('dmax限值', 'dmaxLimit'), ('d(t)限值', 'dtLimit'), ('Plt限值', 'PltLimit'),
]

RESULTS = [
    ('测试电压', 'TestVoltage'), ('测试频率', 'TestFrequency'), ('dc', 'dc'), ('dmax', 'dmax'),
    ('d(t)', 'dt'), ('Plt', 'Plt'),
]


def heading(text):
    return paragraph(run(text, 14, True), 'left', 120)


def body():
    return [paragraph(bookmark('LogoImage'), 'left', 240),
            paragraph(run('IEC61000-3-3闪变测试报告', 22, True), 'center', 360),
            heading('报告信息'), pairs(TITLE), paragraph(''),
            heading('测试信息'), pairs(COVER), paragraph(''),
            heading('测试设置'), table([2200, 2300, 2200, 2300], SETTINGS), paragraph(''),
            heading('限值'), pairs(LIMITS), paragraph(''),
            heading('测试结果'), pairs(RESULTS),
            paragraph(run('测试结论：', 14, True) + bookmark('IsPass'), 'left', 240),
            heading('周期测试结果')]


write(sys.argv[1], document(body()))
