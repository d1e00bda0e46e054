#!/usr/bin/python3
"""The standby-power report's values for a direct-reading test of a simulated power meter playing a
scenario, computed from the scenario file and the test's settings alone: prints "<bookmark>=<text>" for
every item bookmark.

Usage: report_reference.py <scenario.json> <rated U> <rated f> <rated I> <rated P> <mode text> <power s>
The meter plays element 1's values held steady and sends 7 significant digits; the stability verdicts
judge the last reading (the scenario's THD excursion lies inside the stability phase); voltage and
frequency are stable within 1 % of the rated values; the crest factor passes within 1.34 to 1.49 and the
THD within 0 % to 2 %; the direct method reports the mean of the power readings.
"""
import json
import sys


def meter(v):
    return float('%.6E' % v)


def fixed(v):
    return '%3.7f' % v


def main():
    with open(sys.argv[1]) as f:
        segments = json.load(f)['segments']
    values = {}
    for segment in segments:  # the test ends after the last segment's start
        for key, per_element in segment.items():
            if key != 't':
                values[key] = per_element[0]
    rated_u, rated_f = int(sys.argv[2]), int(sys.argv[3])
    rated_i, rated_p, mode, seconds = float(sys.argv[4]), float(sys.argv[5]), sys.argv[6], int(sys.argv[7])
    u, p, lam, freq, thd = values['U'], values['P'], values['lambda'], values['f'], values['thd']
    cf = meter(values['cf'] * u) / u
    current = meter(p / (u * abs(lam)))
    out = {
        'rated_voltage': '%d' % rated_u, 'rated_freq': '%d' % rated_f, 'rated_current': fixed(rated_i),
        'rated_power': fixed(rated_p), 'measure_mode': mode,
        'stableVoltage': fixed(u), 'stableVResultStr': '稳定' if abs(u - rated_u) / rated_u <= 0.01 else '不稳定',
        'stableFreq': fixed(freq),
        'stableFreqResultStr': '稳定' if abs(freq - rated_f) / rated_f <= 0.01 else '不稳定',
        'stableCFValue': fixed(cf), 'stableCFLowerValue': fixed(1.34), 'stableCFUpperValue': fixed(1.49),
        'stableCFResultStr': '通过' if 1.34 <= cf <= 1.49 else '超出范围',
        'stableVTHCValue': fixed(thd), 'stableVTHCLowerValue': fixed(0), 'stableVTHCUpperValue': fixed(2),
        'stableVTHCResultStr': '通过' if 0 <= thd <= 2 else '超出范围',
        'powerLastValue': fixed(p), 'powerMinValue': fixed(p), 'powerMaxValue': fixed(p),
        'powerResultStr': '稳定',
        'vcfLastValue': fixed(cf), 'vcfMinValue': fixed(cf), 'vcfMaxValue': fixed(cf),
        'vcfResultStr': '通过' if 1.34 <= cf <= 1.49 else '超出范围',
        'rpfPowerLastValue': fixed(lam), 'accumnEnergy': fixed(0),
        'vrmsValue': fixed(u), 'armsValue': fixed(current), 'applyFerq': fixed(freq),
        'vaValue': fixed(meter(p / abs(lam))), 'avgPowerValue': fixed(sum([p] * seconds) / seconds),
        'updateRange': '1000', 'method': '直接抄表法',
        'timeStr': '%02d:%02d:%02d' % (seconds // 3600, seconds // 60 % 60, seconds % 60),
    }
    for name, text in out.items():
        print('%s=%s' % (name, text))


main()
