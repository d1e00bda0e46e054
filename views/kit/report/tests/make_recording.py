#!/usr/bin/python3
"""Writes a recording of an analyser as chained .qwd record files, through protoc and python3-protobuf.

Usage: make_recording.py <prefix> [--files N] [--frames N] [--elements N] [--interval-ms N] [--mode 0|131]
                         [--motor] [--gap-ms N] [--spike FRAME:VALUE] [--mode-of-file FILE:MODE]
                         [--u-range VOLTS] [--u-range-of-frame FRAME:VOLTS] [--absent ELEMENT]
                         [--speed-unit TEXT] [--u-offset ELEMENT:VOLTS] [--sigma-u GROUP:VOLTS]
Writes <prefix>1.qwd .. <prefix>N.qwd. Frame k of the recording (counted over all files from 0) has the
time 2025-03-01 10:00:00 plus k intervals (plus --gap-ms more from the second file on), Urms of every
element 200 + 10 * (k % 10) V and Irms 1 + 0.1 * (k % 5) A; --spike sets Urms of element 1 of one frame.
With mode 131 the frames carry IEC harmonic tables instead: sub-group order o of element e has voltage
e * 100 + o and current (k % 10) + o / 10; the harmonic index u_thd is k % 10. --motor adds motor values
and samples. --mode-of-file gives one file's header another storage mode. --u-range: the voltage range
(300 V unless given) of every element; --u-range-of-frame the range one frame reports (the instrument
switched ranges for it, so its values' texts take another SI prefix). --absent: an element (from 1) the header says is not installed.
--speed-unit: the unit the header names for the motor's speed.
--u-offset: volts added to Urms of an element (from 1) in every frame. --sigma-u: Urms of a Σ group (from 1)
in every frame, 200 + 10 * (k % 10) V plus the volts given; the frames carry Σ groups only with it.
"""

import argparse
import datetime
import importlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMA = os.path.normpath(os.path.join(HERE, '..', '..', '..', '..', 'app', 'schema'))
PROTOS = ['qwd_file.proto', 'qwi_config.proto', 'qwi_data.proto']
START = datetime.datetime(2025, 3, 1, 10, 0, 0)
SAMPLES = 64


def load_schema():
    out = tempfile.mkdtemp(prefix='tabulon-recording-')
    try:
        subprocess.run(['protoc', '--proto_path=' + SCHEMA, '--python_out=' + out] + PROTOS, check=True)
        sys.path.insert(0, out)
        return importlib.import_module('qwd_file_pb2')
    finally:
        shutil.rmtree(out)


def header_bytes(qf, args, mode):
    header = qf.FileHeader()
    header.version = 60000
    header.sample_count = SAMPLES
    header.channel_selected = (1 << args.elements) - 1
    info = header.device_info
    info.channel = args.elements
    info.max_element_group = 0
    info.device_info.update_rate = args.interval_ms
    info.device_info.meas_mode = mode
    info.device_info.v_range.extend([args.u_range] * args.elements)
    info.device_info.c_range.extend([5.0] * args.elements)
    info.device_info.ext_sensor.extend([0] * args.elements)
    wiring = [int(w) for w in args.wiring.split(',')] if args.wiring else []
    info.device_info.wiring.extend((wiring + [0] * args.elements)[:args.elements])
    info.hardware_info.device_name = 'QW760'
    if args.speed_unit is not None:
        info.motor_config.speed_unit = args.speed_unit
    info.hardware_info.card_exist.extend([0 if e + 1 in args.absent else 1 for e in range(args.elements)])
    payload = header.SerializeToString()
    head = bytearray(32)
    head[0:4] = struct.pack('<I', 32 + len(payload))
    head[4:8] = struct.pack('<I', 60000)
    head[16:20] = struct.pack('<I', 32)
    return bytes(head) + payload


def frame_bytes(qf, args, k, when):
    frame = qf.FileFrame()
    t = frame.samp_time
    t.year, t.month, t.day = when.year, when.month, when.day
    t.day_of_week = (when.weekday() + 1) % 7
    t.hour, t.minute, t.second = when.hour, when.minute, when.second
    t.milli_second = when.microsecond // 1000
    h = frame.frame_header
    h.hardware_ready.extend([1] * args.elements)
    h.u_range_over.extend([0] * args.elements)
    h.i_range_over.extend([0] * args.elements)
    h.u_real_range.extend([args.frame_ranges.get(k, args.u_range)] * args.elements)
    h.i_real_range.extend([5.0] * args.elements)
    h.current_meas_mode = args.mode
    for e in range(args.elements):
        frame.frame_sample.u.add().data.extend([float((j + e) % 16) for j in range(SAMPLES)])
        frame.frame_sample.i.add().data.extend([float((j + e) % 8) / 8 for j in range(SAMPLES)])
    if args.motor:
        frame.frame_sample.speed.data.extend([1500.0 + j for j in range(SAMPLES)])
        frame.frame_sample.torque.data.extend([2.0 + j / 100 for j in range(SAMPLES)])
        frame.frame_proc.motor.validate = 0xFFFF
        frame.frame_proc.motor.speed = 1500.0 + k
        frame.frame_proc.motor.torque = 2.5
    proc = frame.frame_proc
    if args.mode == 131:
        iec = proc.iec
        for e in range(args.elements):
            for table in (iec.hrm_subgroup, iec.inter_hrm_subgroup):
                sub = table.add()
                for o in range(51):
                    d = sub.data.add()
                    d.u = e * 100 + o
                    d.i = (k % 10) + o / 10
                    d.u_100 = o / 2
                    d.i_100 = o / 4
            spec = iec.pwr_spec.add()
            for o in range(51):
                d = spec.data.add()
                d.p = 10.0 * e + o
                d.s = 20.0 * e + o
                d.q = o / 2
                d.phi = o / 4
            state = iec.hrm_state.add()
            state.u_thd = k % 10
            state.i_thd = 1.5
            inter = iec.inter_hrm_state.add()
            inter.u_tdc = 0.25
    else:
        for e in range(args.elements):
            n = proc.normal.channel_data.add()
            n.u_freq = 50.0
            n.i_freq = 50.0
            n.u_rms = 200.0 + 10 * (k % 10) + args.u_offsets.get(e + 1, 0.0)
            if e == 0 and k in args.spikes:
                n.u_rms = args.spikes[k]
            n.i_rms = 1.0 + 0.1 * (k % 5)
            proc.power.channel_data.add().s = n.u_rms * n.i_rms
        for g in range(max(args.sigma_u, default=0)):
            proc.sigma.group_data.add().sigma_u_rms = 200.0 + 10 * (k % 10) + args.sigma_u.get(g + 1, 0.0)
    payload = frame.SerializeToString()
    return struct.pack('<II', 8 + len(payload), 8) + payload


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('prefix')
    parser.add_argument('--files', type=int, default=1)
    parser.add_argument('--frames', type=int, default=10)
    parser.add_argument('--elements', type=int, default=4)
    parser.add_argument('--interval-ms', type=int, default=1000)
    parser.add_argument('--mode', type=int, default=0)
    parser.add_argument('--motor', action='store_true')
    parser.add_argument('--gap-ms', type=int, default=0)
    parser.add_argument('--spike', action='append', default=[])
    parser.add_argument('--u-range', type=float, default=300.0)
    parser.add_argument('--mode-of-file', action='append', default=[])
    parser.add_argument('--u-range-of-frame', action='append', default=[])
    parser.add_argument('--absent', type=int, action='append', default=[])
    parser.add_argument('--speed-unit')
    parser.add_argument('--u-offset', action='append', default=[])
    parser.add_argument('--sigma-u', action='append', default=[])
    # The per-element wiring kinds (0 single, 1 or 2 joins two elements, 3 or 4 three).
    parser.add_argument('--wiring', default='')
    args = parser.parse_args()
    args.spikes = {int(a): float(b) for a, b in (s.split(':') for s in args.spike)}
    args.u_offsets = {int(a): float(b) for a, b in (s.split(':') for s in args.u_offset)}
    args.sigma_u = {int(a): float(b) for a, b in (s.split(':') for s in args.sigma_u)}
    args.frame_ranges = {int(a): float(b) for a, b in (s.split(':') for s in args.u_range_of_frame)}
    modes = {int(a): int(b) for a, b in (s.split(':') for s in args.mode_of_file)}
    qf = load_schema()
    k = 0
    for f in range(1, args.files + 1):
        with open('%s%d.qwd' % (args.prefix, f), 'wb') as out:
            out.write(header_bytes(qf, args, modes.get(f, args.mode)))
            for _ in range(args.frames):
                offset = k * args.interval_ms + (f - 1) * args.gap_ms
                out.write(frame_bytes(qf, args, k, START + datetime.timedelta(milliseconds=offset)))
                k += 1


if __name__ == '__main__':
    main()
