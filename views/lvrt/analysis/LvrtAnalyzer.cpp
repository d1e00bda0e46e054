#include "views/lvrt/analysis/LvrtAnalyzer.h"

#include "views/lvrt/analysis/RawWaveCsv.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace lvrt {

namespace {

std::string Extension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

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
    std::stable_sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        return FileNumber(a) < FileNumber(b);
    });
}

CLVRTAnalyzer& CLVRTAnalyzer::Instance()
{
    static CLVRTAnalyzer analyzer;
    return analyzer;
}

CLVRTAnalyzer::CLVRTAnalyzer() : m_calculator(std::make_unique<CLVRTCalculator>())
{
    m_calculator->SetTable(m_math.table());
}

bool CLVRTAnalyzer::Prepare(const IQwInfo* info, int enabled, const TestSettings& settings)
{
    if (!info || enabled == 0)
        return false;
    m_dataSets.clear();
    m_info = info;
    m_enabled = enabled;
    m_settings = settings;
    m_calculator->Init(info, settings);
    return true;
}

void CLVRTAnalyzer::SetSettings(const TestSettings& settings)
{
    m_settings = settings;
    m_calculator->Init(m_info, settings);
}

std::shared_ptr<CLVRTDataSet> CLVRTAnalyzer::CreateDataSet(const std::wstring& name)
{
    auto set = std::make_shared<CLVRTDataSet>();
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
                                    const ParseProgress& progress, const ParseError&)
{
    m_running.store(true);
    const auto report = [&](double v) {
        if (progress)
            progress(&v);
    };
    RawWaveSet set;
    double base = 0;
    const std::string cache = RawWaveCachePath(path);
    // A cache stands for its CSV file only when it was written after it and holds every row it announces.
    if (!(RawWaveCacheIsCurrent(path) && LoadRawWaveCache(set, cache))) {
        base = 0.75;
        if (!ReadRideThroughCsv(set, path, report, base, &m_running))
            return false;
        SaveRawWaveCache(set, cache);
    }
    m_calculator->ResetCsv();
    m_calculator->SetDeviceInfo(m_info);
    const size_t n = set.records.size();
    for (size_t k = 0; k < n; ++k) {
        if (!m_running.load(std::memory_order_relaxed))
            return false;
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

bool CLVRTAnalyzer::ParseQwdFiles(CLVRTDataSet&, std::vector<std::string>& files, int, const ParseProgress&,
                                  const ParseError& error)
{
    m_dataSets.clear();
    m_running.store(true);
    if (m_enabled == 0)
        return false;
    SortRecordFiles(files);
    if (error)
        error(L"数据导入失败!");
    return false;
}

} // namespace lvrt
