"""Writes the operations of a controller that passes every call on to another controller, except the one
named to be refused, from the generated declarations of the analysers' controller interface.

    make_forwarder.py <ControllerSlots.decl.inc> <out.inc>

Each operation becomes
    int Name(params) override { return Pass("Name") ? m_inner->Name(args) : m_refusal; }
"""
import re
import sys

LINE = re.compile(r"^virtual int (\w+)\((.*)\) = 0; // slot \d+$")


def argument_names(params):
    if not params.strip():
        return ""
    names = []
    for p in params.split(","):
        m = re.search(r"(\w+)\s*$", p.strip())
        if not m:
            raise SystemExit("cannot name the parameter " + p)
        names.append(m.group(1))
    return ", ".join(names)


def main():
    src, out = sys.argv[1], sys.argv[2]
    lines = ["// Written by make_forwarder.py from " + src.split("/")[-1] + "; do not edit."]
    for raw in open(src, encoding="utf-8"):
        raw = raw.rstrip("\n")
        m = LINE.match(raw)
        if not m:
            continue
        name, params = m.group(1), m.group(2)
        lines.append("int %s(%s) override { return Pass(\"%s\") ? m_inner->%s(%s) : m_refusal; }"
                     % (name, params, name, name, argument_names(params)))
    open(out, "w", encoding="utf-8").write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
