/*
 * Turns sampled voltages and currents into full-cycle, half-cycle and positive-sequence records.
 * ProcessQwdFrame collects frames in a ring of four, ProcessCsvRow collects rows in blocks. Both
 * lay the latest three frames or blocks out in time order in the staging windows, load these into
 * the three calculators and step an analysis position through the oldest third. The two paths
 * share the windows, the element group and m_initialised, so Init or ResetCsv has to run before a
 * new recording begins.
 */
#include "views/lvrt/analysis/LvrtCalculator.h"

#include "app/device/IQwInfo.h"
#include "base/catalogue/ElementGroups.h"
#include "data/CQwData.h"
#include "views/lvrt/analysis/LvrtDataSet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace lvrt {

// The pointer table is filled once and handed to the calculators at every load. The window vectors
// must therefore never be resized afterwards; the later code only overwrites their elements.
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
    // The next frame or row now runs its set-up again, so samples of the test before do not mix
    // with the new settings.
    m_initialised = false;
}

namespace {

// Element count of the general record, wiring kind of an element record.
constexpr size_t kGeneralElementCount = 20;
constexpr size_t kElementWiring = 32;

// Reads four bytes at a byte offset, through memcpy because the record promises no alignment. A
// record that ends too early gives the fallback: offset 32 needs at least 36 bytes.
int32_t ReadInt(const IQwInfo::Bytes& bytes, size_t offset, int32_t fallback = 0)
{
    int32_t value = fallback;
    if (bytes.size() >= offset + 4)
        std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

} // namespace

// A frame of 10 ms means 100 * perFrame samples a second, so 1000 samples a frame at 50 Hz give L
// = 2000. Crossings two apart normally enclose a whole cycle; the first such distance between 1800
// and 2200 then replaces the nominal length. Without one, `found` stays false and the nominal
// length stands, though `start` may still be set.
CycleDetection DetectCycle(const double* b, int count, int perFrame, int frequency)
{
    CycleDetection result;
    if (frequency <= 0 || perFrame <= 0)
        return result;
    int L = perFrame * 100 / frequency;
    result.length = L;
    const int step = L / 8;
    // A step of 0 would divide by zero in the loop, and the look-ahead needs a quarter cycle
    // inside the buffer.
    if (step <= 0 || L / 4 >= count)
        return result;
    bool rise = b[L / 4] > 0;
    std::vector<int> crossings;
    for (int i = 1; i < count; ++i) {
        // A positive sample a quarter cycle ahead means that the wave is on its way up, which
        // keeps a noise crossing on the falling side from becoming the start. The answer is
        // renewed every eighth of a cycle; near the end of the buffer the last one stays.
        if (i % step == 0 && L / 4 + i < count)
            rise = b[L / 4 + i] > 0;
        // A sample of exactly 0 makes both of its products 0 and is entered twice; the 10 % test
        // below rejects the short distances this can cause.
        if (b[i - 1] * b[i] <= 0)
            crossings.push_back(i);
        // 0 can stand for "not set yet" because the loop starts at 1.
        if (rise && b[i] >= 0 && b[i - 1] < 0 && result.start == 0)
            result.start = i;
    }
    for (size_t k = 0; k + 2 < crossings.size(); ++k) {
        const int d = crossings[k + 2] - crossings[k];
        if (d > 0.9 * L && d < 1.1 * L) {
            result.length = d;
            result.found = true;
            return result;
        }
    }
    return result;
}

// Searches for the first three-phase element and lets WiringGroupOf find the group by its running
// number. With element 0 unwired, element 1 of another kind and element 2 wired 3P4W, j is 2 at
// element 2. If no three-phase element turns up, the earlier group stays. The result only tells
// whether the information has a positive element count.
bool CLVRTCalculator::SetDeviceInfo(const IQwInfo* info)
{
    m_info = info;
    if (info) {
        // The test group: the wiring group of the first three-phase element, counted among the wired ones.
        const int count = ReadInt(info->GetGeneralInfo(), kGeneralElementCount);
        int j = 0;
        for (int i = 0; i < count && i < kElements; ++i) {
            const int wiring = ReadInt(info->GetElementInfo(i), kElementWiring);
            // j counts the wired elements up to and including this one.
            if (wiring != 0)
                ++j;
            if (wiring == kWiring3P3W || wiring == kWiring3P4W || wiring == kWiring3V3A) {
                if (j >= 1 && j <= 5) {
                    std::array<int32_t, kElements> kinds{};
                    for (int k = 0; k < kElements; ++k)
                        kinds[static_cast<size_t>(k)] = ReadInt(info->GetElementInfo(k), kElementWiring);
                    const ELEMENT_GROUP group = catalogue::WiringGroupOf(kinds, j);
                    m_groupWiring = group.wiring;
                    m_groupFirst = group.first;
                    m_groupLast = group.last;
                    m_referenceElement = group.first;
                }
                break;
            }
        }
    }
    // The cycle calculators are given the group separately, so a change made above reaches them
    // only through this call.
    ConfigureCalculators();
    return info != nullptr && ReadInt(info->GetGeneralInfo(), kGeneralElementCount) > 0;
}

// Runs on the first frame after Init and whenever the sample count changes. It empties the ring,
// so four more frames must arrive before the next record is computed.
void CLVRTCalculator::ResetQwd(const data::CQwNormalData& frame, int N)
{
    m_N = N;
    for (int w = 0; w < 4; ++w)
        for (int e = 0; e < kElements; ++e)
            m_ring[w][e].assign(static_cast<size_t>(4 * N), 0.0);
    m_windowTime = 0;
    m_L = 2 * N;
    // ProcessQwdFrame advances the slot before it writes, so 3 sends the first frame to slot 0.
    m_slot = 3;
    m_frameCount = 0;
    m_position = 0;
    m_initialised = true;
    // A DC element inside the tested group is dropped. The search below can then pick one outside
    // it, and a hit there also replaces a configured element.
    if (m_dcElement >= m_groupFirst && m_dcElement <= m_groupLast)
        m_dcElement = -1;
    // An element outside the group whose voltage reaches past 50 V carries the DC link.
    for (int e = 0; e < kElements; ++e) {
        if (e >= m_groupFirst && e <= m_groupLast)
            continue;
        const auto wave = frame.GetElementWave(static_cast<uint32_t>(e));
        bool found = false;
        for (size_t k = 0; k < wave.size(); k += 2) {
            const float u = wave.at(k).value_or(0);
            if (u != 0 && (u > 50 || u < -50)) {
                found = true;
                break;
            }
        }
        if (found) {
            m_dcElement = e;
            break;
        }
    }
}

void CLVRTCalculator::FillQwdWindows()
{
    const int N = m_N;
    const int ringSize = 4 * N;
    // The slot after the newest holds the oldest of the four frames, so the last three begin one
    // further on. With m_slot = 3 the copy takes slots 1, 2 and 3; with m_slot = 1 it takes 3, 0
    // and 1, wrapping through the modulo.
    const int start = ((m_slot + 2) % 4) * N;
    const auto copy = [&](int w, int e) {
        for (int k = 0; k < 3 * N; ++k)
            m_stage[w][e][static_cast<size_t>(k)] = m_ring[w][e][static_cast<size_t>((start + k) % ringSize)];
    };
    for (int e = m_groupFirst; e <= m_groupLast && e < kElements; ++e)
        for (int w = 0; w < 4; ++w)
            copy(w, e);
    if (m_dcElement >= 0 && m_dcElement < kElements)
        copy(0, m_dcElement);
    m_fullCycle.LoadWindows(3 * N, m_stagePointers[0], m_stagePointers[1], m_stagePointers[2],
                            m_stagePointers[3]);
    m_halfCycle.LoadWindows(3 * N, m_stagePointers[0], m_stagePointers[1], m_stagePointers[2],
                            m_stagePointers[3]);
    // The positive sequence is computed from the phase values in windows 2 and 3; under 3V3A the
    // measured voltages in window 0 are not phase voltages.
    m_sequence.LoadWindows(m_groupFirst, m_groupLast, m_stagePointers[2], m_stagePointers[3], 3 * N);
}

// Stores one frame in the ring, copies it to the caller's buffers, which must hold N samples each,
// and from the fourth frame on appends records at every 100th sample. It also returns true while
// the ring is still filling, so the caller gets waves before the first record.
bool CLVRTCalculator::ProcessQwdFrame(const data::CQwNormalData& frame, int N, CLVRTDataSet& set,
                                      double* const* voltageBuffers, double* const* currentBuffers,
                                      int* phases)
{
    // Three frames must fit the windows.
    if (N <= 0 || 3 * N > kWindow)
        return false;
    if (!m_initialised || N != m_N)
        ResetQwd(frame, N);
    set.setDcElement(m_dcElement);
    m_slot = (m_slot + 1) % 4;
    const int base = m_slot * N;
    const auto sample = [&](int e, int j, bool current) -> double {
        const auto wave = frame.GetElementWave(static_cast<uint32_t>(e));
        return wave.at(static_cast<size_t>(2 * j + (current ? 1 : 0))).value_or(0.0f);
    };
    const auto hasWave = [&](int e) {
        return frame.GetElementWave(static_cast<uint32_t>(e)).size() >= 2u * N;
    };
    if (m_groupWiring == kWiring3V3A) {
        const int g = m_groupFirst;
        if (g + 2 < kElements && hasWave(g) && hasWave(g + 1) && hasWave(g + 2))
            for (int j = 0; j < N; ++j) {
                const double u0 = sample(g, j, false), u1 = sample(g + 1, j, false),
                             u2 = sample(g + 2, j, false);
                const double s = u0 + u1;
                const size_t at = static_cast<size_t>(base + j);
                m_ring[0][g][at] = u0;
                m_ring[0][g + 1][at] = u1;
                m_ring[0][g + 2][at] = u2;
                for (int k = 0; k < 3; ++k) {
                    const double i = sample(g + k, j, true);
                    m_ring[1][g + k][at] = i;
                    m_ring[3][g + k][at] = i;
                }
                // The first two elements measure against phase 3: the phase voltages follow from their sum.
                m_ring[2][g][at] = u0 - s / 3;
                m_ring[2][g + 1][at] = u1 - s / 3;
                m_ring[2][g + 2][at] = -s / 3;
            }
    } else {
        // With any other wiring the measured values also serve as phase values, so both pairs of
        // rings get the same samples.
        for (int e = 0; e < kElements; ++e) {
            if (!hasWave(e))
                continue;
            for (int j = 0; j < N; ++j) {
                const size_t at = static_cast<size_t>(base + j);
                m_ring[0][e][at] = m_ring[2][e][at] = sample(e, j, false);
                m_ring[1][e][at] = m_ring[3][e][at] = sample(e, j, true);
            }
        }
    }
    // The 3V3A branch stores only the group, so the DC voltage has to be added here; after the
    // other branch this writes the same values again.
    if (m_dcElement >= 0 && m_dcElement < kElements && hasWave(m_dcElement))
        for (int j = 0; j < N; ++j)
            m_ring[0][m_dcElement][static_cast<size_t>(base + j)] = sample(m_dcElement, j, false);

    *phases = 3;
    // Buffers count from the start of the group and stop at three, because index 3 is kept for the
    // DC voltage.
    for (int e = m_groupFirst; e <= m_groupLast && e - m_groupFirst < 3; ++e)
        for (int j = 0; j < N; ++j) {
            voltageBuffers[e - m_groupFirst][j] = m_ring[0][e][static_cast<size_t>(base + j)];
            currentBuffers[e - m_groupFirst][j] = m_ring[1][e][static_cast<size_t>(base + j)];
        }
    if (m_dcElement >= 0 && m_dcElement < kElements)
        for (int j = 0; j < N; ++j)
            voltageBuffers[3][j] = m_ring[0][m_dcElement][static_cast<size_t>(base + j)];

    // True only for the fourth frame, the first one at which the ring is full. The cycle length
    // found here then holds until the next ResetQwd.
    if (m_frameCount == 3) {
        // The grid frequency snaps to 50 or 60 Hz when it lies within 2 Hz of either.
        double f = 0;
        const auto values = frame.GetElementValues(static_cast<uint32_t>(m_groupFirst));
        if (values.size() >= 4) {
            float v = 0;
            std::memcpy(&v, values.data(), 4);
            f = v;
        }
        // A missing or zero reading falls back to the frequency known so far. A reading of 49.2
        // becomes 50, while 55 is near neither value and leaves m_frequency as it was.
        if (f == 0)
            f = m_frequency;
        if (std::fabs(50 - f) < 2)
            m_frequency = 50;
        else if (std::fabs(60 - f) < 2)
            m_frequency = 60;
        std::vector<double> cycle(static_cast<size_t>(4 * N));
        const int r = std::clamp(m_referenceElement, 0, kElements - 1);
        // Unrolls the ring with the oldest frame first, since DetectCycle needs samples without a
        // jump in time.
        for (int k = 0; k < 4; ++k) {
            const int slot = (m_slot + 1 + k) % 4;
            std::copy(m_ring[2][r].begin() + slot * N, m_ring[2][r].begin() + (slot + 1) * N,
                      cycle.begin() + k * N);
        }
        const CycleDetection d = DetectCycle(cycle.data(), 4 * N, N, static_cast<int>(m_frequency));
        m_L = d.length;
        if (d.found) {
            // There are 100 * N samples a second, so N = 1000 and a length of 1990 give 100000 /
            // 1990, about 50.25 Hz.
            m_frequency = N * 100.0 / m_L;
            m_windowTime = d.start / static_cast<double>(m_L) / m_frequency;
        }
        m_sequence.Init(m_L, m_table, 1 / m_frequency);
    }
    // Carries the overshoot of the last frame over, so the positions stay 100 samples apart across
    // frames: with N = 1250 the loop ends at 1300 and the next frame starts at 50.
    m_position %= N;
    if (m_frameCount >= 3 && m_L > 0) {
        FillQwdWindows();
        const bool threePhase = m_groupWiring == kWiring3P4W || m_groupWiring == kWiring3V3A;
        double pfHint = 1.0;
        while (m_position < N) {
            // m_frameCount - 2 is the number, from 0, of the oldest frame in the windows. At the
            // fourth frame the count is 3, the windows start with frame 1, and position 0 lies at
            // 0.01 s.
            m_windowTime = ((m_frameCount - 2.0) * N + m_position) / (100.0 * N);
            if (threePhase) {
                // Comes first because its PFPos is passed to both cycle calculators below; with
                // other wirings the hint stays 1.
                const SequenceRecord& s = m_sequence.Compute(m_position, m_windowTime);
                set.AppendSequence(s);
                pfHint = s.PFPos;
            }
            set.AppendFullCycle(
                m_fullCycle.Compute(m_position, m_position + m_L, m_L, 3, m_dcElement, m_windowTime, pfHint));
            set.AppendHalfCycle(m_halfCycle.Compute(m_position, m_position + m_L / 2, m_L / 2, 1, m_dcElement,
                                                    m_windowTime, pfHint));
            m_position += 100;
        }
    }
    ++m_frameCount;
    return true;
}

// Has to run again after every change of the group or table. The sequence calculator is left out
// because it takes the table in Init and the group with each load.
void CLVRTCalculator::ConfigureCalculators()
{
    for (CCycleCalculator* c : {&m_fullCycle, &m_halfCycle}) {
        c->SetTable(m_table);
        c->SetDcElement(m_settings.dcElement);
        c->SetGroup(m_groupWiring, m_groupFirst, m_groupLast);
    }
}

// Clearing m_initialised makes the next row run the set-up. m_rows must be emptied too, because
// the records index it from the start of the recording.
void CLVRTCalculator::ResetCsv()
{
    m_started = false;
    m_initialised = false;
    m_rowsInBlock = -1;
    m_block = 0;
    m_blockCount = 0;
    m_rows.clear();
}

// Gathers rows until a block is full and returns true for each full block. The first two blocks
// only push their waves; records begin with the third, when the windows are filled.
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
        // This also clears windows 2 and 3, which the CSV path does not fill, so nothing from a
        // .qwd recording remains in them.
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
        // The first row is compared with itself and so is dropped. Dropped rows do not enter
        // m_rows, which makes time 0 the first row that differs.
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
        // Rows 500 to 1499 move to 0 to 999 and the new block fills 1000 to 1499. A forward copy
        // is right for this overlap because the target begins before the source.
        std::copy(u.begin() + m_block, u.begin() + 3 * m_block, u.begin());
        std::copy(i.begin() + m_block, i.begin() + 3 * m_block, i.begin());
        std::copy(m_blockU[k].begin(), m_blockU[k].end(), u.begin() + 2 * m_block);
        std::copy(m_blockI[k].begin(), m_blockI[k].end(), i.begin() + 2 * m_block);
        // Only the first three channels are refreshed; the other display buffers keep the zeros of
        // the set-up.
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
    // Unlike the .qwd path this loads windows 0 and 1, the only ones filled from a CSV, whose
    // values are taken as phase values.
    m_sequence.LoadWindows(m_groupFirst, m_groupLast, m_stagePointers[0], m_stagePointers[1], count);
    // The value of the row that completed the block serves all ten positions, where the .qwd path
    // uses its own computed one.
    const double pfHint = row.v[12];
    const bool threePhase = m_groupWiring == kWiring3P4W || m_groupWiring == kWiring3V3A;
    // The last position is 450, so its window ends at 1450, inside the 1500 loaded rows.
    for (int position = 0; position < m_block; position += kCsvStep) {
        // The windows start three blocks back: with four blocks complete, position 100 is row 600
        // of the recording, at 600 / 50000 = 0.012 s.
        const int sample = (m_blockCount - 3) * m_block + position;
        const double time = static_cast<double>(sample) / (100.0 * m_block);
        if (threePhase) {
            set.AppendSequence(m_sequence.Compute(position, time));
            // The instrument's own values of the middle of the first step.
            SequenceRecord instrument;
            // m_rows keeps every row since the start and so shares the numbering of `sample`: the
            // record at row 600 takes the instrument's values from row 625.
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
            // Carries the time of the computed record, so the two series can be compared pair by
            // pair.
            instrument.Time = time;
            set.AppendInstrumentSequence(instrument);
        }
        set.AppendFullCycle(
            m_fullCycle.Compute(position, position + kCsvWindow, kCsvWindow, 3, m_dcElement, time, pfHint));
        // Starts at the same position as the full cycle but covers only its first 500 rows, so a
        // short change stands out more in this record.
        set.AppendHalfCycle(m_halfCycle.Compute(position, position + kCsvWindow / 2, kCsvWindow / 2, 1,
                                                m_dcElement, time, pfHint));
    }
    return true;
}

} // namespace lvrt
