#pragma once

// The ride-through analyzer: one per run of a test (its sample windows take some megabytes, allocated with
// it). It keeps the named data sets of its test, the device information and settings, and the sample
// engine, and parses a recording into a data set. Two views that test at once each have their own, so that
// a parse in one never meets the other's settings, its parse or its close.
//
// Threads: Prepare, SetSettings and CreateDataSet run before the parse, ParseFiles on the run's worker,
// CancelParse on any thread; one parse at a time in one analyzer. The parse reports progress and refusals
// through its callbacks, never to the user.

#include "views/lvrt/analysis/LvrtCalculator.h"
#include "views/lvrt/analysis/LvrtDataSet.h"
#include "views/lvrt/analysis/MathTable.h"
#include "views/kit/testview/TestRecords.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IQwInfo;
class CQwInfo;
namespace data {
class CFileLoad_75;
}

namespace lvrt {

using ParseProgress = std::function<void(const double* fraction)>;
// A refused parse's message, in the words the view shows.
using ParseError = std::function<void(const std::wstring& message)>;

class CLVRTAnalyzer {
public:
    CLVRTAnalyzer();
    ~CLVRTAnalyzer();
    CLVRTAnalyzer(const CLVRTAnalyzer&) = delete;
    CLVRTAnalyzer& operator=(const CLVRTAnalyzer&) = delete;

    // False (nothing changed) for a null information or a zero `enabled`; otherwise forgets the data sets
    // and starts a new test with these settings.
    bool Prepare(const IQwInfo* info, int enabled, const TestSettings& settings);
    // The settings of an offline raw-wave evaluation, which needs no device information.
    void SetSettings(const TestSettings& settings);
    std::shared_ptr<CLVRTDataSet> CreateDataSet(const std::wstring& name);

    // Parses the recording `files` (UTF-8 paths): ".csv" the first file as a raw-wave recording, ".qwd" the
    // QW750 record files. False for no files, an unknown extension, a refused file or a cancelled parse;
    // records appended so far stay in the data set.
    bool ParseFiles(CLVRTDataSet& dataSet, std::vector<std::string> files, int referenceElement,
                    const ParseProgress& progress, const ParseError& error = {});
    void CancelParse() { m_running.store(false); }

    const MathTable& mathTable() const { return m_math; }
    CLVRTCalculator& calculator() { return *m_calculator; }

private:
    bool ParseRawWaveCsv(CLVRTDataSet& dataSet, const std::string& path, const ParseProgress& progress,
                         const ParseError& error);
    bool ParseQwdFiles(CLVRTDataSet& dataSet, std::vector<std::string>& files, int referenceElement,
                       const ParseProgress& progress, const ParseError& error);

    // The device information read from a record file; every read replaces the one before.
    std::unique_ptr<CQwInfo> m_fileInfo;
    MathTable m_math;
    std::unique_ptr<CLVRTCalculator> m_calculator;
    std::map<std::wstring, std::shared_ptr<CLVRTDataSet>> m_dataSets;
    const IQwInfo* m_info = nullptr;
    int m_enabled = 0;
    TestSettings m_settings;
    std::atomic<bool> m_running{false};
};

// Reads the device information stored behind the header of a mapped record file into `cache`; the cache,
// or null when the file has none or it cannot be read.
IQwInfo* ReadFileDeviceInfo(const data::CFileLoad_75& loader, CQwInfo& cache);

// Sorts record files by the number between the last '_' of the name and the extension (_1, _2, _10).
void SortRecordFiles(std::vector<std::string>& files);

} // namespace lvrt
