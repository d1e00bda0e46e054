#!/usr/bin/python3
"""Writes a protobuf-era chained recording of about the given size for RecordLoadBench.

Usage: make_recording.py <path> [MiB, default 1024]. Each frame: 4 channels of 1024 voltage and current
samples, normal and power values, so a frame is about 33 KiB.
"""

import importlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMA = os.path.normpath(os.path.join(HERE, '..', '..', 'schema'))
PROTOS = ['qwd_file.proto', 'qwi_config.proto', 'qwi_data.proto']


def main():
    path = sys.argv[1]
    mib = int(sys.argv[2]) if len(sys.argv) > 2 else 1024
    out = tempfile.mkdtemp(prefix='record-bench-')
    subprocess.run(['protoc', '--proto_path=' + SCHEMA, '--python_out=' + out] + PROTOS, check=True)
    sys.path.insert(0, out)
    qf = importlib.import_module('qwd_file_pb2')
    shutil.rmtree(out)
    header = qf.FileHeader()
    header.version = 60000
    header.sample_count = 1024
    header.channel_selected = 0xF
    header.device_info.channel = 4
    header.device_info.max_element_group = 1
    frame = qf.FileFrame()
    frame.samp_time.year = 2024
    for ch in range(4):
        frame.frame_sample.u.add().data.extend([float(k % 100) for k in range(1024)])
        frame.frame_sample.i.add().data.extend([float(k % 50) for k in range(1024)])
        n = frame.frame_proc.normal.channel_data.add()
        n.u_rms = 230.0
        frame.frame_proc.power.channel_data.add().s = 1.0
    payload = frame.SerializeToString()
    record = struct.pack('<II', 8 + len(payload), 8) + payload
    hbytes = header.SerializeToString()
    head = bytearray(32)
    head[0:4] = struct.pack('<I', 32 + len(hbytes))
    head[4:8] = struct.pack('<I', 60000)
    head[16:20] = struct.pack('<I', 32)
    count = (mib * 1024 * 1024) // len(record)
    with open(path, 'wb') as f:
        f.write(bytes(head) + hbytes)
        chunk = record * 256
        for _ in range(count // 256):
            f.write(chunk)
        f.write(record * (count % 256))
    print('%s: %d frames of %d bytes' % (path, count, len(record)))


if __name__ == '__main__':
    main()
