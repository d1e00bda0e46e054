#!/usr/bin/python3
"""The layering checker against a small tree: it passes on allowed arrows and names each forbidden one."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
LAYERS = """
base/bytes 0
compat/resource 1
compat/net 1
base 2 never=compat/net
comm 10
app/scpi 12
app/device 13
chart 13 qt
report 13 peers=chart
views/host 20 qt
views 21 qt
sim 30 only=base/bytes/Fd.h
tests 99 test
"""


def run(files, targets=''):
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, 'tests/layering'))
        with open(os.path.join(root, 'tests/layering/layers.txt'), 'w') as f:
            f.write(LAYERS)
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), 'w') as f:
                f.write(text)
        args = [sys.executable, os.path.join(HERE, 'check_layers.py'), '--source', root]
        if targets:
            with open(os.path.join(root, 'targets.txt'), 'w') as f:
                f.write(targets)
            args += ['--targets', os.path.join(root, 'targets.txt')]
        p = subprocess.run(args, capture_output=True, text=True, cwd=root)
        return p.returncode, p.stdout


ALLOWED = {
    'base/bytes/Fd.h': '#pragma once\n#include <unistd.h>\n',
    'base/Md5.cpp': '#include "base/bytes/Fd.h"\n#include "Md5.h"\n',
    'base/Md5.h': '#pragma once\n',
    'base/Files.cpp': '#include "compat/resource/Resource.h"\n',
    'compat/resource/Resource.h': '#pragma once\n',
    'compat/net/Socket.h': '#pragma once\n#include "base/bytes/Fd.h"\n',
    'comm/Link.cpp': '#include "base/Md5.h"\n',
    'app/scpi/Comm.cpp': '#include "comm/Link.h"\n',
    'app/device/Device.cpp': '#include "app/scpi/Comm.h"\n',
    'chart/Chart.cpp': '#include <QWidget>\n#include "base/Md5.h"\n',
    'sim/Server.cpp': '#include "base/bytes/Fd.h"\n#include "sim/Other.h"\n',
    'app/scpi/tests/T.cpp': '#include "app/device/Device.h"\n#include <QWidget>\n',
    # A row's own folder and its sub-folders reach each other; its fuzz targets are its own.
    'base/json/Json.h': '#pragma once\n#include "base/Md5.h"\n',
    'base/Config.cpp': '#include "base/json/Json.h"\n',
    'comm/tcp/Tcp.h': '#pragma once\n#include "comm/Link.h"\n#include "base/Md5.h"\n',
    'comm/fuzz/TcpFuzz.cpp': '#include "comm/tcp/Tcp.h"\n',
    # A folder of the same rank, named by the row.
    'report/Report.cpp': '#include "chart/Chart.h"\n',
    # A plug-in over the kit that has its own row, and over its own sub-folder.
    'views/host/Host.h': '#pragma once\n',
    'views/Pane/View.cpp': '#include "views/host/Host.h"\n#include "views/Pane/parts/Part.h"\n',
    'views/Pane/parts/Part.h': '#pragma once\n#include "views/Pane/View.h"\n',
}


class Checker(unittest.TestCase):
    def test_allowed_tree_passes(self):
        code, out = run(ALLOWED, 'Groundwork\tbase\t\nLinkway\tcomm\tGroundwork;$<LINK_ONLY:dl>\n'
                                 'Plotsmith\tchart\tQt6::Widgets;Groundwork\nT\tapp/scpi/tests\tPlotsmith\n'
                                 'Reports\treport\tPlotsmith\nHost\tviews/host\t\nPane\tviews/Pane\tHost\n')
        self.assertEqual(code, 0, out)

    def test_each_forbidden_arrow_is_named(self):
        cases = [
            ('base/Md5.cpp', '#include "comm/Link.h"\n', 'base includes comm/Link.h'),
            ('comm/Link.cpp', '#include "app/scpi/Comm.h"\n', 'comm includes app/scpi/Comm.h'),
            ('app/scpi/Comm.cpp', '#include "app/device/Device.h"\n', 'app/scpi includes app/device/Device.h'),
            ('app/device/Device.cpp', '#include <QString>\n', 'includes Qt (QString)'),
            ('sim/Server.cpp', '#include "base/Md5.h"\n', 'sim reaches only base/bytes/Fd.h'),
            ('base/Md5.cpp', '#include "tests/support/Peer.h"\n', 'tests is test code'),
            ('base/Md5.cpp', '#include <comm/Link.cpp>\n', 'base includes comm/Link.cpp'),
            ('base/Md5.cpp', '#include "compat/net/Socket.h"\n', 'base never reaches compat/net'),
            ('comm/Link.cpp', '#include "QString"\n', 'includes Qt (QString)'),
            ('sim/Server.cpp', '#include <base/Md5.h>\n', 'sim reaches only base/bytes/Fd.h'),
            ('other/File.cpp', '\n', 'other/File.cpp: its folder has no layer'),
            # Two plug-ins on one row, and two rows of one rank that do not name each other.
            ('views/Pane/View.cpp', '#include "views/Other/Other.h"\n',
             'views/Pane and views/Other share the rank of views (21) and its row names no peers=views/Other'),
            ('app/device/Device.cpp', '#include "chart/Chart.h"\n', 'chart (rank 13) is not below app/device'),
            ('views/host/Host.cpp', '#include "views/Pane/View.h"\n', 'views (rank 21) is not below views/host'),
            # A sub-folder of another row that rides on that row.
            ('chart/Chart.cpp', '#include "base/json/Json.h"\n', 'base/json has no row of its own'),
            ('views/Pane/View.cpp', '#include <comm/tcp/Tcp.h>\n', 'comm/tcp has no row of its own'),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path, text=text):
                files = dict(ALLOWED)
                files[path] = text
                code, out = run(files)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_forbidden_links_are_named(self):
        cases = [
            ('Groundwork\tbase\tLinkway\nLinkway\tcomm\t\n', 'target Groundwork (base) links Linkway'),
            ('Scpicore\tapp/scpi\tQt6::Core\n', 'links Qt (Qt6::Core)'),
            ('qwsim\tsim\tLinkway\nLinkway\tcomm\t\n', 'sim reaches only'),
            ('Pane\tviews/Pane\tOther\nOther\tviews/Other\t\n', 'views/Pane and views/Other share the rank'),
            ('Plotsmith\tchart\tReports\nReports\treport\t\n', 'report (rank 13) is not below chart'),
        ]
        for targets, expected in cases:
            with self.subTest(targets=targets):
                code, out = run(ALLOWED, targets)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)


if __name__ == '__main__':
    unittest.main()
