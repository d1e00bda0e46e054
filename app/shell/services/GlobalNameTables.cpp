/*
 * Keeps the process-wide language file path behind a mutex and maps a model name to its label
 * prefix. Readers get a copy made under the lock, and both ways of changing the path end in
 * SetLanguageFilePath.
 */
#include "app/shell/services/GlobalNameTables.h"

#include "base/ProgramFolder.h"

#include <mutex>

namespace shell {
namespace {

struct LanguagePath {
    std::mutex mutex;
    std::string path = "Language/QwLanguage_en.xml";
};

// Built on first use, so a reader in another library's static initialisation finds it ready.
LanguagePath& languagePath()
{
    // Never deleted, so it also stays usable while static objects are being destroyed at exit.
    static LanguagePath* p = new LanguagePath;
    return *p;
}

} // namespace

std::string LanguageFilePath()
{
    LanguagePath& p = languagePath();
    std::scoped_lock lock(p.mutex);
    return p.path;
}

void CompleteLanguageFilePath(const std::string& programFolder)
{
    SetLanguageFilePath(Utility::JoinPath(programFolder, "Language/QwLanguage_en.xml"));
}

void SetLanguageFilePath(const std::string& path)
{
    LanguagePath& p = languagePath();
    std::scoped_lock lock(p.mutex);
    p.path = path;
}

} // namespace shell

std::wstring GetFamilyPrefix(const std::wstring& model)
{
    if (model == L"QW720mini" || model == L"QW760mini")
        return L"QWmini";
    // Whole names only: QW46H gives QW46H, while a longer name such as QW750X matches nothing here
    // and ends as QW.
    for (const wchar_t* own :
         {L"QW750", L"QW780", L"QW41", L"QW41H", L"QW43", L"QW45", L"QW46", L"QW46H", L"MXR900"}) {
        if (model == own)
            return model;
    }
    return L"QW";
}
