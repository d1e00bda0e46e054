#!/usr/bin/env python3
"""Prints every item of a saved pm_display.xml, read apart from the writer: one line per item,
"<key> <field>:<field>:..." with the item's seven fields as stored (caption, shown, minimum, maximum, unit,
rangeCheck, dataKey)."""
import sys
import xml.etree.ElementTree as ET

for s in ET.parse(sys.argv[1]).getroot().iter("Setting"):
    name = s.get("name")
    if "_" not in name or not s.text:
        continue
    for item in s.text.split(" ")[1:]:
        print(name, item)
