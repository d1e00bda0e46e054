#!/usr/bin/python3
"""Writes the power-meter report's default item configuration, Config/Current/pm_display.xml: the display
"PMTabulon" with the category keys Normal, Integ and Harmonic and their twelve item lists (three channel
lists and a sigma-group list of Normal and Integ, Integ's list of items of no element, three harmonic
channel lists). The data keys are the CSV files' item names; the per-order harmonic items (Uk, Ik, Pk, Phi,
Udegreek, Idegreek, Uhdfk, Ihdfk) stand at positions 4, 5, 6 and 9 to 13, where the frame table expands an
item into its Total, DC and 1 to 50 columns. Shown: U, I and P of every element and of the sigma group, and
Uthd of every element; no range check is on.

Usage: make_pm_display.py [path, default Config/Current/pm_display.xml beside this script]
"""

import os
import sys
import xml.etree.ElementTree as ET

# (data key, caption stem, unit, shown)
NORMAL = [("U", "U", "V", True), ("I", "I", "A", True), ("P", "P", "W", True), ("S", "S", "VA", False),
          ("Q", "Q", "var", False), ("PF", "λ", "----", False), ("Angle", "φ", "°", False),
          ("Ufreq", "fU", "Hz", False), ("Ifreq", "fI", "Hz", False), ("Upeak(+)", "U+pk", "V", False),
          ("Upeak(-)", "U-pk", "V", False), ("Ipeak(+)", "I+pk", "A", False), ("Ipeak(-)", "I-pk", "A", False),
          ("Ppeak(+)", "P+pk", "W", False), ("Ppeak(-)", "P-pk", "W", False)]
INTEG = [("Wh", "WP", "Wh", False), ("Wh(+)", "WP+", "Wh", False), ("Wh(-)", "WP-", "Wh", False),
         ("Ah", "q", "Ah", False), ("Ah(+)", "q+", "Ah", False), ("Ah(-)", "q-", "Ah", False)]
NO_CHANNEL = [("IntegTime", "积分时间", "----", False), ("Math", "Math", "----", False)]
HARMONIC = [("U(Total)", "U(T)", "V", False), ("I(Total)", "I(T)", "A", False), ("P(Total)", "P(T)", "W", False),
            ("Uthd", "Uthd", "%", True), ("Uk", "Uk", "V", False), ("Ik", "Ik", "A", False),
            ("Pk", "Pk", "W", False), ("Ithd", "Ithd", "%", False), ("PFk(1)", "λ(1)", "----", False),
            ("Phi", "φk", "°", False), ("Udegreek", "φUk", "°", False), ("Idegreek", "φIk", "°", False),
            ("Uhdfk", "Uhdfk", "%", False), ("Ihdfk", "Ihdfk", "%", False)]


def item_list(name, items, suffix):
    value = name + ":true"
    for key, stem, unit, shown in items:
        value += " %s%s:%s:%.4f:%.4f:%s:false:%s" % (stem, suffix, "true" if shown else "false", 0, 0, unit, key)
    return value


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                               "Config", "Current", "pm_display.xml")
    root = ET.Element("Displays")
    display = ET.SubElement(root, "Display", name="PMTabulon")

    def setting(key, value):
        ET.SubElement(display, "Setting", name=key).text = value

    setting("Normal", "true")
    for n in (1, 2, 3):
        setting("Normal_Channel_%d" % n, item_list("单元%d" % n, NORMAL, str(n)))
    setting("Normal_Group_1", item_list("∑A", NORMAL, "Σ"))
    setting("Integ", "true")
    for n in (1, 2, 3):
        setting("Integ_Channel_%d" % n, item_list("单元%d" % n, INTEG, str(n)))
    setting("Integ_Group_1", item_list("∑A", INTEG, "Σ"))
    setting("Integ_No_Channel", item_list("公共", NO_CHANNEL, ""))
    setting("Harmonic", "true")
    for n in (1, 2, 3):
        setting("Harmonic_Channel_%d" % n, item_list("单元%d" % n, HARMONIC, str(n)))
    ET.indent(root)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    ET.ElementTree(root).write(path, encoding="utf-8", xml_declaration=True)


main()
