#include "views/kit/harmonic/core/HarmonicLimitTable.h"

#include "app/shell/services/DisplayConfiger.h"
#include "base/StringFunctions.h"
#include "base/TextConvert.h"

#include <memory>

namespace overtonia {
namespace {

struct Key {
    const char* name;
    int classIndex;
    int firstOrder;
};
constexpr Key kKeys[] = {{"LimitsOddA", 0, 3},  {"LimitsOddB", 1, 3},  {"LimitsOddC", 2, 3},
                         {"LimitsOddD", 3, 3},  {"LimitsEvenA", 0, 2}, {"LimitsEvenB", 1, 2},
                         {"LimitsEvenC", 2, 2}, {"LimitsEvenD", 3, 2}};

struct StringRelease {
    void operator()(ConfigString* s) const
    {
        if (s && s->release)
            s->release(s);
    }
};

// The key's text from the store, or nothing when the store lacks the key. Asking for a display never adds
// a setting, so reading leaves the current store's file as it was.
bool ReadKey(DisplayConfiger* store, const char* key, std::string& out)
{
    if (!store)
        return false;
    const int section = store->GetDisplay("Limits");
    if (section == 0 || !store->HasSetting(section, key))
        return false;
    std::unique_ptr<ConfigString, StringRelease> value(store->GetString(section, key, nullptr));
    if (!value || !value->text)
        return false;
    out.assign(value->text, static_cast<size_t>(value->length > 0 ? value->length : 0));
    return true;
}

} // namespace

bool HarmonicLimitTable::Load(DisplayConfiger* current, DisplayConfiger* defaults)
{
    for (const Key& k : kKeys) {
        std::string text;
        if (ReadKey(current, k.name, text) || ReadKey(defaults, k.name, text))
            AddKey(k.classIndex, k.firstOrder, text);
    }
    return true;
}

void HarmonicLimitTable::AddKey(int classIndex, int firstOrder, const std::string& utf8)
{
    if (classIndex < 0 || classIndex >= kClasses)
        return;
    std::vector<std::wstring> pieces;
    Utility::splitStringW(Utility::stringToWstring(utf8, Utility::lenientConversion), L":", pieces);
    int order = firstOrder;
    for (const std::wstring& piece : pieces) {
        // The C library's reading of a number: leading blanks skipped, the longest number at the front
        // taken, 0 when there is none; independent of the process locale.
        const std::string narrow =
            Utility::trimLeftA(Utility::wstringToString(piece, Utility::lenientConversion));
        m_maps[classIndex].emplace(order, Utility::LeadingNumber(narrow));
        order += 2;
    }
}

double HarmonicLimitTable::Lookup(int classIndex, int order) const
{
    if (classIndex < 0 || classIndex >= kClasses)
        return -1;
    const auto it = m_maps[classIndex].find(order);
    return it == m_maps[classIndex].end() ? -1 : it->second;
}

} // namespace overtonia
