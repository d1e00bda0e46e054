#!/usr/bin/python3
"""Writes an instrument CSV recording of about the given size (MB) for the CSV benchmark:
make_csv_recording.py <path> <megabytes>. Four elements; each record has a header line, a "<Data>" section
of 40 values, a "<Harmonics Data>" section of 50 orders for 8 arrays and a 600-sample waveform."""
import sys

path, megabytes = sys.argv[1], float(sys.argv[2])
target = int(megabytes * 1000 * 1000)
names = ["Urms", "Irms", "P", "S", "Q", "UFreq", "IFreq", "Umn", "Imn", "Udc"]
items = ",".join("%s%d" % (n, e) for e in range(1, 5) for n in names)
header = ('"<Device>"\r\nModel,QW760\r\nVersion,1.02\r\n"<Settings>"\r\nUpdate Rate,500ms\r\n'
          "Wiring,1P2W,1P2W,1P2W,1P2W\r\nVoltage Range,300V,300V,300V,300V\r\nCurrent Range,5A,5A,5A,5A\r\n"
          "Element,Element1,Element2,Element3,Element4\r\n")
with open(path, "w", newline="") as f:
    f.write(header)
    written = len(header)
    k = 0
    while written < target:
        s = k % 60
        lines = ["***************",
                 "Store No.,%d,Date,2024/01/02,Time,10:%02d:%02d,%dms,End,00:00:00" % (k + 1, (k // 60) % 60, s, k % 1000),
                 '"<Data>"',
                 "," + items,
                 "," + ",".join("%.4f" % (230.0 + 0.01 * ((k + i) % 97)) for i in range(40)),
                 '"<Harmonics Data>"',
                 ",U(k)1,I(k)1,P(k)1,U(k)2,I(k)2,P(k)2,U(k)3,I(k)3"]
        for order in range(1, 51):
            lines.append("%d," % order + ",".join("%.5E" % (1.0 / order + 0.001 * i) for i in range(8)))
        lines.append('"<Wave>"')
        lines.append("U1")
        for row in range(60):
            lines.append("," + ",".join("%.3f" % ((row * 10 + i) % 311 - 155.5) for i in range(10)))
        text = "\r\n".join(lines) + "\r\n"
        f.write(text)
        written += len(text)
        k += 1
print("%s: %d records, %.1f MB" % (path, k, written / 1e6))
