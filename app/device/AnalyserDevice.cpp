/*
 * Turns the number of a display mode into the text shown to the user, by its position in a fixed
 * table.
 */
#include "app/device/AnalyserDevice.h"

#include <array>

namespace device {

namespace {

const std::array<const wchar_t*, 22> kModeTexts = {
    L"常规模式--数值",         L"常规模式--波形",      L"常规模式--向量",        L"谐波模式--谐波",
    L"周期波动模式--周期波动", L"闪变模式--闪变分析",  L"常规模式--积分",        L"常规模式--电机",
    L"常规模式--柱状图",       L"常规模式--趋势",      L"常规模式--波形运算",    L"FFT模式--FFT",
    L"IEC谐波模式--IEC谐波",   L"常规模式--数值+波形", L"常规模式--数值+柱状图", L"常规模式--数值+趋势",
    L"常规模式--波形+柱状图",  L"常规模式--波形+趋势", L"常规模式--柱状图+趋势", L"常规模式--数值+波形运算",
    L"常规模式--数值+FFT",     L"常规模式--波形+FFT"};

} // namespace

std::wstring ModeText(int mode)
{
    // The range test comes before the index, so -1 or 22 gives an empty text.
    return mode >= 0 && mode < static_cast<int>(kModeTexts.size()) ? kModeTexts[mode] : L"";
}

} // namespace device
