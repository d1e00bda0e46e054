/*
 * Ties the view's XML display store to an item configuration in the QW750 layout, which loads
 * through that store.
 */
#include "views/Tabulon_Qw75/Qw75Configuration.h"

#include "app/shell/services/TinyXMLConfiger.h"
#include "base/FileHelpers.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"

#include <sys/stat.h>

namespace tabulon75 {

namespace {

std::unique_ptr<DisplayConfiger> OpenStore()
{
    const std::string folder = Utility::JoinPath(Utility::GetConfigFolder(), "Current/");
    CreateNullFileHelper(Utility::stringToWstring(folder, Utility::lenientConversion).c_str());
    struct stat st {};
    // The regular-file test also turns away a folder of that name.
    if (::stat(Qw75Configuration::FilePath().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    return std::make_unique<TinyXMLConfiger>(Qw75Configuration::FilePath());
}

} // namespace

std::string Qw75Configuration::FilePath()
{
    return Utility::JoinPath(Utility::GetConfigFolder(), "Current/75_display.xml");
}

// m_config is built from m_store's raw pointer, so m_store must stay declared before it.
Qw75Configuration::Qw75Configuration()
    : m_store(OpenStore()), m_config(m_store.get(), tabulon::ItemLayout::Qw750)
{
}

Qw75Configuration::~Qw75Configuration() = default;

} // namespace tabulon75
