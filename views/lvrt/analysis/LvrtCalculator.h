#pragma once

// The sample engine of the ride-through analysis: it takes a recording row by row (raw-wave CSV) and at
// every analysis position hands one cycle to the full-cycle and half-cycle calculators and to the
// positive-sequence calculator, appending their records to the data set.
//
// CSV input: the rows are gathered in blocks of K = 500; the windows hold the last three blocks, and once
// three blocks are complete a record is computed every 50 rows over a window of L = 1000 rows (one cycle
// of 50 Hz at 20 us a row).

#include "views/lvrt/analysis/CycleCalculator.h"
#include "views/lvrt/analysis/LvrtRecords.h"
#include "views/lvrt/analysis/SequenceCalculator.h"
#include "views/kit/testview/TestRecords.h"

#include <vector>

class IQwInfo;
namespace data {
class CQwNormalData;
}

namespace lvrt {

// The cycle length found in a buffer of samples: the nominal length perFrame * 100 / frequency, or the
// distance of two zero crossings two apart that lies within 10 % of it. `start` is the first rising
// crossing (0 when none). Samples of a recording whose frame is 10 ms long.
struct CycleDetection {
    int length = 0;
    bool found = false;
    int start = 0;
};
CycleDetection DetectCycle(const double* samples, int count, int perFrame, int frequency);

class CLVRTDataSet;

class CLVRTCalculator {
public:
    static constexpr int kElements = 7;
    static constexpr int kWindow = 6000;
    static constexpr int kCsvBlock = 500;
    static constexpr int kCsvWindow = 1000;
    static constexpr int kCsvStep = 50;
    static constexpr int kDisplaySamples = 2200;

    CLVRTCalculator();

    void SetTable(const MathFunctionTable& table) { m_table = table; }
    void Init(const IQwInfo* info, const TestSettings& settings);
    // Finds the test group from the wiring of the device information; false when it has no group.
    bool SetDeviceInfo(const IQwInfo* info);

    // One record of a .qwd recording (its parsed normal data, N samples per element); false for a frame
    // without samples. The new frame's samples of the group go to the wave buffers (voltages 0..2 and the
    // DC element's at 3).
    bool ProcessQwdFrame(const data::CQwNormalData& frame, int N, CLVRTDataSet& set,
                         double* const* voltageBuffers, double* const* currentBuffers, int* phases);

    void ResetCsv();
    // One row of a raw-wave CSV recording (its columns already in phase order); true when the row
    // completed a block and the block's records were appended.
    bool ProcessCsvRow(CLVRTDataSet& set, const RawWaveRecord& row, int pointCount, float sampleInterval,
                       float timeOffset);

    int referenceElement() const { return m_referenceElement; }
    void setReferenceElement(int element) { m_referenceElement = element; }
    int dcElement() const { return m_dcElement; }
    void setDcElement(int element) { m_dcElement = element; }
    int groupWiring() const { return m_groupWiring; }
    int groupFirst() const { return m_groupFirst; }
    int groupLast() const { return m_groupLast; }
    double frequency() const { return m_frequency; }

private:
    void ConfigureCalculators();
    void ResetQwd(const data::CQwNormalData& frame, int N);
    void FillQwdWindows();

    MathFunctionTable m_table{};
    const IQwInfo* m_info = nullptr;
    TestSettings m_settings;
    int m_groupWiring = 0, m_groupFirst = 0, m_groupLast = 0;
    int m_referenceElement = 0;
    int m_dcElement = -1;
    bool m_initialised = false;
    double m_frequency = 50.0;

    // Staging windows: measured voltage, measured current, phase voltage, phase current per element.
    std::vector<double> m_stage[4][kElements];
    const double* m_stagePointers[4][kElements] = {};

    // .qwd state: rings of the last four frames (measured voltage, measured current, phase voltage, phase
    // current) per element.
    std::vector<double> m_ring[4][kElements];
    int m_N = 0;
    int m_L = 0;
    int m_slot = 3;
    int m_frameCount = 0;
    int m_position = 0;
    double m_windowTime = 0;

    // CSV state.
    int m_pointCount = 0;
    float m_sampleInterval = 0;
    float m_timeOffset = 0;
    int m_block = 0;
    int m_blockCount = 0;
    int m_rowsInBlock = -1;
    double m_firstU = 0;
    bool m_started = false;
    std::vector<RawWaveRecord> m_rows;
    std::vector<double> m_blockU[3], m_blockI[3];
    std::vector<double> m_displayU[kElements], m_displayI[kElements];

    CCycleCalculator m_fullCycle, m_halfCycle;
    CSequenceCalculator m_sequence;
};

} // namespace lvrt
