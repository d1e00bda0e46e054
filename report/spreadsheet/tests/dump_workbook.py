#!/usr/bin/python3
"""Prints what a workbook holds, as the tests compare it, one line per item.

Usage: dump_workbook.py xlsx|xls <file>

Lines: "sheet <name>" for each sheet in order, then "<sheet>!<ref> n <number>" or "<sheet>!<ref> s <text>"
for each cell with a value (text with "\\t" and "\\n" spelt out), and "<sheet>!<ref> style <look>" for
each cell whose look is not the default: for .xlsx "bold=<0|1> color=<rgb>", for .xls
"bold=<0|1> colour=<palette index> font=<name>".
"""
import sys


def show_text(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def show_number(value):
    return repr(float(value))


def dump_xlsx(path):
    import openpyxl
    from openpyxl.utils import get_column_letter
    wb = openpyxl.load_workbook(path)
    for ws in wb.worksheets:
        print("sheet", ws.title)
    for ws in wb.worksheets:
        for row in ws.iter_rows():
            for cell in row:
                ref = "%s!%s%d" % (ws.title, get_column_letter(cell.column), cell.row)
                if cell.value is not None:
                    if isinstance(cell.value, str):
                        print(ref, "s", show_text(cell.value))
                    else:
                        print(ref, "n", show_number(cell.value))
                if cell.style_id != 0:
                    color = cell.font.color.rgb if cell.font.color is not None else "none"
                    print(ref, "style", "bold=%d color=%s" % (1 if cell.font.b else 0, color))


def dump_xls(path):
    import xlrd
    from xlrd.formula import cellname
    book = xlrd.open_workbook(path, formatting_info=True)
    for sh in book.sheets():
        print("sheet", sh.name)
    for sh in book.sheets():
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                ref = "%s!%s" % (sh.name, cellname(r, c))
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    print(ref, "s", show_text(cell.value))
                elif cell.ctype == xlrd.XL_CELL_NUMBER:
                    print(ref, "n", show_number(cell.value))
                if cell.xf_index != 15:
                    font = book.font_list[book.xf_list[cell.xf_index].font_index]
                    print(ref, "style", "bold=%d colour=%d font=%s" % (1 if font.weight >= 700 else 0, font.colour_index, font.name))


if __name__ == "__main__":
    kind, path = sys.argv[1], sys.argv[2]
    (dump_xlsx if kind == "xlsx" else dump_xls)(path)
