#!/usr/bin/python3
"""Checks every #include of our sources and every link of our targets against tests/layering/layers.txt.

Prints one line per forbidden arrow ("<file>:<line>: <from> includes <to> ...") and exits 1 when there is
any; a source file in a folder that has no layer is an error too, so the table grows with the tree.

A file belongs to the longest row holding it; within that row its folder is the row's folder, or the
sub-folder just below it that holds the file (a plug-in under views, a transport under comm). Two such
folders that share a rank reach each other only where the reaching folder's row names the other in peers=,
and a file reaches into a sub-folder of another row only when that sub-folder has a row of its own.
"""
import argparse
import os
import re
import subprocess
import sys

SOURCE_SUFFIXES = ('.cpp', '.h', '.hpp', '.c', '.inc')
TEST_PARTS = {'tests', 'testdriver', 'fixtures'}
# The drivers of a row (its fuzz targets, benchmarks and demo programs) belong to the row's own folder.
HARNESS_PARTS = {'fuzz', 'bench', 'demo'}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
QT_HEADER = re.compile(r'^(Q[A-Z]\w*|Qt\w*/.*|Qt\w+)$')
QT_LINK = re.compile(r'^(Qt6?::|Qt6?\w)')


class Layer:
    def __init__(self, folder, rank, flags):
        self.folder = folder
        self.rank = rank
        self.qt = 'qt' in flags
        self.test = 'test' in flags
        self.only = None
        self.never = []
        self.peers = []
        for f in flags:
            if f.startswith('peers='):
                self.peers = [p.rstrip('/') for p in f[6:].split(',') if p]
            if f.startswith('only='):
                self.only = [p for p in f[5:].split(',') if p]
            if f.startswith('never='):
                self.never = [p for p in f[6:].split(',') if p]


def read_layers(path):
    layers = {}
    with open(path, encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            line = line.split('#', 1)[0].split()
            if not line:
                continue
            if len(line) < 2 or not line[1].isdigit():
                raise SystemExit(f'{path}:{n}: expected "<folder> <rank> [flags]"')
            layers[line[0].rstrip('/')] = Layer(line[0].rstrip('/'), int(line[1]), line[2:])
    return layers


def layer_of(path, layers):
    """The layer a repository path belongs to (the longest table folder holding it), or None."""
    parts = path.split('/')
    for i in range(len(parts), 0, -1):
        folder = '/'.join(parts[:i])
        if folder in layers:
            return layers[folder]
    return None


def folder_in(path, layer):
    """The folder of a path within its layer: the layer's folder, or the sub-folder just below it."""
    if path == layer.folder:
        return path
    rest = path[len(layer.folder) + 1:].split('/')
    if len(rest) == 1 or rest[0] in HARNESS_PARTS:
        return layer.folder
    return layer.folder + '/' + rest[0]


def under(path, folder):
    return path == folder or path.startswith(folder + '/')


def is_test_path(path):
    return any(p in TEST_PARTS for p in path.split('/')[:-1])


def source_files(root):
    try:
        out = subprocess.run(['git', 'ls-files', '--cached', '--others', '--exclude-standard'], cwd=root,
                             capture_output=True, text=True, check=True).stdout.split('\n')
    except (OSError, subprocess.CalledProcessError):
        out = []
        for d, dirs, files in os.walk(root):
            dirs[:] = [x for x in dirs if not x.startswith('.') and x != 'build']
            out += [os.path.relpath(os.path.join(d, f), root) for f in files]
    return sorted(p for p in out if p.endswith(SOURCE_SUFFIXES) and os.path.isfile(os.path.join(root, p)))


def allowed(src, src_path, dst_path, dst, what):
    """None when src (the layer of src_path) may reach dst (the layer of dst_path), else the reason."""
    src_folder, dst_folder = folder_in(src_path, src), folder_in(dst_path, dst)
    if src is dst:
        # A row's own folder and each of its sub-folders reach each other; two sub-folders are peers.
        if src_folder == dst_folder or src.folder in (src_folder, dst_folder):
            return None
        if any(under(dst_folder, p) for p in src.peers):
            return None
        return (f'{src_folder} and {dst_folder} share the rank of {src.folder} ({src.rank}) and its row names '
                f'no peers={dst_folder}')
    for p in src.never:
        if dst_path == p or dst_path.startswith(p.rstrip('/') + '/'):
            return f'{src.folder} never reaches {p}'
    if src.only is not None:
        if any(dst_path == p or dst_path.startswith(p.rstrip('/') + '/') for p in src.only):
            return None
        return f'{src.folder} reaches only {", ".join(src.only)}'
    if dst.test:
        return f'{dst.folder} is test code'
    if dst.rank > src.rank or (dst.rank == src.rank and not any(under(dst_folder, p) for p in src.peers)):
        return f'{dst.folder} (rank {dst.rank}) is not below {src.folder} (rank {src.rank})'
    if what == 'includes' and dst_folder != dst.folder and not is_test_path(dst_path):
        return f'{dst_folder} has no row of its own'
    return None


def check_includes(root, layers, problems):
    known = set(source_files(root))
    for path in known:
        src = layer_of(path, layers)
        if src is None:
            problems.append(f'{path}: its folder has no layer in tests/layering/layers.txt')
            continue
        if src.test or is_test_path(path):
            continue
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            for n, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, name = m.groups()
                local = os.path.normpath(os.path.join(os.path.dirname(path), name))
                if kind == '"' and local in known:
                    target = local
                elif name in known:
                    # The source root is on every include path, so <comm/X.h> reaches our own file as "comm/X.h" does.
                    target = name
                else:
                    if QT_HEADER.match(name) and not src.qt:
                        problems.append(f'{path}:{n}: {src.folder} includes Qt ({name}) but is below the shell')
                        continue
                    if kind == '<':
                        continue
                    target = name
                dst = layer_of(target, layers)
                if dst is None:
                    continue  # a generated file or a header of a library outside the tree
                why = allowed(src, path, target, dst, 'includes')
                if why:
                    problems.append(f'{path}:{n}: {src.folder} includes {target}: {why}')


def check_links(targets_file, layers, problems):
    rows = []
    with open(targets_file, encoding='utf-8') as f:
        for line in f:
            cols = line.rstrip('\n').split('\t')
            if len(cols) == 3:
                rows.append(cols)
    folder_of = {name: folder for name, folder, _ in rows}
    for name, folder, links in rows:
        src = layer_of(folder + '/x', layers)
        if src is None:
            problems.append(f'target {name}: folder {folder} has no layer in tests/layering/layers.txt')
            continue
        if src.test or is_test_path(folder + '/x'):
            continue
        for item in links.split(';'):
            item = re.sub(r'^\$<LINK_ONLY:(.*)>$', r'\1', item.strip())
            if not item:
                continue
            if QT_LINK.match(item):
                if not src.qt:
                    problems.append(f'target {name} ({folder}) links Qt ({item}) but is below the shell')
                continue
            if item not in folder_of:
                continue  # a system library
            dst = layer_of(folder_of[item] + '/x', layers)
            if dst is None:
                continue
            if is_test_path(folder_of[item] + '/x') or dst.test:
                problems.append(f'target {name} ({folder}) links test code {item}')
                continue
            if src.only is not None and dst is not src:
                # A folder restricted to a few files may link the library that carries them.
                carriers = {layer_of(p, layers).folder for p in src.only if layer_of(p, layers)}
                if dst.folder not in carriers:
                    problems.append(f'target {name} ({folder}) links {item}: {src.folder} reaches only '
                                    f'{", ".join(src.only)}')
                continue
            why = allowed(src, folder + '/x', folder_of[item] + '/x', dst, 'links')
            if why:
                problems.append(f'target {name} ({folder}) links {item} ({folder_of[item]}): {why}')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--source', required=True)
    ap.add_argument('--targets')
    ap.add_argument('--layers')
    a = ap.parse_args()
    layers = read_layers(a.layers or os.path.join(a.source, 'tests/layering/layers.txt'))
    problems = []
    check_includes(a.source, layers, problems)
    if a.targets:
        check_links(a.targets, layers, problems)
    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} forbidden arrows')
        return 1
    print('layering: no forbidden arrow')
    return 0


if __name__ == '__main__':
    sys.exit(main())
