#!/usr/bin/python3
"""Writes the standby-power report's template, a Word template (.dotx) made with the standard library only.

Usage: make_gaugepane_template.py <out.dotx>
The report title "reportTitle"; the cover values labName, labPosition, person, devName, lightSensor,
temperature, airSpeed, time, mdevName, mdevSerialNumber and mdevManufacturer; then one table per section of
the report's items, each value an empty bookmark in the right-hand cell of its row: the appliance's rated
data, the supply-stability test, the power test's instrument and monitoring data. The lower limits stand
beside "下界", the upper beside "上界". The texts name no maker: the cover values say who tested what.
"""
import sys

# The shared module stands beside this script in the source tree: the build writes no bytecode there.
sys.dont_write_bytecode = True
from dotx_package import HARMONIC_COVER, bookmark, document, label, pairs, paragraph, run, table, write  # noqa: E402

# The harmonic tests' cover rows without their wiring row.
COVER = [row for row in HARMONIC_COVER if row[1] != 'wiring']

DEVICE = [
    ('额定电压(V)', 'rated_voltage'), ('额定频率(Hz)', 'rated_freq'), ('额定电流(A)', 'rated_current'),
    ('额定功率(W)', 'rated_power'), ('测试模式', 'measure_mode'),
]

STABILITY = [
    ('额定电压(V)', 'stableVoltage'), ('额定电压测试结果', 'stableVResultStr'),
    ('额定频率(Hz)', 'stableFreq'), ('额定频率测试结果', 'stableFreqResultStr'),
    ('电压峰值因数', 'stableCFValue'), ('电压峰值因数下界', 'stableCFLowerValue'),
    ('电压峰值因数上界', 'stableCFUpperValue'), ('电压峰值因数测试结果', 'stableCFResultStr'),
    ('电压总谐波畸变率(%)', 'stableVTHCValue'), ('电压总谐波畸变率下界(%)', 'stableVTHCLowerValue'),
    ('电压总谐波畸变率上界(%)', 'stableVTHCUpperValue'), ('电压总谐波畸变率测试结果', 'stableVTHCResultStr'),
]

INSTRUMENT = [
    ('当前功率值(w)', 'powerLastValue'), ('最小功率值(w)', 'powerMinValue'), ('最大功率值(w)', 'powerMaxValue'),
    ('功率测试结果', 'powerResultStr'), ('当前电压峰值因数', 'vcfLastValue'),
    ('电压峰值因数最小值', 'vcfMinValue'), ('电压峰值因数最大值', 'vcfMaxValue'),
    ('电压峰值因数测试结果', 'vcfResultStr'), ('功率因数', 'rpfPowerLastValue'), ('能量积累', 'accumnEnergy'),
]

MONITORING = [
    ('有效电压值(V)', 'vrmsValue'), ('有效电流值(A)', 'armsValue'), ('供应频率(Hz)', 'applyFerq'),
    ('视在功率(VA)', 'vaValue'), ('平均功率值(w)', 'avgPowerValue'), ('采样时间间隔(ms)', 'updateRange'),
    ('测试方法', 'method'), ('测试时间(h:m:s)', 'timeStr'),
]


def heading(text):
    return paragraph(run(text, 14, True), 'left', 120)


def items(rows):
    return table([4500, 4500], [[label('项目'), label('数据')]] +
                 [[label(text), ('#' + name,)] for text, name in rows])


def body():
    return [paragraph(bookmark('reportTitle'), 'center', 360),
            heading('测试基本信息'), pairs(COVER), paragraph(''),
            heading('被测设备信息'), items(DEVICE), paragraph(''),
            heading('常规条件下测试数据信息'), items(STABILITY), paragraph(''),
            heading('测试设备分析数据信息-仪器数据'), items(INSTRUMENT), paragraph(''),
            heading('测试设备分析数据信息-监视数据'), items(MONITORING), paragraph('')]


write(sys.argv[1], document(body()))
