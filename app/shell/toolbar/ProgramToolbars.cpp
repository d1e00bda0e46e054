/*
 * Supplies the ribbon layout and picture strip for two toolbar tabs from files in the program
 * folder. Both entry functions pass their own static cache and file names to one loader, which
 * reads what the cache lacks and then points info at the cached data.
 */
#include "app/shell/toolbar/ProgramToolbars.h"

#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "base/bytes/File.h"

#include <QPixmap>

#include <memory>
#include <optional>
#include <string>

namespace shell {

namespace {

// A layout file as text: UTF-16LE after an FF FE mark, otherwise UTF-8 (a leading mark skipped).
bool ReadLayout(const std::string& path, std::wstring& text)
{
    std::optional<std::string> read = bytes::ReadWholeFile(path);
    if (!read)
        return false;
    std::string& data = *read;
    if (data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0xFF &&
        static_cast<unsigned char>(data[1]) == 0xFE) {
        text.clear();
        // Two bytes per unit, low byte first; an odd byte at the end is dropped.
        for (std::size_t i = 2; i + 1 < data.size(); i += 2) {
            char32_t unit =
                static_cast<unsigned char>(data[i]) | (static_cast<unsigned char>(data[i + 1]) << 8);
            // A surrogate pair is one character.
            if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < data.size()) {
                char32_t low =
                    static_cast<unsigned char>(data[i + 2]) | (static_cast<unsigned char>(data[i + 3]) << 8);
                if (low >= 0xDC00 && low < 0xE000) {
                    // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
                    // extra step skips the low half; a half without its partner is passed on
                    // unchanged.
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            text.push_back(static_cast<wchar_t>(unit));
        }
        return !text.empty();
    }
    if (data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0)
        data.erase(0, 3);
    text = Utility::stringToWstring(data, Utility::lenientConversion);
    return !text.empty();
}

// An empty layout or a null picture means not loaded yet, so a failed read is not remembered.
struct ToolbarCache {
    std::wstring layout;
    std::unique_ptr<QPixmap> picture;
};

int LoadToolbarResources(ToolbarInfo* info, ToolbarCache& cache, const char* picture, const char* layout)
{
    if (!info)
        return 0;
    const std::string folder = Utility::GetProgramFolder();
    if (cache.layout.empty() && !ReadLayout(Utility::JoinPath(folder, layout), cache.layout))
        return 0;
    if (!cache.picture) {
        auto loaded = std::make_unique<QPixmap>(QString::fromStdString(Utility::JoinPath(folder, picture)));
        if (!loaded->isNull())
            cache.picture = std::move(loaded);
    }
    // Both pointers are borrowed from the cache. The layout is not changed once read, so c_str()
    // stays valid.
    info->image = cache.picture.get();
    info->ribbon = cache.layout.c_str();
    return 1;
}

} // namespace

int BeginToolbarInfo(ToolbarInfo* info)
{
    // Separate from the other tab's cache, since the loader does not check which files filled it.
    static ToolbarCache cache;
    return LoadToolbarResources(info, cache, "skin/toolbar/begin.png", "skin/ribbon/Begin.xml");
}

int QwToolbarInfo(ToolbarInfo* info)
{
    static ToolbarCache cache;
    return LoadToolbarResources(info, cache, "skin/toolbar/dev.png", "skin/ribbon/QW.xml");
}

} // namespace shell
