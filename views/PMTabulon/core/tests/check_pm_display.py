#!/usr/bin/env python3
"""Checks a saved pm_display.xml apart from the writer: every item-list key holds "<name>:true" followed
by items of seven non-empty fields free of blanks and colons (caption, shown, minimum, maximum, unit,
rangeCheck, dataKey), booleans "true"/"false", limits with four decimals. Prints "OK <n> lists"."""
import re
import sys
import xml.etree.ElementTree as ET

LIST_KEY = re.compile(r"^(Normal|Integ|Harmonic)_(Channel_[123]|Group_1|No_Channel)$")
FIELD = r"[^ :]+"
ITEM = re.compile(r"^(%s):(true|false):(-?\d+\.\d{4}):(-?\d+\.\d{4}):(%s):(true|false):(%s)$" % (FIELD, FIELD, FIELD))

root = ET.parse(sys.argv[1]).getroot()
count = 0
for s in root.iter("Setting"):
    name = s.get("name")
    if not LIST_KEY.match(name):
        continue
    parts = s.text.split(" ")
    if not re.match(r"^[^ :]+:true$", parts[0]):
        sys.exit("bad head in %s: %r" % (name, parts[0]))
    for item in parts[1:]:
        if not ITEM.match(item):
            sys.exit("bad item in %s: %r" % (name, item))
    count += 1
print("OK %d lists" % count)
