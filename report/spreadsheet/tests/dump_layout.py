#!/usr/bin/python3
"""Prints what the automation's workbook holds, one fact a line, for the tests to look for.

Usage: dump_layout.py <file.xlsx>

openpyxl gives sheets, cells, looks, merges and widths; the drawing parts (charts, pictures) are read
from the package XML with zipfile, so that no imaging library is needed.
"""
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

import openpyxl

path = sys.argv[1]
wb = openpyxl.load_workbook(path)
for ws in wb.worksheets:
    print("sheet", ws.title)
    for m in sorted(str(r) for r in ws.merged_cells.ranges):
        print(ws.title, "merge", m)
    for letter, dim in sorted(ws.column_dimensions.items()):
        if dim.customWidth:
            print(ws.title, "width", letter, dim.width)
    for row in ws.iter_rows():
        for c in row:
            ref = "%s %s" % (ws.title, c.coordinate)
            if c.value is not None:
                print(ref, "value", repr(c.value))
            if c.number_format != "General":
                print(ref, "format", c.number_format)
            f = c.font
            rgb = f.color.rgb if f.color is not None and f.color.type == "rgb" else None
            if f.b or rgb or f.name != "Calibri" or f.sz != 11:
                print(ref, "font", "bold=%d" % (1 if f.b else 0), "size=%g" % f.sz, "name=%s" % f.name,
                      "color=%s" % rgb)
            if c.fill.fill_type == "solid":
                print(ref, "fill", c.fill.fgColor.rgb)
            sides = [s for s in ("top", "bottom", "left", "right") if getattr(c.border, s).style == "thin"]
            if sides:
                print(ref, "border", ",".join(sides))
            a = c.alignment
            if a.wrap_text or a.horizontal or a.vertical:
                print(ref, "align", "wrap=%d" % (1 if a.wrap_text else 0), "h=%s" % a.horizontal, "v=%s" % a.vertical)

ns = {"xdr": "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing",
      "c": "http://schemas.openxmlformats.org/drawingml/2006/chart",
      "a": "http://schemas.openxmlformats.org/drawingml/2006/main"}
with zipfile.ZipFile(path) as z:
    for name in sorted(n for n in z.namelist() if re.match(r"xl/drawings/drawing\d+\.xml$", n)):
        root = ET.fromstring(z.read(name))
        for anchor in root.findall("xdr:twoCellAnchor", ns):
            def corner(tag):
                e = anchor.find("xdr:" + tag, ns)
                return "%s,%s,%s,%s" % tuple(e.find("xdr:" + k, ns).text for k in ("col", "colOff", "row", "rowOff"))
            what = "picture" if anchor.find("xdr:pic", ns) is not None else "chart"
            print(name, what, "from", corner("from"), "to", corner("to"))
    for name in sorted(n for n in z.namelist() if re.match(r"xl/charts/chart\d+\.xml$", n)):
        root = ET.fromstring(z.read(name))
        plot = root.find("c:chart/c:plotArea", ns)
        for kind in plot:
            tag = kind.tag.split("}")[1]
            if tag.endswith("Chart"):
                bar = kind.find("c:barDir", ns)
                print(name, "type", tag, bar.get("val") if bar is not None else "")
                for ser in kind.findall("c:ser", ns):
                    print(name, "series", ser.find("c:tx/c:strRef/c:f", ns).text, ser.find("c:val/c:numRef/c:f", ns).text)
        title = root.find("c:chart/c:title", ns)
        if title is not None:
            print(name, "title", "".join(t.text for t in title.iter("{%s}t" % ns["a"])))
        print(name, "legend", root.find("c:chart/c:legend/c:legendPos", ns).get("val"))
