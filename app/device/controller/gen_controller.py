#!/usr/bin/python3
"""Generates the analysers' controller interface from its slot table (ControllerSlots.tsv).

The parameters of a wrapping slot are those of the command method it wraps, read from the declarations of
the connection classes (--methods, one or more files with lines "int Name(params);"). Writes --decl, the
pure virtual operations in slot order (included inside the interface), --wrap, the generated wrapping
operations (included inside the controllers' common base, which supplies Call and Finish), and --own, the
declarations of the hand-written operations (included inside each controller, which defines them)."""
import argparse
import re
import sys


def split_params(text):
    parts, depth, cur = [], 0, ''
    for ch in text:
        if ch in '<(':
            depth += 1
        elif ch in '>)':
            depth -= 1
        if ch == ',' and depth == 0:
            parts.append(cur.strip())
            cur = ''
        else:
            cur += ch
    if cur.strip():
        parts.append(cur.strip())
    return parts


def param_name(param):
    return re.match(r'.*?(\w+)$', param).group(1)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument('--table', required=True)
    ap.add_argument('--methods', action='append', required=True)
    ap.add_argument('--decl', required=True)
    ap.add_argument('--wrap', required=True)
    ap.add_argument('--own', required=True)
    a = ap.parse_args()

    methods = {}
    for path in a.methods:
        with open(path, encoding='utf-8') as f:
            for line in f:
                m = re.match(r'\s*int (\w+)\((.*)\);', line)
                if m:
                    methods.setdefault(m.group(1), split_params(m.group(2)))

    decl = ['// Generated from ControllerSlots.tsv by gen_controller.py; do not edit.']
    wrap = ['// Generated from ControllerSlots.tsv by gen_controller.py; do not edit.']
    own = ['// Generated from ControllerSlots.tsv by gen_controller.py; do not edit.']
    expected = 2
    with open(a.table, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            cols = line.split('\t')
            if len(cols) != 5:
                sys.exit(f'{a.table}:{number}: five columns expected')
            slot, name, method, kind, params = cols
            if int(slot) != expected:
                sys.exit(f'{a.table}:{number}: slot {expected} expected, {slot} found')
            expected += 1
            if kind == 'local':
                decl.append(f'virtual int {name}({params}) = 0; // slot {slot}')
                own.append(f'int {name}({params}) override; // slot {slot}')
                continue
            if method not in methods:
                sys.exit(f'{a.table}:{number}: no command method {method}')
            mparams = methods[method]
            order = list(range(len(mparams)))
            if params in ('motor-last', 'group-second'):
                order = order[1:] + order[:1]
            elif params != '-':
                sys.exit(f'{a.table}:{number}: unknown parameter rule {params}')
            sparams = ', '.join(mparams[i] for i in order)
            args = ', '.join(param_name(p) for p in mparams)
            decl.append(f'virtual int {name}({sparams}) = 0; // slot {slot}')
            if kind == 'wrap':
                wrap.append(f'int {name}({sparams}) override')
                wrap.append('{')
                wrap.append(f'    return Finish(Call([&](auto& comm) {{ return comm.{method}({args}); }}));')
                wrap.append('}')
            elif kind == 'cache':
                own.append(f'int {name}({sparams}) override; // slot {slot}')
            else:
                sys.exit(f'{a.table}:{number}: unknown kind {kind}')
    if expected != 359:
        sys.exit(f'{a.table}: the table ends at slot {expected - 1}, not 358')
    for path, lines in ((a.decl, decl), (a.wrap, wrap), (a.own, own)):
        text = '\n'.join(lines) + '\n'
        try:
            with open(path, encoding='utf-8') as f:
                if f.read() == text:
                    continue
        except OSError:
            pass
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)


if __name__ == '__main__':
    main()
