/*
 * Keeps typed values as text in an ini file, with the type as a prefix and one section for each
 * key. A setter encodes its value and passes the text to WriteRaw; a getter asks TypeOf, which
 * judges the prefix of what Raw reads, and decodes the rest only when the type fits. A key object
 * holds just a section name and a file path and caches no value, so each read goes back to the ini
 * functions.
 */
#include "compat/registry/Registry.h"

#include "compat/ini/PrivateProfile.h"
#include "base/ProgramFolder.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace compat {

namespace {

// SurvivesPlain refuses a string that starts like one of these; a new prefix that TypeOf knows
// must stand here too, or such strings would change type.
constexpr const char* kTypePrefixes[] = {"sz:", "dword:", "hex:", "multi:"};

bool StartsWithNoCase(const std::string& s, const char* prefix)
{
    std::size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

const char kHex[] = "0123456789abcdef";

// Bytes are taken as unsigned so that UTF-8 bytes above 0x7F pass through unchanged and the shift
// gives an index from 0 to 15. With list set, "a|b" becomes "a%7cb", which leaves the bare '|'
// free to end items.
std::string Escape(const std::string& s, bool list)
{
    std::string out;
    for (unsigned char c : s) {
        if (c == '%' || c < 0x20 || c == 0x7F || c == '"' || c == '\'' || c == ' ' || c == ';' ||
            (list && c == '|')) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string Unescape(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A '%' without two hex digits after it stays as it is, so "5%" comes back whole.
        if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
            out += char(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// A text the ini file keeps as it is: no blanks at its ends, no quotes, no line ends, no type prefix.
bool SurvivesPlain(const std::string& s)
{
    if (s.empty())
        return true;
    if (std::isspace(static_cast<unsigned char>(s.front())) ||
        std::isspace(static_cast<unsigned char>(s.back())))
        return false;
    // Only a ';' in front matters; "a ; b" is still written plain.
    if (s.front() == '"' || s.front() == '\'' || s.front() == ';')
        return false;
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F)
            return false;
    for (const char* p : kTypePrefixes)
        if (StartsWithNoCase(s, p))
            return false;
    return true;
}

bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolders(const std::string& file)
{
    // The search starts at 1 to skip a leading '/', and the part after the last '/' is the file
    // itself, so "/a/b/registry.ini" makes "/a" and "/a/b".
    for (std::size_t at = file.find('/', 1); at != std::string::npos; at = file.find('/', at + 1)) {
        const std::string prefix = file.substr(0, at);
        // EEXIST is no failure, as another process may make the folder between the check and
        // mkdir.
        if (!IsDirectory(prefix) && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

} // namespace

std::string RegistryFile()
{
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        base = Utility::GetDataRoot();
    return Utility::JoinPath(base, "Orvix/registry.ini");
}

std::string DataFolderRegistryFile()
{
    const std::string root = Utility::GetDataRoot();
    if (root == Utility::GetProgramFolder())
        return RegistryFile();
    return Utility::JoinPath(Utility::GetConfigFolder(), "registry.ini");
}

std::optional<RegistryKey> RegistryKey::Open(const std::string& path, bool create)
{
    return Open(path, create, RegistryFile());
}

std::optional<RegistryKey> RegistryKey::Open(const std::string& path, bool create, const std::string& file)
{
    RegistryKey key(path, file);
    // Only the folders are made here; the section appears with the first value written, and until
    // then opening without create gives nullopt.
    if (create)
        return MakeFolders(key.m_file) ? std::optional<RegistryKey>(key) : std::nullopt;
    // A null name asks for the list of names, and only whether it is empty matters, so a cut-off
    // list in four bytes is enough.
    char probe[4];
    if (GetPrivateProfileString(path.c_str(), nullptr, "", probe, sizeof probe, key.m_file.c_str()) == 0)
        return std::nullopt;
    return key;
}

std::optional<std::string> RegistryKey::Raw(const std::string& name) const
{
    // A default that no written value can be (written values never hold a control character).
    static const std::string kMissing = "\x01missing";
    std::string v = GetProfileText(m_path, name, kMissing, m_file);
    if (v == kMissing)
        return std::nullopt;
    return v;
}

bool RegistryKey::WriteRaw(const std::string& name, const std::string& text)
{
    return MakeFolders(m_file) &&
           WritePrivateProfileString(m_path.c_str(), name.c_str(), text.c_str(), m_file.c_str());
}

// Judges by the prefix alone: "dword:xyz" is a Dword that GetDword then refuses. Both "sz:" and
// unprefixed text fall through to String.
RegistryType RegistryKey::TypeOf(const std::string& name) const
{
    const auto raw = Raw(name);
    if (!raw)
        return RegistryType::None;
    if (StartsWithNoCase(*raw, "dword:"))
        return RegistryType::Dword;
    if (StartsWithNoCase(*raw, "hex:"))
        return RegistryType::Binary;
    if (StartsWithNoCase(*raw, "multi:"))
        return RegistryType::MultiString;
    return RegistryType::String;
}

bool RegistryKey::GetString(const std::string& name, std::string& value) const
{
    if (TypeOf(name) != RegistryType::String)
        return false;
    const std::string raw = *Raw(name);
    value = StartsWithNoCase(raw, "sz:") ? Unescape(raw.substr(3)) : raw;
    return true;
}

bool RegistryKey::GetDword(const std::string& name, uint32_t& value) const
{
    if (TypeOf(name) != RegistryType::Dword)
        return false;
    const std::string digits = Raw(name)->substr(6);
    // Eight digits fill 32 bits, so the loop below cannot overflow; fewer are accepted, and
    // "dword:2a" gives 42.
    if (digits.empty() || digits.size() > 8)
        return false;
    uint32_t v = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0)
            return false;
        v = v * 16 + uint32_t(d);
    }
    value = v;
    return true;
}

bool RegistryKey::GetBinary(const std::string& name, std::vector<uint8_t>& value) const
{
    if (TypeOf(name) != RegistryType::Binary)
        return false;
    const std::string digits = Raw(name)->substr(4);
    if (digits.size() % 2 != 0)
        return false;
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int hi = HexDigit(digits[i]), lo = HexDigit(digits[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes.push_back(uint8_t(hi * 16 + lo));
    }
    value = std::move(bytes);
    return true;
}

bool RegistryKey::GetMultiString(const std::string& name, std::vector<std::string>& value) const
{
    if (TypeOf(name) != RegistryType::MultiString)
        return false;
    // Each item ends in '|', so that an empty item differs from no item.
    const std::string list = Raw(name)->substr(6);
    std::vector<std::string> items;
    std::size_t from = 0;
    // "a%7cb||" gives "a|b" and an empty item; splitting comes before unescaping, so the '|'
    // inside the first item does not cut it. An empty list has no '|' and gives no items.
    for (std::size_t bar = list.find('|'); bar != std::string::npos; bar = list.find('|', from)) {
        items.push_back(Unescape(list.substr(from, bar - from)));
        from = bar + 1;
    }
    value = std::move(items);
    return true;
}

bool RegistryKey::SetString(const std::string& name, const std::string& value)
{
    return WriteRaw(name, SurvivesPlain(value) ? value : "sz:" + Escape(value, false));
}

bool RegistryKey::SetDword(const std::string& name, uint32_t value)
{
    std::string text = "dword:";
    // Goes from the top four bits down and so writes eight digits whatever the value: 42 becomes
    // "dword:0000002a".
    for (int shift = 28; shift >= 0; shift -= 4)
        text += kHex[(value >> shift) & 15];
    return WriteRaw(name, text);
}

bool RegistryKey::SetBinary(const std::string& name, const std::vector<uint8_t>& value)
{
    std::string text = "hex:";
    for (uint8_t b : value) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return WriteRaw(name, text);
}

bool RegistryKey::SetMultiString(const std::string& name, const std::vector<std::string>& value)
{
    std::string text = "multi:";
    for (const std::string& item : value)
        text += Escape(item, true) + "|";
    return WriteRaw(name, text);
}

bool RegistryKey::DeleteValue(const std::string& name)
{
    return WritePrivateProfileString(m_path.c_str(), name.c_str(), nullptr, m_file.c_str());
}

std::vector<std::string> RegistryKey::ValueNames() const
{
    std::vector<char> buffer(4096);
    for (;;) {
        const uint32_t n = GetPrivateProfileString(m_path.c_str(), nullptr, "", buffer.data(),
                                                   uint32_t(buffer.size()), m_file.c_str());
        // A list that is cut off gives a count of the size less two, so at 4096 a count of 4094
        // means there may be more, and it is read again with 16384.
        if (n + 2 < buffer.size())
            break;
        buffer.resize(buffer.size() * 4);
    }
    std::vector<std::string> names;
    // Each name ends in a NUL and an empty one ends the list: in "A\0Bin\0\0" the pointer goes to
    // 0, 2 and 6 and stops there.
    for (const char* p = buffer.data(); *p; p += names.back().size() + 1)
        names.emplace_back(p);
    return names;
}

} // namespace compat
