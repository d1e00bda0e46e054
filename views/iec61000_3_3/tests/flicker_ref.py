#!/usr/bin/python3
"""Reference judging of a flicker result file (.f33), worked out apart from the suite's code.

Reads the file with struct, rebuilds each unit's observation periods from the Pst flags (a flag counts when
it is raised, not in the first three frames), judges dc, dmax, d(t), Pst and Plt with the limits as the
single-precision values the user typed, and prints the final tables as the suite's --dump form does:

  flicker_ref.py FILE            the final tables
  flicker_ref.py --verdict FILE  one line per unit: "单元N<TAB>失败|通过|无数据"
  flicker_ref.py --result FILE   the test's result text (any unit failing fails it)
  flicker_ref.py --size FILE     the size the header's counts call for

A test that holds fewer completed periods (Pst values) than its settings call for was stopped early: a
failure stays "失败", anything else reads "未完成", each followed by "（提前结束，完成k/N个周期）" with the
unit's completed periods k (the fewest of the units for the test's result).
"""
import math
import struct
import sys

HEADER = 796
CPF_BLOCK = 8192
VALUES = 88


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def exceeds(value, limit):
    # A value is narrowed to single precision before it meets the limit, so a value equal to the
    # limit the user typed passes; -1 and -2 (no value yet) pass.
    try:
        v = f32(value)
    except OverflowError:
        v = math.inf if value > 0 else -math.inf
    return v > limit


def read_settings(b):
    s = {}
    (s['dcCheck'], s['dmaxCheck'], s['dtCheck'], s['pstCheck'], s['pltCheck'],
     s['manualDmaxCheck']) = struct.unpack_from('<6B', b, 0)
    (s['testMode'], s['unMode'], s['unValue'], s['frequency'], s['wiring'], s['dcLimit'], s['dmaxLimit'],
     s['dtLimit'], s['dtTime'], s['pstLimit'], s['pltLimit'], s['pltN'], s['manualDmaxLimit'],
     s['dminLimit'], s['periodMinutes'], s['periodSeconds'], s['periodCount']) = \
        struct.unpack_from('<iifiifffiffiffiii', b, 8)
    s['units'] = list(struct.unpack_from('<7B', b, 76))
    s['unitCount'] = struct.unpack_from('<i', b, 84)[0]
    s['startTime'] = struct.unpack_from('<q', b, 428)[0]
    return s


def read_file(path):
    data = open(path, 'rb').read()
    magic, units, size, count = struct.unpack_from('<4I', data, 0)
    if magic != 0x46463333:
        raise ValueError('not a flicker result file')
    settings = read_settings(data[360:796])
    frames = []
    at = HEADER + units * CPF_BLOCK
    for _ in range(count):
        frame = []
        for u in range(units):
            u_, f, dc, dmax, dt, pst, plt = struct.unpack_from('<7d', data, at + 8)
            pst_new, plt_new = struct.unpack_from('<2B', data, at + 64)
            frame.append(dict(u=u_, f=f, dc=dc, dmax=dmax, dt=dt, pst=pst, plt=plt,
                              pstNew=pst_new, pltNew=plt_new))
            at += VALUES
        frames.append(frame)
    return dict(units=units, size=size, count=count, settings=settings, frames=frames, length=len(data))


def unit_results(frames, unit, periods):
    """The unit's period values: each period keeps the values of its last frame, the one with its Pst."""
    r = dict(pst=[], dc=[0.0] * periods, dmax=[0.0] * periods, dt=[0.0] * periods,
             plt=None, u=0.0, f=0.0)
    prev_flag = False
    for j, frame in enumerate(frames):
        v = frame[unit]
        r['u'], r['f'] = v['u'], v['f']
        k = len(r['pst'])
        if k < periods:
            r['dc'][k], r['dmax'][k], r['dt'][k] = v['dc'], v['dmax'], v['dt']
        if v['pltNew']:
            r['plt'] = v['plt']
        if v['pstNew'] and j >= 3 and not prev_flag:
            r['pst'].append(v['pst'])
        prev_flag = bool(v['pstNew'])
    return r


def period_value(r, name, p, periods):
    if p >= len(r['pst']) or p >= periods:
        return -1.0
    return r[name][p]


def cell(value, check, limit, digits, running_pst=False):
    if running_pst:
        return '--- ---'
    if value > 999999999:
        return '未定义 ---'
    if value == -1:
        return ' '
    text = ('%.' + str(digits) + 'f ') % value
    if digits == 4 and math.isnan(value):
        text = ''
    if not check:
        return text + '---'
    return text + ('超限' if exceeds(value, limit) else '通过')


def verdict_flicker(s, r):
    n = s['periodCount']
    if n >= 1:
        for name, check, limit in (('dc', s['dcCheck'] == 1, s['dcLimit']),
                                   ('dt', s['dtCheck'] == 1, s['dtLimit']),
                                   ('dmax', s['dmaxCheck'] != 0, s['dmaxLimit'])):
            if check and any(exceeds(period_value(r, name, p, n), limit) for p in range(n)):
                return 0
        if s['pstCheck'] == 1:
            psts = [r['pst'][p] if p < len(r['pst']) else -1.0 for p in range(n)]
            if any(exceeds(v, s['pstLimit']) for v in psts):
                return 0
    if s['pltCheck'] == 1 and r['plt'] is not None and exceeds(r['plt'], s['pltLimit']):
        return 0
    return 1


def dmax_mean(s, r):
    n = s['periodCount']
    done = [r['dmax'][p] for p in range(min(n, len(r['pst'])))]
    return sum(done) / len(done) if done else None


def verdict_dmax(s, r):
    if s['manualDmaxCheck'] != 1:
        return 2
    mean = dmax_mean(s, r)
    if mean is None:
        return -2
    return 0 if exceeds(mean, s['manualDmaxLimit']) else 1


def verdict_text(v, completed=None, periods=None):
    if completed is not None and periods and completed < periods:
        return '%s（提前结束，完成%d/%d个周期）' % ('失败' if v == 0 else '未完成', completed, periods)
    return {0: '失败', 1: '通过', 2: '通过'}.get(v, '无数据')


def completed(s, r):
    return min(len(r['pst']), max(s['periodCount'], 0))


def unit_verdict(s, r):
    return verdict_flicker(s, r) if s['testMode'] == 151 else verdict_dmax(s, r)


def dump_flicker(f):
    s = f['settings']
    n = s['periodCount']
    out = []
    for unit in range(7):
        if s['units'][unit] != 1:
            continue
        r = unit_results(f['frames'], unit, n)
        out.append('单元%d' % (unit + 1))
        out.append('\t'.join(['限值', '%.4f%%' % s['dcLimit'], '%.4f%%' % s['dmaxLimit'],
                              '%.2f %% %d ms' % (s['dtLimit'], s['dtTime']), '%.4f ' % s['pstLimit'],
                              '%.4f ' % s['pltLimit']]))
        for p in range(n):
            pst = r['pst'][p] if p < len(r['pst']) else -1.0
            out.append('\t'.join([str(p + 1),
                                  cell(period_value(r, 'dc', p, n), s['dcCheck'] == 1, s['dcLimit'], 4),
                                  cell(period_value(r, 'dmax', p, n), s['dmaxCheck'] != 0, s['dmaxLimit'], 4),
                                  cell(period_value(r, 'dt', p, n), s['dtCheck'] == 1, s['dtLimit'], 2),
                                  cell(pst, s['pstCheck'] == 1, s['pstLimit'], 4), '']))
        plt = ' ' if r['plt'] is None else cell(r['plt'], s['pltCheck'] == 1, s['pltLimit'], 4)
        out.append('\t'.join([' ', '', '', '', '', plt]))
        out.append('U(V):\t%.2f ' % r['u'])
        out.append('Freq(Hz):\t%.2f ' % r['f'])
        out.append('结论\t' + verdict_text(verdict_flicker(s, r), completed(s, r), n))
    return out


def dump_dmax(f):
    s = f['settings']
    labels = ['设置电压', '设置频率', '测试电压', '测试频率', 'No.']
    head = [[label] + [''] * 7 for label in labels]
    rows = []
    ref = next((u for u in range(7) if s['units'][u] == 1), 0)
    last = 0
    for k, frame in enumerate(f['frames']):
        if not frame[ref]['pstNew']:
            continue
        if k - last > 4:
            row = [str(len(rows) + 1)] + [''] * 7
            for u in range(7):
                if s['units'][u] != 1 or u >= len(frame):
                    continue
                v = frame[u]
                head[0][u + 1] = '%f V' % s['unValue']
                head[1][u + 1] = '%d Hz' % s['frequency']
                head[2][u + 1] = '%.2f V' % v['u']
                head[3][u + 1] = '%.2f Hz' % v['f']
                text = '' if math.isnan(v['dmax']) else '%f ' % v['dmax']
                if s['manualDmaxCheck'] != 1:
                    text += '---'
                else:
                    text += '超限' if exceeds(v['dmax'], s['manualDmaxLimit']) else '通过'
                row[u + 1] = text
            rows.append(row)
        last = k
    out = ['\t'.join(r) for r in head + rows]
    for unit in range(7):
        if s['units'][unit] != 1:
            continue
        r = unit_results(f['frames'], unit, s['periodCount'])
        mean = dmax_mean(s, r)
        out.append('单元%d\t平均dmax\t%s\t%s' % (unit + 1, '---' if mean is None else '%.6f' % mean,
                                                 verdict_text(verdict_dmax(s, r), completed(s, r),
                                                              s['periodCount'])))
    return out


def main(argv):
    if len(argv) == 3 and argv[1] == '--verdict':
        f = read_file(argv[2])
        s = f['settings']
        for unit in range(7):
            if s['units'][unit] == 1:
                r = unit_results(f['frames'], unit, s['periodCount'])
                print('单元%d\t%s' % (unit + 1, verdict_text(unit_verdict(s, r), completed(s, r),
                                                           s['periodCount'])))
        return 0
    if len(argv) == 3 and argv[1] == '--result':
        f = read_file(argv[2])
        s = f['settings']
        taken = [u for u in range(7) if s['units'][u] == 1]
        results = [unit_results(f['frames'], u, s['periodCount']) for u in taken]
        verdicts = [unit_verdict(s, r) for r in results]
        # Any unit failing fails the test; otherwise the first unit's verdict stands.
        v = 0 if 0 in verdicts else (verdicts[0] if verdicts else 2)
        if v == -2:
            text = ''
        else:
            text = {0: '失败', 1: '通过', 2: '通过'}[v]
        fewest = min((completed(s, r) for r in results), default=0)
        if results and fewest < s['periodCount']:
            text = verdict_text(v, fewest, s['periodCount'])
        print(text)
        return 0
    if len(argv) == 3 and argv[1] == '--size':
        f = read_file(argv[2])
        print(HEADER + f['units'] * CPF_BLOCK + f['count'] * f['units'] * VALUES)
        return 0
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    f = read_file(argv[1])
    lines = dump_flicker(f) if f['settings']['testMode'] == 151 else dump_dmax(f)
    sys.stdout.write(''.join(line + '\n' for line in lines))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
