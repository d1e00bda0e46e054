#include "app/device/CIni.h"

#include "base/StringFunctions.h"
#include "compat/ini/PrivateProfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

bool ParseIniBool(std::string_view text)
{
    if (text.empty())
        return true;
    const std::string value(text);
    if (Utility::FindSubStrAEqual(value.c_str(), "TRUE") || Utility::FindSubStrAEqual(value.c_str(), "yes"))
        return true;
    // The leading decimal number, read as atoi would: blanks, an optional sign, then digits. It is not 0
    // exactly when one of its digits is not '0'.
    std::size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
        ++i;
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        ++i;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        if (value[i] != '0')
            return true;
    return false;
}

CIni::CIni(std::string path) : m_path(std::move(path)) {}

int CIni::GetString(const char* section, const char* key, std::array<char, kShortValueSize>* out) const
{
    const std::string value = ReadString(section, key, "");
    if (!out)
        return static_cast<int>(value.size());
    const std::size_t copied = std::min(value.size(), kShortValueSize - 1);
    std::memcpy(out->data(), value.data(), copied);
    (*out)[copied] = '\0';
    return static_cast<int>(std::min(value.size(), kShortValueSize));
}

std::string CIni::ReadString(const char* section, const char* key, const char* def) const
{
    if (!section || !key)
        return def ? def : "";
    return compat::GetProfileText(section, key, def ? def : "", m_path);
}

int CIni::GetInt(const char* section, const char* key, int def) const
{
    if (!section || !key)
        return def;
    return static_cast<int>(GetPrivateProfileInt(section, key, def, m_path.c_str()));
}

bool CIni::WriteInt(const char* section, const char* key, int value) const
{
    // A null key would remove the whole section through the profile writer.
    if (!section || !key)
        return false;
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return WritePrivateProfileString(section, key, text, m_path.c_str());
}

bool CIni::GetBool() const
{
    return ParseIniBool(ReadString("SAVE_CFG", "SplitStore", ""));
}

std::string CIni::GetAppVersion() const
{
    // Without a version in the settings, the version this suite was built as.
    return ReadString("App", "Version", ORVIX_VERSION);
}
