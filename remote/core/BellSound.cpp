#include "remote/core/BellSound.h"

#include "compat/registry/Registry.h"

namespace remote {

namespace {

void SetDefault(const char* path, const char* value, bool keepExisting)
{
    auto key = compat::RegistryKey::Open(path, true);
    if (!key)
        return;
    std::string existing;
    if (keepExisting && key->GetString(bell::kDefaultValue, existing))
        return;
    key->SetString(bell::kDefaultValue, value);
}

} // namespace

void RegisterBellSound()
{
    SetDefault(bell::kLabelKey, "Bell", false);
    // The application's key holds no value of its own; the event below it makes it exist.
    SetDefault(bell::kEventKey, "Bell", false);
    SetDefault(bell::kCurrentKey, "ding.wav", true);
    SetDefault(bell::kDefaultKey, "ding.wav", true);
}

std::string BellSoundFile()
{
    std::string file;
    if (auto key = compat::RegistryKey::Open(bell::kCurrentKey, false))
        key->GetString(bell::kDefaultValue, file);
    return file;
}

} // namespace remote
