// Display configuration and language files come from disk, where anything may stand: load arbitrary bytes
// as both, read what they give, save the store and load the result again.
#include "app/shell/services/LanguageTexts.h"
#include "base/bytes/ScratchFolder.h"
#include "app/shell/services/TinyXMLConfiger.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::string& Folder()
{
    static const std::string folder = bytes::MakeScratchFolder("orvix-fuzz");
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = Folder() + "/display.xml";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    {
        LanguageDocument language;
        LoadLanguageFile(language, path);
        LanguageTextRecord record{"Menu", nullptr};
        LookupLanguageText(language, kLanguageTextRequest, &record);
    }
    TinyXMLConfiger store(path);
    const int handle = store.GetDisplay("FFT");
    if (ConfigString* s = store.GetString(handle, "Order", "x"))
        s->release(s);
    store.GetDouble(handle, "Scale", 0);
    store.SetInt(handle, "Touched", 1);
    if (!store.Save())
        std::abort(); // the folder is ours: a failed save here is a fault
    TinyXMLConfiger reread(path);
    if (reread.GetInt(reread.GetDisplay("FFT"), "Touched", 0) != 1)
        std::abort();
    return 0;
}
