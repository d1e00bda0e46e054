#!/usr/bin/python3
"""Writes the trend report's template, a Word template (.dotx) made with the standard library only.

Usage: make_trend_template.py <out.dotx>
One cover page: the title bookmark "reportTitle", the logo bookmark "LogPic", and a table of the cover
values whose right cells hold the bookmarks labName, labPosition, person, devName, lightSensor,
temperature, airSpeed, time, mdevName, mdevSerialNumber and mdevManufacturer. A4 with 2 cm side margins,
so that the report's 600 x 400 pictures fit the text width. The maker's name, address and logo are left
to the cover values.
"""
import sys

# The shared module stands beside this script in the source tree: the build writes no bytecode there.
sys.dont_write_bytecode = True
from dotx_package import BORDERS, bookmark, cell, document, next_id, paragraph, run, write  # noqa: E402

COVER = [
    ('单位名称', 'labName'), ('测试地点', 'labPosition'), ('测试人员', 'person'), ('测试仪器', 'devName'),
    ('光照强度(lx)', 'lightSensor'), ('温度(℃)', 'temperature'), ('风速(m/s)', 'airSpeed'),
    ('报告时间', 'time'), ('被测设备名称', 'mdevName'), ('被测设备编号', 'mdevSerialNumber'),
    ('被测设备制造商', 'mdevManufacturer'),
]


def body():
    body = []
    body.append(paragraph(bookmark('LogPic'), 'left', 240))
    body.append(paragraph('', 'center', 1200))
    title = run('', 26, True)
    i = next_id()
    body.append(paragraph('<w:bookmarkStart w:id="%s" w:name="reportTitle"/>%s<w:bookmarkEnd w:id="%s"/>'
                          % (i, title, i), 'center', 1200))
    rows = []
    for label, name in COVER:
        rows.append('<w:tr><w:trPr><w:trHeight w:val="480"/></w:trPr>%s%s</w:tr>' % (
            cell(paragraph(run(label, 12, True), 'center', 0), 2800, 'D9D9D9'),
            cell(paragraph(bookmark(name), 'center', 0), 5200)))
    body.append('<w:tbl><w:tblPr><w:tblW w:w="8000" w:type="dxa"/><w:jc w:val="center"/>'
                '<w:tblBorders>%s</w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w="2800"/>'
                '<w:gridCol w:w="5200"/></w:tblGrid>%s</w:tbl>' % (BORDERS, ''.join(rows)))
    body.append(paragraph(''))
    return body


write(sys.argv[1], document(body()))
