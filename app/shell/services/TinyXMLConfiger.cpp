#include "app/shell/services/TinyXMLConfiger.h"

#include "base/XmlFile.h"

#include "base/FileHelpers.h"
#include "base/ProgramFolder.h"
#include "base/StringFunctions.h"
#include "base/TextConvert.h"

#include <tinyxml.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void ReleaseConfigString(ConfigString* s)
{
    if (!s)
        return;
    delete[] s->text;
    delete s;
}

ConfigString* NewConfigString(const char* text)
{
    const std::size_t length = std::strlen(text);
    auto* s = new ConfigString{new char[length + 1], static_cast<int>(length), ReleaseConfigString};
    std::memcpy(s->text, text, length + 1);
    return s;
}

int ReadInt(const std::string& value)
{
    errno = 0;
    const long n = std::strtol(value.c_str(), nullptr, 10);
    if (n > INT_MAX)
        return INT_MAX;
    if (n < INT_MIN)
        return INT_MIN;
    return static_cast<int>(n);
}

} // namespace

TinyXMLConfiger::TinyXMLConfiger(const std::string& path) : m_path(path)
{
    Load();
}

TinyXMLConfiger::~TinyXMLConfiger() = default;

void TinyXMLConfiger::Load()
{
    TiXmlDocument document;
    // A declaration without an encoding makes tinyxml read UTF-8, and ANSI texts (GBK) can then swallow
    // the delimiter behind a lead byte, so the file does not parse at all. Such a file is read again byte
    // for byte, as it stands; otherwise the store would start empty and its next save replace every
    // setting the file held.
    if (!Utility::LoadXmlFile(document, m_path) &&
        !Utility::LoadXmlFile(document, m_path, TIXML_ENCODING_LEGACY))
        return;
    const TiXmlElement* root = document.FirstChildElement("Displays");
    if (!root)
        return;
    // The first "Display" starts the walk; every element after it counts, whatever its name, and is named
    // by its first attribute, whatever that attribute is called.
    for (const TiXmlElement* d = root->FirstChildElement("Display"); d; d = d->NextSiblingElement()) {
        const TiXmlAttribute* nameAttribute = d->FirstAttribute();
        if (!nameAttribute)
            continue;
        DisplayEntry entry;
        entry.name = nameAttribute->Value();
        for (const TiXmlElement* s = d->FirstChildElement("Setting"); s; s = s->NextSiblingElement()) {
            const TiXmlAttribute* key = s->FirstAttribute();
            const char* text = s->GetText();
            if (!key || !text)
                continue; // an empty value was saved as no text: the setting is gone
            entry.settings[key->Value()] = text;
        }
        m_displays.emplace(++m_lastHandle, std::move(entry));
    }
}

const std::string* TinyXMLConfiger::Find(int handle, const char* name) const
{
    if (!name)
        return nullptr;
    auto d = m_displays.find(handle);
    if (d == m_displays.end())
        return nullptr;
    auto s = d->second.settings.find(name);
    return s == d->second.settings.end() ? nullptr : &s->second;
}

bool TinyXMLConfiger::Set(int handle, const char* name, std::string value)
{
    if (!name)
        return false;
    auto d = m_displays.find(handle);
    if (d == m_displays.end())
        return false;
    d->second.settings[name] = std::move(value);
    m_changed = true;
    return true;
}

int TinyXMLConfiger::GetDisplay(const char* name)
{
    if (!name)
        return 0;
    for (const auto& [handle, entry] : m_displays) {
        if (entry.name == name)
            return handle;
    }
    // A new empty display is no change: nothing of it would be written.
    m_displays.emplace(++m_lastHandle, DisplayEntry{name, {}});
    return m_lastHandle;
}

bool TinyXMLConfiger::HasSetting(int handle, const char* name)
{
    return Find(handle, name) != nullptr;
}

bool TinyXMLConfiger::GetBool(int handle, const char* name, bool def)
{
    const std::string* v = Find(handle, name);
    return v ? ReadInt(*v) == 1 : def;
}

char TinyXMLConfiger::GetChar(int handle, const char* name, char def)
{
    const std::string* v = Find(handle, name);
    return v ? (v->empty() ? '\0' : (*v)[0]) : def;
}

int TinyXMLConfiger::GetInt(int handle, const char* name, int def)
{
    const std::string* v = Find(handle, name);
    return v ? ReadInt(*v) : def;
}

double TinyXMLConfiger::GetDouble(int handle, const char* name, double def)
{
    const std::string* v = Find(handle, name);
    return v ? std::strtod(v->c_str(), nullptr) : def;
}

ConfigString* TinyXMLConfiger::GetString(int handle, const char* name, const char* def)
{
    if (const std::string* v = Find(handle, name))
        return NewConfigString(v->c_str());
    return def ? NewConfigString(def) : nullptr;
}

bool TinyXMLConfiger::SetBool(int handle, const char* name, bool value)
{
    return Set(handle, name, value ? "1" : "0");
}

bool TinyXMLConfiger::SetChar(int handle, const char* name, char value)
{
    return Set(handle, name, std::string(1, value));
}

bool TinyXMLConfiger::SetInt(int handle, const char* name, int value)
{
    return Set(handle, name, StringFormatA("%d", value));
}

bool TinyXMLConfiger::SetDouble(int handle, const char* name, double value)
{
    return Set(handle, name, StringFormatA("%lf", value));
}

bool TinyXMLConfiger::SetString(int handle, const char* name, const char* value)
{
    // A null text is refused: there is no value to store.
    return value && Set(handle, name, value);
}

namespace {

// Writes text to a new file beside path and renames it over path, so that readers see either the whole
// old file or the whole new one, never a half-written one, and a failed write leaves the old file as it
// was. The new file gets the old one's permissions (or the usual ones for a new file).
bool ReplaceFile(const std::string& path, const std::string& text)
{
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = true;
    struct stat old {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    ok = ::fchmod(fd, mode) == 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

} // namespace

bool TinyXMLConfiger::AllUtf8() const
{
    auto utf8 = [](const std::string& text) {
        return Utility::isLegalUTF8Sequence(text.data(), text.data() + text.size());
    };
    for (const auto& [handle, entry] : m_displays) {
        if (!utf8(entry.name))
            return false;
        for (const auto& [key, value] : entry.settings) {
            if (!utf8(key) || !utf8(value))
                return false;
        }
    }
    return true;
}

bool TinyXMLConfiger::Save()
{
    std::scoped_lock lock(m_saveMutex);
    if (!m_changed || m_path.empty())
        return true;
    TiXmlDocument document;
    // tinyxml reads a file whose declaration names no encoding as UTF-8, and a lone lead byte of the ANSI
    // code page can then swallow the delimiter behind it, so the whole file would be lost on the next
    // start. Texts that are not UTF-8 are therefore declared as what they are.
    document.LinkEndChild(new TiXmlDeclaration("1.0", AllUtf8() ? "" : "GBK", ""));
    auto* root = new TiXmlElement("Displays");
    document.LinkEndChild(root);
    for (const auto& [handle, entry] : m_displays) {
        auto* display = new TiXmlElement("Display");
        display->SetAttribute("name", entry.name.c_str());
        for (const auto& [key, value] : entry.settings) {
            auto* setting = new TiXmlElement("Setting");
            setting->SetAttribute("name", key.c_str());
            setting->LinkEndChild(new TiXmlText(value.c_str()));
            display->LinkEndChild(setting);
        }
        root->LinkEndChild(display);
    }
    TiXmlPrinter printer;
    document.Accept(&printer);
    // The changed mark stays either way: a later Save writes again.
    return ReplaceFile(m_path, printer.Str());
}

ReadOnlyConfiger::ReadOnlyConfiger(std::unique_ptr<TinyXMLConfiger> store) : m_store(std::move(store)) {}
ReadOnlyConfiger::~ReadOnlyConfiger() = default;
int ReadOnlyConfiger::GetDisplay(const char* name)
{
    return m_store->GetDisplay(name);
}
bool ReadOnlyConfiger::HasSetting(int handle, const char* name)
{
    return m_store->HasSetting(handle, name);
}
bool ReadOnlyConfiger::GetBool(int handle, const char* name, bool def)
{
    return m_store->GetBool(handle, name, def);
}
char ReadOnlyConfiger::GetChar(int handle, const char* name, char def)
{
    return m_store->GetChar(handle, name, def);
}
int ReadOnlyConfiger::GetInt(int handle, const char* name, int def)
{
    return m_store->GetInt(handle, name, def);
}
double ReadOnlyConfiger::GetDouble(int handle, const char* name, double def)
{
    return m_store->GetDouble(handle, name, def);
}
ConfigString* ReadOnlyConfiger::GetString(int handle, const char* name, const char* def)
{
    return m_store->GetString(handle, name, def);
}

ReadWriteConfiger::ReadWriteConfiger(std::unique_ptr<TinyXMLConfiger> store) : m_store(std::move(store)) {}
ReadWriteConfiger::~ReadWriteConfiger() = default;
int ReadWriteConfiger::GetDisplay(const char* name)
{
    return m_store->GetDisplay(name);
}
bool ReadWriteConfiger::HasSetting(int handle, const char* name)
{
    return m_store->HasSetting(handle, name);
}
bool ReadWriteConfiger::GetBool(int handle, const char* name, bool def)
{
    return m_store->GetBool(handle, name, def);
}
char ReadWriteConfiger::GetChar(int handle, const char* name, char def)
{
    return m_store->GetChar(handle, name, def);
}
int ReadWriteConfiger::GetInt(int handle, const char* name, int def)
{
    return m_store->GetInt(handle, name, def);
}
double ReadWriteConfiger::GetDouble(int handle, const char* name, double def)
{
    return m_store->GetDouble(handle, name, def);
}
ConfigString* ReadWriteConfiger::GetString(int handle, const char* name, const char* def)
{
    return m_store->GetString(handle, name, def);
}
bool ReadWriteConfiger::SetBool(int handle, const char* name, bool value)
{
    return m_store->SetBool(handle, name, value);
}
bool ReadWriteConfiger::SetChar(int handle, const char* name, char value)
{
    return m_store->SetChar(handle, name, value);
}
bool ReadWriteConfiger::SetInt(int handle, const char* name, int value)
{
    return m_store->SetInt(handle, name, value);
}
bool ReadWriteConfiger::SetDouble(int handle, const char* name, double value)
{
    return m_store->SetDouble(handle, name, value);
}
bool ReadWriteConfiger::SetString(int handle, const char* name, const char* value)
{
    return m_store->SetString(handle, name, value);
}
bool ReadWriteConfiger::Save()
{
    return m_store->Save();
}

std::unique_ptr<DisplayConfiger> OpenDisplayStore(const std::string& folder, const std::string& file,
                                                  bool readOnly)
{
    std::string dir = Utility::JoinPath(Utility::GetConfigFolder(), folder);
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    const std::string path = dir + file;
    const std::wstring wideDir = UTF8ToUnicode(dir.c_str());
    const std::wstring widePath = UTF8ToUnicode(path.c_str());
    if (!isDirectory(wideDir.c_str()))
        CreateNullFileHelper(wideDir.c_str());
    if (!IsFileExistHelper(widePath.c_str()))
        CreateNullFileHelper(widePath.c_str());
    auto store = std::make_unique<TinyXMLConfiger>(path);
    if (readOnly)
        return std::make_unique<ReadOnlyConfiger>(std::move(store));
    return std::make_unique<ReadWriteConfiger>(std::move(store));
}
