#!/usr/bin/python3
"""Reads a device-list file with Python's ElementTree and prints, one line per element, its tag and every
attribute in file order as tab-separated name=value pairs, so a test compares what a second reader sees."""
import sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
print(root.tag)
for dev in root:
    print('\t'.join([dev.tag] + ['%s=%s' % (k, v) for k, v in dev.attrib.items()]))
