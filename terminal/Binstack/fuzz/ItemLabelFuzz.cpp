// Stored item labels and order keys from arbitrary bytes as the histogram display loads them: the three
// trace labels ("h1" .. "h3", a leading "φ" read as "Phi") and the order, format, trace and cursor keys
// through the settings load with a display's own counts, every label also straight through ParseItemLabel
// and back through FormatItemLabel. Afterwards the range holds 0 <= start < end <= 128, the current trace
// 0 .. 2 and the format 1 .. 3.
//
// Input: channels (b0 % 66), groups (b1 % 66), mode (b2 & 1 ? 8 : 3), then the texts of h1, h2, h3 and the
// decimal texts of startorder, endorder, curindex, format, BarC1, BarC2, each ended by a zero byte (a key
// whose text is missing is not stored).
#include "app/shell/services/DisplayConfiger.h"
#include "terminal/Binstack/HistogramSettings.h"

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
    double GetDouble(int, const char*, double def) override { return def; }
    ConfigString* GetString(int, const char* name, const char* def) override
    {
        const std::string v = values.count(name) ? values[name] : def;
        auto* s = new ConfigString{new char[v.size() + 1], static_cast<int>(v.size()), &ReleaseText};
        std::memcpy(s->text, v.c_str(), v.size() + 1);
        return s;
    }
    bool SetBool(int, const char* name, bool v) override { return values[name] = v ? "1" : "0", true; }
    bool SetChar(int, const char*, char) override { return false; }
    bool SetInt(int, const char* name, int v) override { return values[name] = std::to_string(v), true; }
    bool SetDouble(int, const char*, double) override { return false; }
    bool SetString(int, const char* name, const char* v) override { return values[name] = v, true; }
    bool Save() override { return true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const FrameCounts counts{data[0] % 66u, data[1] % 66u};
    const std::uint32_t mode = (data[2] & 1) ? 8 : 3;
    static const char* const kKeys[] = {"h1",       "h2",     "h3",    "startorder", "endorder",
                                        "curindex", "format", "BarC1", "BarC2"};
    FuzzStore store;
    std::size_t at = 3;
    for (const char* key : kKeys) {
        if (at >= size)
            break;
        const auto* begin = reinterpret_cast<const char*>(data + at);
        const std::size_t length = strnlen(begin, size - at);
        store.values[key] = std::string(begin, length);
        at += length + 1;
    }
    for (const char* key : {"h1", "h2", "h3"})
        if (store.values.count(key)) {
            const TerminalItem item = ParseItemLabel(store.values[key], counts);
            std::string name, unit;
            FormatItemLabel(item, counts, &name, &unit);
        }
    HistogramSettings settings;
    settings.Load(&store, mode, data[0] % 130, data[1] % 130, counts);
    const bool sound = settings.StartOrder() >= 0 && settings.StartOrder() < settings.EndOrder() &&
                       settings.EndOrder() <= HistogramSettings::kMaxOrder && settings.CurrentTrace() <= 2 &&
                       settings.Format() >= 1 && settings.Format() <= 3;
    if (!sound)
        __builtin_trap();
    settings.Save();
    return 0;
}
