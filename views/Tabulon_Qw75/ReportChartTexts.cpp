#include "views/Tabulon_Qw75/ReportCharts.h"

#include "app/device/CQwInfo.h"
#include "app/device/QwInfoLayout.h"
#include "base/bytes/Codec.h"
#include "views/kit/report/core/Qw75Reader.h"
#include "views/Tabulon_Qw75/ReportChartParts.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace tabulon75 {

using namespace parts;

namespace {

namespace layout = device::layout;

constexpr double kPlotLimit = 9999e9;

// The prefix of a value's unit, "k" from 1000, "m" below 0.1 (zero included), and the value scaled to it.
std::wstring ScalePrefix(double& value)
{
    if (std::fabs(value) >= 1000) {
        value /= 1000;
        return L"k";
    }
    if (std::fabs(value) < 0.1) {
        value *= 1000;
        return L"m";
    }
    return {};
}

} // namespace

// ---- texts ----

double PlotValue(double v)
{
    return std::isfinite(v) && std::fabs(v) <= kPlotLimit ? v : 0.0;
}

bool IsUsable(double v)
{
    return !std::isnan(v) && std::fabs(v - DBL_MAX) > 1e-6 && std::fabs(v + DBL_MAX) > 1e-6;
}

std::pair<double, double> FitChannelRange(double maximum, double minimum, double lo, double hi)
{
    if (!IsUsable(maximum) || !IsUsable(minimum))
        return {0, 1};
    double half = (maximum - minimum) / 2;
    if (std::fabs(half) < 1e-6)
        half = 2;
    if (hi >= maximum + 0.5 * half && hi <= maximum + 1.5 * half && lo >= minimum - 1.5 * half &&
        lo <= minimum - 0.5 * half)
        return {lo, hi};
    return {minimum - half, maximum + half};
}

std::wstring FftValueText(double value, const std::wstring& unit)
{
    const std::wstring prefix = ScalePrefix(value);
    return Format(L"%.4f", value) + prefix + unit;
}

std::wstring FftCaption(const std::wstring& caption, int function, const std::wstring& element, double max)
{
    const std::wstring unit(data::GetQw75FunctionSI(function));
    return caption + L" " + std::wstring(data::GetQw75FunctionName(function)) + element + L" " +
           Format(L"min:%.2f", 0.0) + unit + L" " + Format(L"max:%.2f", max) + unit;
}

std::wstring WaveCaption(int i, int j, double maximum, double minimum)
{
    const bool hasMax = IsUsable(maximum), hasMin = IsUsable(minimum);
    double hi = hasMax ? maximum : 0.01, lo = hasMin ? minimum : 0.01;
    std::wstring unit = WaveUnit(i, j);
    if (i != 7) {
        if (std::fabs(hi) >= 1000 || std::fabs(lo) >= 1000) {
            unit = L"k" + unit;
            hi /= 1000, lo /= 1000;
        } else if (std::fabs(hi) < 0.1 && std::fabs(lo) < 0.1) {
            unit = L"m" + unit;
            hi *= 1000, lo *= 1000;
        }
    }
    const std::wstring minText = hasMin ? Format(L"%.2f", lo) + unit : L"--";
    const std::wstring maxText = hasMax ? Format(L"%.2f", hi) + unit : L"--";
    return WaveLetter(i, j) + std::to_wstring(i == 7 ? 1 : i + 1) + L" min:" + minText + L" max:" + maxText;
}

std::wstring WaveValueText(int i, int j, double value)
{
    if (i == 7)
        return Format(L"%.2f", value) + WaveUnit(i, j);
    const std::wstring prefix = ScalePrefix(value);
    return Format(L"%.2f", value) + prefix + WaveUnit(i, j);
}

std::wstring TimeLabelText(double x)
{
    int step = 0;
    while (x < 0.1 && step < 3) {
        x *= 1000;
        ++step;
    }
    return Format(L"x = %.2f", x) + kTimePrefixes[step] + L"s";
}

std::array<std::wstring, 3> TimeCursorText(double left, double right)
{
    int step = 0;
    while (left < 0.1 && right < 0.1 && step < 3) {
        left *= 1000, right *= 1000;
        ++step;
    }
    double distance = std::fabs(right - left);
    while (distance < 0.1 && step < 3) {
        left *= 1000, right *= 1000, distance *= 1000;
        ++step;
    }
    const std::wstring unit = std::wstring(kTimePrefixes[step]) + L"s";
    return {Format(L"左:%.2f", left) + unit, Format(L"右:%.2f", right) + unit,
            Format(L"距离:%.2f", distance) + unit};
}

std::wstring IecValueText(int quantity, double value)
{
    const std::wstring unit = kIecUnits[std::clamp(quantity, 0, 3)];
    if (quantity == 3)
        return Format(L"%.2f", value) + unit;
    // Zero takes no prefix here: "0.0000mVA" would say a small power where there is none. (The FFT's
    // texts keep the milli prefix for zero.)
    if (value == 0)
        return Format(L"%.4f", 0.0) + unit;
    return FftValueText(value, unit);
}

std::wstring IecCaption(int i, int j, double maximum, double minimum)
{
    const std::wstring name = kIecLetters[std::clamp(j, 0, 3)] + std::to_wstring(i + 1);
    if (!IsUsable(maximum) || !IsUsable(minimum))
        return name + L" min:---- max:----";
    return name + L" min:" + IecValueText(j, minimum) + L" max:" + IecValueText(j, maximum);
}

std::wstring IfsCaption(const std::wstring& caption, double maximum, double minimum)
{
    if (!IsUsable(maximum) || !IsUsable(minimum))
        return caption + L" min:---- max:----";
    return caption + Format(L" min:%.4f", minimum) + Format(L" max:%.4f", maximum);
}

std::wstring CpfCaption(const std::wstring& caption, double maximum, double minimum)
{
    if (!IsUsable(maximum) || !IsUsable(minimum))
        return caption + L" min:-- max:--";
    return caption + Format(L" min:%.2f%%", minimum) + Format(L" max:%.2f%%", maximum);
}

// ---- tables and recording facts ----

const std::array<uint32_t, 8> kFftPalette = {Rgb(255, 0, 0),    Rgb(255, 192, 0), Rgb(255, 255, 0),
                                             Rgb(146, 208, 80), Rgb(0, 176, 80),  Rgb(0, 176, 240),
                                             Rgb(0, 112, 192),  Rgb(125, 60, 74)};
const std::array<uint32_t, 16> kTracePalette = {
    Rgb(255, 0, 0),   Rgb(0, 255, 0),     Rgb(0, 0, 255),   Rgb(255, 0, 255),
    Rgb(255, 128, 0), Rgb(0, 255, 255),   Rgb(128, 64, 0),  Rgb(128, 128, 128),
    Rgb(128, 0, 255), Rgb(255, 128, 255), Rgb(255, 255, 0), Rgb(0, 128, 128),
    Rgb(128, 128, 0), Rgb(128, 0, 128),   Rgb(255, 0, 128), Rgb(0, 255, 128)};
const std::array<uint32_t, 12> kFlickerPalette = {Rgb(255, 0, 0),   Rgb(255, 192, 0), Rgb(255, 255, 0),
                                                  Rgb(255, 0, 255), Rgb(128, 0, 128), Rgb(0, 255, 255),
                                                  Rgb(0, 255, 0),   Rgb(255, 128, 0), Rgb(146, 208, 80),
                                                  Rgb(0, 176, 80),  Rgb(0, 176, 240), Rgb(255, 128, 255)};

Qw75ChartTables::Qw75ChartTables()
{
    for (size_t k = 0; k < 28; ++k) {
        wave[k].colour = kTracePalette[k % 16];
        iec[k].colour = kTracePalette[k % 16];
    }
    for (size_t i = 0; i < ifs.size(); ++i) {
        ifs[i].colour = kFlickerPalette[i];
        ifs[i].caption = L"IFS_" + std::to_wstring(i + 1);
    }
    for (size_t i = 0; i < cpf.size(); ++i) {
        cpf[i].colour = kFlickerPalette[i];
        cpf[i].caption = L"CPF_" + std::to_wstring(i);
        cpf[i].shown = true;
    }
    cpfElement.fill(-1);
}

void Qw75ChartTables::ResetIfsExtents()
{
    for (FlickerChannel& c : ifs)
        c.maximum = -DBL_MAX, c.minimum = DBL_MAX;
}

void Qw75ChartTables::ResetCpfExtents()
{
    for (FlickerChannel& c : cpf)
        c.maximum = -DBL_MAX, c.minimum = DBL_MAX;
}

bool FrameHasCpf(Qw75FrameSource& source, int index)
{
    const ParsedFrame parsed(source, index);
    const auto* flicker = parsed.Get<data::CQwFlickerData>();
    if (!flicker)
        return false;
    for (uint32_t e = 0; e < 7; ++e)
        if (flicker->GetCpfCount(e) > 0)
            return true;
    return false;
}

int ReaderFrameSource::FrameCount() const
{
    return static_cast<int>(m_reader.GetFrameCount());
}

std::vector<uint8_t> ReaderFrameSource::Frame(int index)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    const data::Qw75RecordRef* record = m_reader.Records().GetRecordAt(index);
    if (!record)
        return {};
    return std::vector<uint8_t>(record->data.begin(), record->data.end());
}

const IQwInfo& ReaderFrameSource::Info() const
{
    return m_reader.FileInfo();
}

int ElementCountOf(const IQwInfo& info)
{
    const auto n = records::get(info.GetGeneralInfo(), layout::general::kChannel);
    return static_cast<int>(std::min<uint32_t>(n, 7));
}

int MotorCountOf(const IQwInfo& info)
{
    const auto n = records::get(info.GetGeneralInfo(), layout::general::kGroupCount);
    return static_cast<int>(std::min<uint32_t>(n, 7));
}

bool ElementPresent(const IQwInfo& info, int e)
{
    const auto record = info.GetElementInfo(e);
    return !record.empty() && records::get(record, layout::element::kCardKind) != -1;
}

uint32_t IntervalMsOf(const IQwInfo& info)
{
    const uint32_t ms = records::get(info.GetMeasureInfo(), layout::measure::kInterval);
    return ms == 0 ? 500 : ms;
}

} // namespace tabulon75
