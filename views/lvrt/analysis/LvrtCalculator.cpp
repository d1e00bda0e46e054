#include "views/lvrt/analysis/LvrtCalculator.h"

#include "app/device/IQwInfo.h"
#include "views/lvrt/analysis/LvrtDataSet.h"

#include <algorithm>

namespace lvrt {

CLVRTCalculator::CLVRTCalculator()
{
    for (int w = 0; w < 4; ++w)
        for (int e = 0; e < kElements; ++e) {
            m_stage[w][e].assign(kWindow, 0.0);
            m_stagePointers[w][e] = m_stage[w][e].data();
        }
}

void CLVRTCalculator::Init(const IQwInfo* info, const TestSettings& settings)
{
    m_info = info;
    m_settings = settings;
    m_dcElement = settings.dcElement;
    m_initialised = false;
}

bool CLVRTCalculator::SetDeviceInfo(const IQwInfo* info)
{
    m_info = info;
    ConfigureCalculators();
    return info != nullptr;
}

void CLVRTCalculator::ConfigureCalculators()
{
    for (CCycleCalculator* c : {&m_fullCycle, &m_halfCycle}) {
        c->SetTable(m_table);
        c->SetDcElement(m_settings.dcElement);
        c->SetGroup(m_groupWiring, m_groupFirst, m_groupLast);
    }
}

void CLVRTCalculator::ResetCsv()
{
    m_started = false;
    m_initialised = false;
    m_rowsInBlock = -1;
    m_block = 0;
    m_blockCount = 0;
    m_rows.clear();
}

bool CLVRTCalculator::ProcessCsvRow(CLVRTDataSet& set, const RawWaveRecord& row, int pointCount,
                                    float sampleInterval, float timeOffset)
{
    if (!m_initialised) {
        m_pointCount = pointCount;
        m_sampleInterval = sampleInterval;
        m_timeOffset = timeOffset;
        m_block = kCsvBlock;
        m_blockCount = 0;
        m_rowsInBlock = 0;
        m_initialised = true;
        // A raw-wave recording is always the three-phase group on the first three channels.
        m_groupWiring = kWiring3P4W;
        m_groupFirst = 0;
        m_groupLast = 2;
        for (int e = 0; e < kElements; ++e) {
            m_displayU[e].assign(kDisplaySamples, 0.0);
            m_displayI[e].assign(kDisplaySamples, 0.0);
        }
        for (int w = 0; w < 4; ++w)
            for (int e = 0; e < kElements; ++e)
                std::fill(m_stage[w][e].begin(), m_stage[w][e].end(), 0.0);
        for (int k = 0; k < 3; ++k) {
            m_blockU[k].clear();
            m_blockI[k].clear();
        }
        ConfigureCalculators();
        m_sequence.Init(kCsvWindow, m_table, 0.02);
        m_started = false;
        m_firstU = row.v[7];
    }

    // The instrument repeats its first positive-sequence value until its own computation has started; the
    // recording begins at the first row that differs.
    if (!m_started) {
        if (row.v[7] == m_firstU)
            return false;
        m_started = true;
    }
    m_rows.push_back(row);
    for (int k = 0; k < 3; ++k) {
        m_blockU[k].push_back(row.v[1 + k]);
        m_blockI[k].push_back(row.v[4 + k]);
    }
    if (++m_rowsInBlock < m_block)
        return false;

    // A block is complete: the windows keep the last three blocks in time order.
    for (int k = 0; k < 3; ++k) {
        auto& u = m_stage[0][k];
        auto& i = m_stage[1][k];
        std::copy(u.begin() + m_block, u.begin() + 3 * m_block, u.begin());
        std::copy(i.begin() + m_block, i.begin() + 3 * m_block, i.begin());
        std::copy(m_blockU[k].begin(), m_blockU[k].end(), u.begin() + 2 * m_block);
        std::copy(m_blockI[k].begin(), m_blockI[k].end(), i.begin() + 2 * m_block);
        std::copy(m_blockU[k].begin(), m_blockU[k].end(), m_displayU[k].begin());
        std::copy(m_blockI[k].begin(), m_blockI[k].end(), m_displayI[k].begin());
        m_blockU[k].clear();
        m_blockI[k].clear();
    }
    ++m_blockCount;
    m_rowsInBlock = 0;

    const double* voltages[kElements];
    const double* currents[kElements];
    for (int e = 0; e < kElements; ++e) {
        voltages[e] = m_displayU[e].data();
        currents[e] = m_displayI[e].data();
    }
    set.PushWaves(voltages, currents, m_block, m_sampleInterval, 3);

    if (m_blockCount < 3)
        return true;
    const int count = 3 * m_block;
    m_fullCycle.LoadWindows(count, m_stagePointers[0], m_stagePointers[1], m_stagePointers[2],
                            m_stagePointers[3]);
    m_halfCycle.LoadWindows(count, m_stagePointers[0], m_stagePointers[1], m_stagePointers[2],
                            m_stagePointers[3]);
    m_sequence.LoadWindows(m_groupFirst, m_groupLast, m_stagePointers[0], m_stagePointers[1], count);
    const double pfHint = row.v[12];
    const bool threePhase = m_groupWiring == kWiring3P4W || m_groupWiring == kWiring3V3A;
    for (int position = 0; position < m_block; position += kCsvStep) {
        const int sample = (m_blockCount - 3) * m_block + position;
        const double time = static_cast<double>(sample) / (100.0 * m_block);
        if (threePhase) {
            set.AppendSequence(m_sequence.Compute(position, time));
            // The instrument's own values of the middle of the first step.
            SequenceRecord instrument;
            const size_t at = static_cast<size_t>(sample) + 25;
            if (at < m_rows.size()) {
                const RawWaveRecord& r = m_rows[at];
                instrument.UPos = r.v[7];
                instrument.PPos = r.v[8];
                instrument.QPos = r.v[9];
                instrument.IpPos = r.v[10];
                instrument.IqPos = r.v[11];
                instrument.PFPos = r.v[12];
                instrument.SPos = r.v[13];
            }
            instrument.Time = time;
            set.AppendInstrumentSequence(instrument);
        }
        set.AppendFullCycle(
            m_fullCycle.Compute(position, position + kCsvWindow, kCsvWindow, 3, m_dcElement, time, pfHint));
        set.AppendHalfCycle(m_halfCycle.Compute(position, position + kCsvWindow / 2, kCsvWindow / 2, 1,
                                                m_dcElement, time, pfHint));
    }
    return true;
}

} // namespace lvrt
