#include "remote/texts/MessageTexts.h"

#include "compat/resource/Resource.h"

#include <array>
#include <mutex>
#include <string>

namespace remote::text {

namespace {

constexpr int kFirst = 50023;
constexpr int kLast = 50274;

std::once_flag g_loaded;
// Each text whole: the fixed 64- and 128-byte buffers the texts were once held in would cut some of them
// (the lost-connection text 50216 has some 150 characters).
std::array<std::string, kLast - kFirst + 1> g_texts;

void Load()
{
    const compat::ModuleHandle module = compat::CurrentModule();
    for (int id = kFirst; id <= kLast; ++id) {
        compat::ResourceData data;
        if (compat::FindModuleResource(module, compat::kResourceString, uint32_t(id), data))
            g_texts[std::size_t(id - kFirst)].assign(reinterpret_cast<const char*>(data.data), data.size);
    }
}

} // namespace

void LoadMessageTexts()
{
    std::call_once(g_loaded, Load);
}

const char* Message(int id)
{
    LoadMessageTexts();
    if (id < kFirst || id > kLast)
        return "";
    return g_texts[std::size_t(id - kFirst)].c_str();
}

} // namespace remote::text
