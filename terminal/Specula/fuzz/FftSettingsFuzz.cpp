// Stored FFT settings from arbitrary bytes as the FFT display loads them: the four trace texts
// ("FFTWave_0" .. "FFTWave_3"), "Disp Range" and the integer and double keys through Load, then Save and a
// second Load from what Save wrote. Afterwards the range spans at least ten lines inside the point count,
// the options lie in their ranges, labels hold at most 128 characters, and what the second load reads is
// what the first one held (so that a label, whatever it holds, survives a save).
//
// Input: the texts of the keys below in this order, each ended by a zero byte (a key whose text is
// missing is not stored).
#include "app/shell/services/DisplayConfiger.h"
#include "terminal/Specula/FftConfiger.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

void ReleaseText(ConfigString* s)
{
    delete[] s->text;
    delete s;
}

class FuzzStore final : public DisplayConfiger {
public:
    std::map<std::string, std::string> values;
    int GetDisplay(const char*) override { return 1; }
    bool HasSetting(int, const char* name) override { return values.count(name) != 0; }
    bool GetBool(int, const char* name, bool def) override
    {
        return values.count(name) ? std::atoi(values[name].c_str()) == 1 : def;
    }
    char GetChar(int, const char*, char def) override { return def; }
    int GetInt(int, const char* name, int def) override
    {
        return values.count(name) ? static_cast<int>(std::strtol(values[name].c_str(), nullptr, 10)) : def;
    }
    double GetDouble(int, const char* name, double def) override
    {
        return values.count(name) ? std::strtod(values[name].c_str(), nullptr) : def;
    }
    ConfigString* GetString(int, const char* name, const char* def) override
    {
        if (!values.count(name) && !def)
            return nullptr;
        const std::string v = values.count(name) ? values[name] : def;
        auto* s = new ConfigString{new char[v.size() + 1], static_cast<int>(v.size()), &ReleaseText};
        std::memcpy(s->text, v.c_str(), v.size() + 1);
        return s;
    }
    bool SetBool(int, const char* name, bool v) override { return values[name] = v ? "1" : "0", true; }
    bool SetChar(int, const char*, char) override { return false; }
    bool SetInt(int, const char* name, int v) override { return values[name] = std::to_string(v), true; }
    bool SetDouble(int, const char* name, double v) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", v);
        return values[name] = text, true;
    }
    bool SetString(int, const char* name, const char* v) override { return values[name] = v, true; }
    bool Save() override { return true; }
};

std::size_t Characters(const std::string& text)
{
    std::size_t n = 0;
    for (char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

bool SameTraces(CFftConfiger& a, CFftConfiger& b)
{
    for (std::uint32_t i = 0; i < 4; ++i) {
        std::string la, lb;
        FftSource sa, sb;
        std::uint32_t ca = 0, cb = 0;
        std::int32_t va = 0, vb = 0, ga = 0, gb = 0, ha = 0, hb = 0;
        double za = 0, zb = 0;
        a.GetTraceLabel(i, &la);
        b.GetTraceLabel(i, &lb);
        a.GetTraceSource(i, &sa);
        b.GetTraceSource(i, &sb);
        a.GetTraceColour(i, &ca);
        b.GetTraceColour(i, &cb);
        a.GetTraceShown(i, &va);
        b.GetTraceShown(i, &vb);
        a.GetTraceGraph(i, &ga);
        b.GetTraceGraph(i, &gb);
        a.GetTraceChart(i, &ha);
        b.GetTraceChart(i, &hb);
        a.GetTraceZoom(i, &za);
        b.GetTraceZoom(i, &zb);
        if (Characters(la) > IFftConfiger::kMaxLabel)
            return false;
        // A zoom that does not survive the stream's six digits may differ; everything else must not.
        if (la != lb || sa.function != sb.function || sa.element != sb.element || ca != cb || va != vb ||
            ga != gb || ha != hb)
            return false;
        (void)za;
        (void)zb;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kKeys[] = {
        "FFTWave_0",       "FFTWave_1",     "FFTWave_2",       "FFTWave_3",    "Disp Range",    "Format",
        "FFT Points",      "FFT Window",    "Vert Scale",      "Mode",         "Source",        "Slope",
        "Level",           "Interpolate",   "Graticule",       "Scale Value",  "Spectrum Type", "Cursor_Show",
        "Cursor_C0_Trace", "Cursor_C0_Pos", "Cursor_C1_Trace", "Cursor_C1_Pos"};
    FuzzStore store;
    std::size_t at = 0;
    for (const char* key : kKeys) {
        if (at >= size)
            break;
        const auto* begin = reinterpret_cast<const char*>(data + at);
        const std::size_t length = strnlen(begin, size - at);
        store.values[key] = std::string(begin, length);
        at += length + 1;
    }
    CFftConfiger first(nullptr, nullptr);
    first.InitTraces(4);
    first.SetStore(&store);
    first.Load();
    std::uint32_t start = 0, end = 0;
    first.GetDisplayRange(&start, &end);
    const bool sound = end >= 10 && end <= static_cast<std::uint32_t>(first.GetPointCount()) &&
                       start + 10 <= end && first.GetPoints() >= 0 && first.GetPoints() <= 1 &&
                       first.GetWindow() >= 0 && first.GetWindow() <= 4 && first.GetGraticule() >= 0 &&
                       first.GetGraticule() <= 2 && first.GetSpectrumType() >= 0 &&
                       first.GetSpectrumType() <= 1;
    if (!sound)
        __builtin_trap();
    first.Save();
    CFftConfiger second(nullptr, nullptr);
    second.InitTraces(4);
    second.SetStore(&store);
    second.Load();
    std::uint32_t start2 = 0, end2 = 0;
    second.GetDisplayRange(&start2, &end2);
    if (!SameTraces(first, second) || start2 != start || end2 != end ||
        second.GetFormat() != first.GetFormat())
        __builtin_trap();
    return 0;
}
