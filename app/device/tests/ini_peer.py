#!/usr/bin/python3
"""The other side of the ini tests: Python's configparser writes and reads the files that CIni reads and
writes, so that both ends agree with a reader and writer the suite did not make.

    ini_peer.py write PATH SECTION KEY VALUE [SECTION KEY VALUE ...]
        writes a new file with these values (keys keep their case; UTF-8).
    ini_peer.py check PATH SECTION KEY VALUE [SECTION KEY VALUE ...]
        reads PATH and exits 0 when every key holds exactly its value, else prints what differs and
        exits 1.
"""
import configparser
import sys


def parser():
    # No interpolation: a '%' in a value is just a character. Keys keep their case, as they do on the
    # platform the files come from.
    p = configparser.ConfigParser(interpolation=None)
    p.optionxform = str
    return p


def triples(args):
    if len(args) % 3:
        sys.exit("values come as SECTION KEY VALUE triples")
    return [tuple(args[i:i + 3]) for i in range(0, len(args), 3)]


def main(argv):
    if len(argv) < 3 or argv[1] not in ("write", "check"):
        sys.exit(__doc__)
    mode, path, values = argv[1], argv[2], triples(argv[3:])
    p = parser()
    if mode == "write":
        for section, key, value in values:
            if not p.has_section(section):
                p.add_section(section)
            p.set(section, key, value)
        with open(path, "w", encoding="utf-8") as f:
            p.write(f)
        return 0
    with open(path, encoding="utf-8-sig") as f:
        p.read_file(f)
    wrong = []
    for section, key, value in values:
        got = p.get(section, key, fallback=None)
        if got != value:
            wrong.append("[%s] %s: expected %r, read %r" % (section, key, value, got))
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
