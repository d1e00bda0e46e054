/*
 * Runs one ride-through test from recording to data set. Prepare or SetSettings stores the
 * settings and passes them to the calculator; ParseFiles then picks a parser by file extension,
 * and the calculator appends its records to the caller's data set. A raw-wave CSV is taken from
 * its cache when that is current, otherwise read and cached, and replayed row by row. Record files
 * are sorted by number and replayed record by record as one continuous recording. Both parsers
 * poll the same running flag, which CancelParse clears.
 */
#include "views/lvrt/analysis/LvrtAnalyzer.h"

#include "app/device/CQwInfo.h"
#include "base/bytes/File.h"
#include "data/CQwData.h"
#include "data/CQwDataContainer.h"
#include "data/Qw75FileLoad.h"
#include "views/lvrt/analysis/RawWaveCsv.h"

#include <chrono>
#include <cstring>
#include <thread>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace lvrt {

namespace {

// Keeps the dot and lower-cases the rest, so "A.CSV" gives ".csv". A path without a dot gives an
// empty string, which ParseFiles refuses.
std::string Extension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string ext = path.substr(dot);
    // tolower is undefined for negative char values, which UTF-8 bytes can produce, hence the
    // unsigned parameter.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// strtol stops at the first character that is no digit, so "rec_10.qwd" gives 10 with the
// extension still attached. A path without an underscore counts as 0.
long FileNumber(const std::string& path)
{
    const size_t underscore = path.rfind('_');
    if (underscore == std::string::npos || path.size() < 4)
        return 0;
    return std::strtol(path.c_str() + underscore + 1, nullptr, 10);
}

} // namespace

void SortRecordFiles(std::vector<std::string>& files)
{
    // Files with equal numbers keep the order in which the caller gave them.
    std::stable_sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        return FileNumber(a) < FileNumber(b);
    });
}

IQwInfo* ReadFileDeviceInfo(const data::CFileLoad_75& loader, CQwInfo& cache)
{
    if (loader.GetBaseAddress().empty() || loader.GetHeader().empty())
        return nullptr;
    const auto blob = loader.GetDeviceInfo();
    if (blob.empty())
        return nullptr;
    return cache.Deserialize(blob.data(), blob.size());
}

CLVRTAnalyzer::CLVRTAnalyzer()
    : m_fileInfo(std::make_unique<CQwInfo>()), m_calculator(std::make_unique<CLVRTCalculator>())
{
    m_calculator->SetTable(m_math.table());
}

// Defined here because unique_ptr needs the complete CQwInfo to delete it, and the header only
// declares the class.
CLVRTAnalyzer::~CLVRTAnalyzer() = default;

bool CLVRTAnalyzer::Prepare(const IQwInfo* info, int enabled, const TestSettings& settings)
{
    if (!info || enabled == 0)
        return false;
    m_dataSets.clear();
    // Only the pointer is kept, so the caller's information must outlive every parse that uses it.
    m_info = info;
    m_enabled = enabled;
    m_settings = settings;
    m_calculator->Init(info, settings);
    return true;
}

void CLVRTAnalyzer::SetSettings(const TestSettings& settings)
{
    m_settings = settings;
    // m_info is null here unless Prepare ran before. Init also makes the calculator set itself up
    // anew on its next row or frame.
    m_calculator->Init(m_info, settings);
}

std::shared_ptr<CLVRTDataSet> CLVRTAnalyzer::CreateDataSet(const std::wstring& name)
{
    auto set = std::make_shared<CLVRTDataSet>();
    // A repeated name replaces the map's entry; a holder of the earlier set keeps it alive through
    // its own shared_ptr.
    m_dataSets[name] = set;
    return set;
}

bool CLVRTAnalyzer::ParseFiles(CLVRTDataSet& dataSet, std::vector<std::string> files, int referenceElement,
                               const ParseProgress& progress, const ParseError& error)
{
    if (files.empty())
        return false;
    // The calculators call through the math table: without it there is nothing to compute with.
    if (!m_math.loaded()) {
        if (error)
            error(m_math.error());
        return false;
    }
    const std::string ext = Extension(files.front());
    if (ext == ".csv")
        return ParseRawWaveCsv(dataSet, files.front(), progress, error);
    if (ext == ".qwd")
        return ParseQwdFiles(dataSet, files, referenceElement, progress, error);
    return false;
}

bool CLVRTAnalyzer::ParseRawWaveCsv(CLVRTDataSet& dataSet, const std::string& path,
                                    const ParseProgress& progress, const ParseError& error)
{
    // Set before any work, so that a cancel meant for an earlier parse does not stop this one.
    m_running.store(true);
    // A file that cannot be read is no recording without a dip: it is refused, and no cache is written
    // for it.
    if (!bytes::File::Open(path, bytes::File::Access::read)) {
        if (error)
            error(L"数据导入失败!");
        return false;
    }
    const auto report = [&](double v) {
        if (progress)
            progress(&v);
    };
    RawWaveSet set;
    double base = 0;
    const std::string cache = RawWaveCachePath(path);
    // A cache stands for its CSV file only when it was written after it and holds every row it announces.
    if (!(RawWaveCacheIsCurrent(path) && LoadRawWaveCache(set, cache))) {
        // Reading takes the first three quarters of the progress and computing the rest: half-way
        // through the rows the report is 0.75 + 0.5 * 0.25 = 0.875. With a cache, base stays 0 and
        // the rows span the whole range.
        base = 0.75;
        // A read that returns false leaves before the save below, so its partial set never becomes
        // a cache.
        if (!ReadRideThroughCsv(set, path, report, base, &m_running))
            return false;
        SaveRawWaveCache(set, cache);
    }
    // ResetCsv makes the next row run the calculator's set-up, which fixes the group to the first
    // three channels whatever SetDeviceInfo finds.
    m_calculator->ResetCsv();
    m_calculator->SetDeviceInfo(m_info);
    const size_t n = set.records.size();
    for (size_t k = 0; k < n; ++k) {
        if (!m_running.load(std::memory_order_relaxed))
            return false;
        // A copy, so the exchange below leaves the loaded set in file order.
        RawWaveRecord row = set.records[k];
        // The instrument stores the second and third phase the other way round.
        std::swap(row.v[2], row.v[3]);
        std::swap(row.v[5], row.v[6]);
        m_calculator->ProcessCsvRow(dataSet, row, set.PointCount, set.SampleInterval, set.ThirdHeaderValue);
        if ((100 * k) % n == 0) {
            const double v = static_cast<double>(k) / static_cast<double>(n);
            report(base != 0 ? base + v * (1 - base) : v);
        }
    }
    report(1.0);
    return true;
}

bool CLVRTAnalyzer::ParseQwdFiles(CLVRTDataSet& dataSet, std::vector<std::string>& files,
                                  int referenceElement, const ParseProgress& progress,
                                  const ParseError& error)
{
    // This drops the analyzer's own references, so a caller that got `dataSet` from CreateDataSet
    // must hold its shared_ptr during the parse.
    m_dataSets.clear();
    m_running.store(true);
    if (m_enabled == 0)
        return false;
    const auto refuse = [&](const std::wstring& message) {
        if (error)
            error(message);
        return false;
    };
    SortRecordFiles(files);
    constexpr int kWaveBuffer = 2000;
    std::vector<std::vector<double>> voltages(7, std::vector<double>(kWaveBuffer)),
        currents(7, std::vector<double>(kWaveBuffer));
    double* vp[7];
    double* ip[7];
    for (int k = 0; k < 7; ++k) {
        vp[k] = voltages[k].data();
        ip[k] = currents[k].data();
    }
    data::CQwDataContainer container;
    const double fileCount = static_cast<double>(files.size());
    for (size_t index = 0; index < files.size(); ++index) {
        data::CFileLoad_75 loader;
        loader.SetUnmapFlag(true);
        loader.SetFileName(files[index]);
        if (loader.Open() != 1 || !m_running.load())
            return refuse(L"数据导入失败!");
        IQwInfo* info = ReadFileDeviceInfo(loader, *m_fileInfo);
        if (!info)
            return refuse(L"数据导入失败!");
        const auto measure = info->GetMeasureInfo();
        uint32_t interval = 0;
        // A shorter block leaves the interval at 0, which is refused below like any other rate
        // than 20.
        if (measure.size() >= 4)
            std::memcpy(&interval, measure.data(), 4);
        // The analysis windows assume one frame per 20 ms update.
        if (interval != 20)
            return refuse(L"文件更新率不是20ms，无法进行低穿测试");
        m_calculator->SetDeviceInfo(info);
        // Must follow SetDeviceInfo, which moves the reference to the first element of the group
        // it finds. A value outside 0 to 6 leaves that choice alone.
        if (referenceElement >= 0 && referenceElement < 7)
            m_calculator->setReferenceElement(referenceElement);
        const int count = loader.GetRecordCount();
        for (int h = 0; h < count; ++h) {
            if (!m_running.load(std::memory_order_relaxed))
                return false;
            const auto record = loader.GetRecord(static_cast<uint64_t>(h));
            if (!record)
                continue;
            container.Reset();
            container.Parse(*record);
            const auto* normal = container.GetData<data::CQwNormalData>();
            if (!normal)
                continue;
            int samples = 0;
            // The first element with a wave decides the sample count. Voltage and current
            // alternate in the wave, hence the half.
            for (uint32_t e = 0; e < 7 && samples == 0; ++e)
                samples = static_cast<int>(normal->GetElementWave(e).size() / 2);
            // A longer record would overrun the buffers behind vp and ip.
            if (samples > kWaveBuffer)
                continue;
            int phases = 0;
            // A record without waves arrives with 0 samples; ProcessQwdFrame returns false for it,
            // so the division by `samples` is not reached.
            if (m_calculator->ProcessQwdFrame(*normal, samples, dataSet, vp, ip, &phases))
                dataSet.PushWaves(vp, ip, samples, 0.01 / samples, phases);
            if (h % 10 == 0 && progress) {
                // Each file gets an equal share: record 50 of 100 in the second of two files gives
                // (0.5 + 1) / 2 = 0.75.
                const double x = (static_cast<double>(h) / count + static_cast<double>(index)) / fileCount;
                if (x != 1)
                    progress(&x);
            }
        }
    }
    const double done = 1.0;
    if (progress)
        progress(&done);
    return true;
}

} // namespace lvrt
