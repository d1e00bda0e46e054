#!/usr/bin/python3
"""Checks that every picture of a report document is shown whole on its page, by readers apart from the
document engine: the document's own picture extents against its text column (read from the package's XML),
then LibreOffice's PDF of it: each image as pdfimages lists it (its shown width from its pixels and
resolution), and the page as pdftoppm draws it, where the picture's red frame must lie whole inside the
text column.

The pictures are expected to carry a red frame along their four edges (the tests draw them so); with
--no-frames (pictures of real charts) the drawn page is not looked at.

Usage: check_picture_fit.py [--no-frames] <file.docx> <pictures>   (one line per picture; exit 1 on a fault)
"""
import os
import re
import subprocess
import sys
import tempfile
import zipfile
import xml.etree.ElementTree as ET

import numpy as np

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
WP = "{http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing}"
EMU_PER_PT = 12700.0
faults = []


def fault(text):
    faults.append(text)
    print("FAULT " + text)


args = sys.argv[1:]
frames = "--no-frames" not in args
args = [a for a in args if a != "--no-frames"]
docx, expected = args[0], int(args[1])
with zipfile.ZipFile(docx) as z:
    body = ET.fromstring(z.read("word/document.xml")).find(W + "body")
sect = body.find(W + "sectPr")
page_w = int(sect.find(W + "pgSz").get(W + "w")) / 20.0
left = int(sect.find(W + "pgMar").get(W + "left")) / 20.0
right = int(sect.find(W + "pgMar").get(W + "right")) / 20.0
column = page_w - left - right
print("page %.1f pt, text column %.1f pt from %.1f" % (page_w, column, left))

inline = list(body.iter(WP + "inline"))
if len(inline) < expected:
    fault("%d inline pictures in the document, %d expected" % (len(inline), expected))
for k, pic in enumerate(inline):
    ext = pic.find(WP + "extent")
    w_pt = int(ext.get("cx")) / EMU_PER_PT
    print("document picture %d: %.1f x %.1f pt" % (k, w_pt, int(ext.get("cy")) / EMU_PER_PT))
    if w_pt > column + 0.5:
        fault("document picture %d is %.1f pt wide in a %.1f pt column" % (k, w_pt, column))

with tempfile.TemporaryDirectory() as work:
    env = dict(os.environ, HOME=work)
    subprocess.run(["soffice", "-env:UserInstallation=file://" + work + "/profile", "--headless",
                    "--convert-to", "pdf", "--outdir", work, docx], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pdf = os.path.join(work, os.path.splitext(os.path.basename(docx))[0] + ".pdf")
    listing = subprocess.run(["pdfimages", "-list", pdf], check=True, capture_output=True,
                             text=True).stdout.splitlines()[2:]
    images = []
    for line in listing:
        f = line.split()
        # page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
        if f[2] != "image" or int(f[3]) < 200:
            continue  # a logo, a mask
        page, px_w, px_h, ppi_x, ppi_y = int(f[0]), int(f[3]), int(f[4]), float(f[12]), float(f[13])
        images.append((page, px_w, px_h, 72.0 * px_w / ppi_x, 72.0 * px_h / ppi_y))
    if len(images) < expected:
        fault("%d pictures in the PDF, %d expected" % (len(images), expected))
    scale = 2.0  # pixels of the drawn page per point
    for k, (page, px_w, px_h, w_pt, h_pt) in enumerate(images):
        print("pdf picture %d on page %d: %.1f x %.1f pt" % (k, page, w_pt, h_pt))
        # pdfimages gives the resolution in whole pixels per inch: about 0.3 % of a chart's width
        if w_pt > column * 1.005 + 0.5:
            fault("pdf picture %d is %.1f pt wide in a %.1f pt column" % (k, w_pt, column))
        if abs(w_pt / h_pt - px_w / px_h) > 0.01 * px_w / px_h:
            fault("pdf picture %d lost its aspect" % k)
    for page in sorted({i[0] for i in images}) if frames else []:
        stem = os.path.join(work, "page")
        subprocess.run(["pdftoppm", "-r", str(int(72 * scale)), "-f", str(page), "-l", str(page),
                        "-singlefile", pdf, stem], check=True)
        with open(stem + ".ppm", "rb") as f:
            data = f.read()
        magic, width, height, depth, raw = re.match(rb"(P6)\s+(\d+)\s+(\d+)\s+(\d+)\s(.*)", data,
                                                    re.S).groups()
        width, height = int(width), int(height)
        rgb = np.frombuffer(raw, dtype=np.uint8)[:width * height * 3].reshape(height, width, 3).astype(int)
        red = (rgb[:, :, 0] > 180) & (rgb[:, :, 1] < 90) & (rgb[:, :, 2] < 90)
        cols = np.nonzero(red.any(axis=0))[0]
        if not len(cols):
            fault("page %d shows no picture frame" % page)
            continue
        x0, x1 = cols[0] / scale, (cols[-1] + 1) / scale
        print("page %d: frames from %.1f to %.1f pt" % (page, x0, x1))
        # Every frame on the page lies inside the text column, and its right edge is on the page.
        if x0 < left - 2 or x1 > left + column + 2:
            fault("page %d: a picture reaches %.1f-%.1f pt, the column is %.1f-%.1f pt" %
                  (page, x0, x1, left, left + column))
        for w_pt in [i[3] for i in images if i[0] == page]:
            # the frame's right edge is drawn: the picture is not cut at the page's edge
            if x1 - x0 < w_pt - 3:
                fault("page %d: the frame spans %.1f pt of a %.1f pt picture" % (page, x1 - x0, w_pt))
sys.exit(1 if faults else 0)
