#!/usr/bin/python3
"""Prints the charts of a .docx in document order, one fact a line, read from the package XML.

Usage: dump_charts.py <file.docx>

Lines: "chart <n> type <element> [barDir] [shape]", "chart <n> extent <cx> <cy>", "chart <n> title <text>",
"chart <n> series <name> <formula of the values> <values, ',' between, '-' for a gap>",
"chart <n> categories <names, ',' between>", "chart <n> axes <axis elements>".
"""
import posixpath
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"w": "http://schemas.openxmlformats.org/wordprocessingml/2006/main",
      "wp": "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing",
      "a": "http://schemas.openxmlformats.org/drawingml/2006/main",
      "c": "http://schemas.openxmlformats.org/drawingml/2006/chart",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
      "rel": "http://schemas.openxmlformats.org/package/2006/relationships"}


def local(tag):
    return tag.split("}")[1]


def cache(node, kind):
    pts = {int(p.get("idx")): p.find("c:v", NS).text for p in node.iter("{%s}pt" % NS["c"])}
    count = int(node.find(".//c:ptCount", NS).get("val"))
    return [pts.get(i, "-") for i in range(count)]


with zipfile.ZipFile(sys.argv[1]) as z:
    rels = ET.fromstring(z.read("word/_rels/document.xml.rels"))
    targets = {r.get("Id"): r.get("Target") for r in rels.findall("rel:Relationship", NS)}
    doc = ET.fromstring(z.read("word/document.xml"))
    n = 0
    for inline in doc.iter("{%s}inline" % NS["wp"]):
        ref = inline.find(".//c:chart", NS)
        if ref is None:
            continue
        n += 1
        ext = inline.find("wp:extent", NS)
        print("chart", n, "extent", ext.get("cx"), ext.get("cy"))
        part = posixpath.normpath(posixpath.join("word", targets[ref.get("{%s}id" % NS["r"])]))
        root = ET.fromstring(z.read(part))
        title = root.find("c:chart/c:title", NS)
        if title is not None:
            print("chart", n, "title", "".join(t.text for t in title.iter("{%s}t" % NS["a"])))
        plot = root.find("c:chart/c:plotArea", NS)
        for kind in plot:
            tag = local(kind.tag)
            if not tag.endswith("Chart"):
                continue
            extra = [e.get("val") for e in (kind.find("c:barDir", NS), kind.find("c:shape", NS)) if e is not None]
            print("chart", n, "type", tag, *extra)
            for ser in kind.findall("c:ser", NS):
                name = cache(ser.find("c:tx", NS), "str")[0]
                val = ser.find("c:val", NS)
                if val is None:
                    val = ser.find("c:yVal", NS)
                cat = ser.find("c:cat", NS)
                if cat is None:
                    cat = ser.find("c:xVal", NS)
                print("chart", n, "series", name, val.find(".//c:f", NS).text, ",".join(cache(val, "num")))
                print("chart", n, "categories", cat.find(".//c:f", NS).text, ",".join(cache(cat, "str")))
        print("chart", n, "axes", " ".join(local(a.tag) for a in plot if local(a.tag).endswith("Ax")) or "none")
