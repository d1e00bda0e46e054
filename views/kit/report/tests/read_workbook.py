#!/usr/bin/python3
"""Prints what an exported workbook holds, as the tests compare it.

Usage: read_workbook.py <file>
Lines: "sheet <n> <title>" for each sheet in order; then for each sheet n and each row r (1-based) that has
a value, "row <n> <r> " and the row's values from column A to its last value, separated by "|" (an empty
cell is empty, a tab written as "\\t"); then "styled <n> <ref>" for every cell whose XML in the package's
worksheet part carries s="1". Values through python3-openpyxl, styles from the package's XML with
python's own zip and XML readers.
"""
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
      "p": "http://schemas.openxmlformats.org/package/2006/relationships"}


def show(value):
    if value is None:
        return ""
    return str(value).replace("\t", "\\t")


def main():
    import openpyxl
    path = sys.argv[1]
    book = openpyxl.load_workbook(path)
    for n, sheet in enumerate(book.worksheets):
        print("sheet", n, sheet.title)
    for n, sheet in enumerate(book.worksheets):
        for r, row in enumerate(sheet.iter_rows(values_only=True), start=1):
            values = list(row)
            while values and values[-1] is None:
                values.pop()
            if values:
                print("row", n, r, "|".join(show(v) for v in values))
    with zipfile.ZipFile(path) as package:
        workbook = ET.fromstring(package.read("xl/workbook.xml"))
        rels = ET.fromstring(package.read("xl/_rels/workbook.xml.rels"))
        targets = {rel.get("Id"): rel.get("Target") for rel in rels.findall("p:Relationship", NS)}
        for n, sheet in enumerate(workbook.find("m:sheets", NS).findall("m:sheet", NS)):
            target = targets[sheet.get("{%s}id" % NS["r"])]
            part = target.lstrip("/") if target.startswith("/") else "xl/" + target
            text = package.read(part).decode("utf-8")
            for cell in re.finditer(r"<c\b[^>]*>", text):
                attributes = dict(re.findall(r'(\w+)="([^"]*)"', cell.group(0)))
                if attributes.get("s") == "1":
                    print("styled", n, attributes["r"])


if __name__ == "__main__":
    main()
