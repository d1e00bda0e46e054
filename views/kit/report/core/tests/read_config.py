#!/usr/bin/python3
"""Prints the settings of one display of a display configuration file, one "name=value" a line, as
python's own XML reader sees them. Usage: read_config.py <file> <display name>."""

import sys
import xml.etree.ElementTree as ET


def main():
    root = ET.parse(sys.argv[1]).getroot()
    assert root.tag == 'Displays', root.tag
    for display in root.findall('Display'):
        if display.get('name') != sys.argv[2]:
            continue
        for setting in display.findall('Setting'):
            sys.stdout.write('%s=%s\n' % (setting.get('name'), setting.text or ''))


if __name__ == '__main__':
    main()
