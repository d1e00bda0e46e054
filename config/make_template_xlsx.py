#!/usr/bin/python3
"""Makes the spreadsheet template that the report views fill through the .xlsx writer.

Usage: make_template_xlsx.py <output.xlsx>

The workbook has three empty worksheets ("Sheet1" .. "Sheet3"), each with a dimension and a sheetData
element, an empty shared-string table, and two cell formats: 0 the default look, 1 the look of an
abnormal value (bold red). The writer edits only the workbook, worksheet and shared-string parts, so
everything else made here (styles, theme, properties) is what the exported workbooks show.
"""
import io
import sys
import zipfile

import openpyxl
from openpyxl.styles import Font
from openpyxl.styles.cell_style import StyleArray

SHEETS = ["Sheet1", "Sheet2", "Sheet3"]
SST_PART = "xl/sharedStrings.xml"
SST_XML = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
           '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="0" uniqueCount="0"/>')
SST_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"
SST_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings"


def build_workbook():
    wb = openpyxl.Workbook()
    wb.active.title = SHEETS[0]
    for name in SHEETS[1:]:
        wb.create_sheet(name)
    for ws in wb.worksheets:
        ws.column_dimensions["A"].width = 24
    # Cell format 1, the abnormal-value look. No cell uses it in the template, so it is registered with
    # the workbook's format list directly (openpyxl writes only the formats in that list).
    abnormal = StyleArray()
    abnormal.fontId = wb._fonts.add(Font(name="Calibri", size=11, bold=True, color="FFFF0000"))
    assert wb._cell_styles.add(abnormal) == 1
    return wb


def add_shared_strings(package: bytes) -> bytes:
    """openpyxl writes texts inline and so makes no shared-string part; the writer needs one."""
    source = zipfile.ZipFile(io.BytesIO(package))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
        for item in source.infolist():
            data = source.read(item.filename)
            if item.filename == "[Content_Types].xml":
                text = data.decode("utf-8")
                override = '<Override PartName="/%s" ContentType="%s"/>' % (SST_PART, SST_TYPE)
                text = text.replace("</Types>", override + "</Types>")
                data = text.encode("utf-8")
            elif item.filename == "xl/_rels/workbook.xml.rels":
                text = data.decode("utf-8")
                rel = '<Relationship Id="rIdSst" Type="%s" Target="sharedStrings.xml"/>' % SST_REL
                text = text.replace("</Relationships>", rel + "</Relationships>")
                data = text.encode("utf-8")
            target.writestr(item.filename, data)
        target.writestr(SST_PART, SST_XML)
    return out.getvalue()


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    buffer = io.BytesIO()
    build_workbook().save(buffer)
    package = add_shared_strings(buffer.getvalue())
    with open(sys.argv[1], "wb") as f:
        f.write(package)
    # The result must read back with the parts the writer needs.
    check = zipfile.ZipFile(sys.argv[1])
    names = set(check.namelist())
    for part in ["xl/workbook.xml", SST_PART] + ["xl/worksheets/sheet%d.xml" % n for n in (1, 2, 3)]:
        assert part in names, part
    assert b'<cellXfs count="2">' in check.read("xl/styles.xml")
    openpyxl.load_workbook(sys.argv[1])


if __name__ == "__main__":
    main()
