#!/usr/bin/python3
"""Queries a power meter (or the simulator playing one) as any SCPI client would, with Debian's
python3-pyvisa-py over a raw socket: identity, one numeric item, its value.

    pm_visa_client.py <host> <port>

Prints "IDN <identity>" and "U1 <value>"; exits 1 when the meter does not answer.
"""
import sys

import pyvisa


def main():
    host, port = sys.argv[1], int(sys.argv[2])
    rm = pyvisa.ResourceManager("@py")
    meter = rm.open_resource(f"TCPIP::{host}::{port}::SOCKET", read_termination="\n", write_termination="\n",
                             timeout=5000)
    try:
        print("IDN", meter.query("*IDN?").strip())
        meter.write(":NUMERIC:FORMAT ASCII")
        meter.write(":NUMERIC:NORMAL:ITEM1 U,1")
        meter.write(":NUMERIC:NORMAL:NUMBER 1")
        print("U1", float(meter.query(":NUMERIC:NORMAL:PC:VALUE?").split(",")[0]))
        meter.write(":COMMUNICATE:REMOTE OFF")
    finally:
        meter.close()
        rm.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
