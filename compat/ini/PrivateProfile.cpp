/*
 * Answers ini reads and makes ini edits by loading the whole file into lines on each call and
 * indexing its sections and keys by line number. Nothing is kept between calls except the lock.
 * Reads hold the lock just for the load and then work on their own copy; writes hold it from load
 * to save, so that two edits in one process cannot undo each other. The wide functions convert
 * their arguments to UTF-8 and go through the narrow code, converting results back at the end.
 */
#include "compat/ini/PrivateProfile.h"

#include "base/ProgramFolder.h"
#include "base/StringFunctions.h"
#include "base/TextConvert.h"
#include "base/bytes/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

namespace {

std::mutex& profileLock()
{
    // Built at the first call, so code that reads settings during static initialisation finds it
    // ready.
    static std::mutex lock;
    return lock;
}

std::string filePath(const char* file)
{
    return Utility::NormaliseSeparators(file);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Also drops '\r' at the end, though not at the front. An all-blank string gives "", because the
// second loop stops at first.
std::string trimBlanks(const std::string& s)
{
    size_t first = 0, last = s.size();
    while (first < last && isBlank(s[first]))
        ++first;
    while (last > first && (isBlank(s[last - 1]) || s[last - 1] == '\r'))
        --last;
    return s.substr(first, last - first);
}

bool sameName(const std::string& a, const std::string& b)
{
    // Names of different length are turned away before the lower-case copies are made.
    return a.size() == b.size() && Utility::toLowerA(a) == Utility::toLowerA(b);
}

// One ini file as lines, with the sections and keys found in it.
struct IniFile {
    struct Key {
        std::string name;
        // An index into lines, like the numbers in Section: inserting or erasing lines makes it
        // stale until index() runs again.
        size_t line;
    };
    struct Section {
        std::string name;
        size_t header;      // line of "[name]"
        size_t end;         // one past its last line
        size_t lastContent; // last line that is the header or a key
        std::vector<Key> keys;
    };

    std::vector<std::string> lines;
    std::vector<Section> sections;
    // What save() puts after each line; a new file keeps this "\n".
    std::string eol = "\n";
    bool existed = false;

    void load(const std::string& path)
    {
        std::optional<std::string> read = bytes::ReadWholeFile(path);
        existed = read.has_value();
        std::string text = read ? std::move(*read) : std::string();
        // compare() takes what there is, so a text shorter than three bytes just does not match.
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            text.erase(0, 3);
        if (text.find("\r\n") != std::string::npos)
            eol = "\r\n";
        lines.clear();
        size_t pos = 0;
        // A final newline ends the last line and does not start an empty one: "a\nb\n" and "a\nb"
        // both give two lines.
        while (pos < text.size()) {
            size_t nl = text.find('\n', pos);
            std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            if (nl == std::string::npos)
                break;
            pos = nl + 1;
        }
        index();
    }

    // Rebuilds sections from lines. A section at first reaches to the end of the file and is cut
    // back when the next header turns up. With the lines "[A]", "x=1", "" and "[B]", section A
    // gets header 0, lastContent 1 and end 3.
    void index()
    {
        sections.clear();
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string t = trimBlanks(lines[i]);
            if (t.empty() || t[0] == ';')
                continue;
            if (t[0] == '[') {
                // Without a ']' the rest of the line is the name; text after a ']' is ignored.
                size_t close = t.find(']');
                std::string name =
                    trimBlanks(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
                if (!sections.empty())
                    sections.back().end = i;
                sections.push_back({name, i, lines.size(), i, {}});
                continue;
            }
            if (sections.empty())
                continue; // lines before the first section belong to none
            // A line without '=' is a key too: eq is then npos, and substr takes the whole line as
            // the name.
            size_t eq = t.find('=');
            sections.back().keys.push_back({trimBlanks(t.substr(0, eq)), i});
            // Blank lines and comments do not move lastContent, so a new key lands right after the
            // last one and ahead of the blank lines before the next section.
            sections.back().lastContent = i;
        }
    }

    // The first match wins: a later section of the same name is listed, but its keys are not
    // reached by name. The pointer is into sections, so it must not be used after index() runs
    // again.
    Section* findSection(const std::string& name)
    {
        for (auto& s : sections)
            if (sameName(s.name, name))
                return &s;
        return nullptr;
    }

    static const Key* findKey(const Section& s, const std::string& name)
    {
        for (const auto& k : s.keys)
            if (sameName(k.name, name))
                return &k;
        return nullptr;
    }

    // Section and key are taken without blanks around them, as the file's names and as writes take them.
    std::optional<std::string> value(const std::string& section, const std::string& key)
    {
        Section* s = findSection(trimBlanks(section));
        if (!s)
            return std::nullopt;
        const Key* k = findKey(*s, trimBlanks(key));
        if (!k)
            return std::nullopt;
        const std::string& line = lines[k->line];
        // The first '=' divides name from value, so the value may itself contain '='.
        size_t eq = line.find('=');
        // A key without '=' is present but empty, which keeps the caller from using its default.
        if (eq == std::string::npos)
            return std::string();
        std::string v = trimBlanks(line.substr(eq + 1));
        // Blanks went before the quotes are looked at, so those inside the quotes stay. A lone
        // quote is too short to be a pair, and one pair at most is removed.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return v;
    }

    // Ends each line with eol, the last one included, even if the loaded file had no newline
    // there.
    bool save(const std::string& path) const
    {
        std::string text;
        for (const auto& line : lines)
            text += line + eol;
        return bytes::WriteFileAtomically(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    }
};

// Puts a NUL-separated list (each name followed by NUL, the list by a second NUL) into buffer.
template <class C> uint32_t copyList(const std::vector<std::basic_string<C>>& names, C* buffer, uint32_t size)
{
    std::basic_string<C> list;
    for (const auto& n : names) {
        list += n;
        list.push_back(C(0));
    }
    // Each name already has its NUL, and one more ends the list. "Main" and "Other" make 11
    // characters, so they need a size of 12, and the result is 11.
    if (list.size() + 1 <= size) {
        std::copy(list.begin(), list.end(), buffer);
        buffer[list.size()] = C(0);
        return static_cast<uint32_t>(list.size());
    }
    // Size 1 has room for one NUL and would make size - 2 below wrap round. Size 0 must not get
    // here.
    if (size < 2) {
        buffer[0] = C(0);
        return 0;
    }
    // The list is at least size characters long here, so the copy stays inside it. The cut may
    // fall within a name.
    std::copy(list.begin(), list.begin() + (size - 2), buffer);
    buffer[size - 2] = C(0);
    buffer[size - 1] = C(0);
    return size - 2;
}

// Needs a size of at least 1, since size - 1 would wrap round at 0.
template <class C> uint32_t copyValue(const std::basic_string<C>& value, C* buffer, uint32_t size)
{
    size_t n = std::min<size_t>(value.size(), size - 1);
    std::copy(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    buffer[n] = C(0);
    return static_cast<uint32_t>(n);
}

std::string defaultText(const char* def)
{
    std::string d = def ? def : "";
    while (!d.empty() && isBlank(d.back()))
        d.pop_back();
    return d;
}

// What a read gives, in UTF-8: a value, or a list of names.
struct ReadResult {
    bool isList = false;
    std::string value;
    std::vector<std::string> names;
};

// The read behind the public buffer functions and the integer ones. A null section is tested
// before a null key, so with both null the section names are given.
ReadResult readProfile(const char* section, const char* key, const char* def, const char* file)
{
    ReadResult r;
    IniFile ini;
    {
        // The lock ends with this block, as the rest works on this call's own copy. A null file
        // leaves ini empty: lists have no names, and a value is def.
        std::scoped_lock guard(profileLock());
        if (file)
            ini.load(filePath(file));
    }
    if (!section) {
        r.isList = true;
        for (const auto& s : ini.sections)
            r.names.push_back(s.name);
        return r;
    }
    if (!key) {
        r.isList = true;
        if (IniFile::Section* s = ini.findSection(trimBlanks(section)))
            for (const auto& k : s->keys)
                r.names.push_back(k.name);
        return r;
    }
    std::optional<std::string> v = ini.value(section, key);
    r.value = v ? *v : defaultText(def);
    return r;
}

unsigned toNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // Unsigned arithmetic makes the wrap-around well defined. For "4294967297" v is 429496729
    // before the last digit, and times 10 plus 7 passes 2^32 by 1, leaving 1.
    uint32_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = v * 10u + static_cast<uint32_t>(text[i] - '0');
    return negative ? 0u - v : v;
}

std::string narrow(const wchar_t* text)
{
    return wcpWideChar2MultiByte(text, kCodePageUtf8);
}
std::wstring wide(const std::string& text)
{
    return UTF8ToUnicode(text.c_str());
}

} // namespace

uint32_t GetPrivateProfileString(const char* section, const char* key, const char* def, char* buffer,
                                 uint32_t size, const char* file)
{
    // Both copy helpers write at least one character, so they depend on this check.
    if (!buffer || size == 0)
        return 0;
    ReadResult r = readProfile(section, key, def, file);
    return r.isList ? copyList(r.names, buffer, size) : copyValue(r.value, buffer, size);
}

uint32_t GetPrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* def,
                                 wchar_t* buffer, uint32_t size, const wchar_t* file)
{
    if (!buffer || size == 0)
        return 0;
    // Null arguments become "" here, but the call below still tests the original pointers: a null
    // section or key asks for a list, while "" is a name to look up.
    std::string s = section ? narrow(section) : "", k = key ? narrow(key) : "", d = def ? narrow(def) : "";
    std::string f = file ? narrow(file) : "";
    ReadResult r = readProfile(section ? s.c_str() : nullptr, key ? k.c_str() : nullptr, d.c_str(),
                               file ? f.c_str() : nullptr);
    // Converted whole and cut afterwards, so that size counts wchar_t and not UTF-8 bytes.
    if (!r.isList)
        return copyValue(wide(r.value), buffer, size);
    std::vector<std::wstring> names;
    for (const auto& n : r.names)
        names.push_back(wide(n));
    return copyList(names, buffer, size);
}

unsigned GetPrivateProfileInt(const char* section, const char* key, int def, const char* file)
{
    // A null name would make readProfile give a list, which has no number.
    if (!section || !key)
        return static_cast<unsigned>(def);
    // With "" as the default, a missing key and an empty value look alike, and both give def.
    ReadResult r = readProfile(section, key, "", file);
    if (r.value.empty())
        return static_cast<unsigned>(def);
    return toNumber(r.value);
}

unsigned GetPrivateProfileInt(const wchar_t* section, const wchar_t* key, int def, const wchar_t* file)
{
    if (!section || !key || !file)
        return static_cast<unsigned>(def);
    return GetPrivateProfileInt(narrow(section).c_str(), narrow(key).c_str(), def, narrow(file).c_str());
}

// Loads, changes lines and saves under one hold of the lock; if it were released between load and
// save, another thread's write could be lost. The edits leave the index stale, so each branch
// saves without consulting s or k again.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file)
{
    if (!section || !file || !*file)
        return false;
    std::string path = filePath(file);
    std::scoped_lock guard(profileLock());
    IniFile ini;
    ini.load(path);
    std::string sectionName = trimBlanks(section);
    IniFile::Section* s = ini.findSection(sectionName);
    if (!key) {
        // Removing what is not there succeeds without writing, so it does not create a file
        // either.
        if (!s)
            return true;
        // Takes everything up to the next header, including comments and blank lines in between.
        ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(s->header),
                        ini.lines.begin() + static_cast<std::ptrdiff_t>(s->end));
        return ini.save(path);
    }
    std::string keyName = trimBlanks(key);
    const IniFile::Key* k = s ? IniFile::findKey(*s, keyName) : nullptr;
    if (!value) {
        if (!k)
            return true;
        ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(k->line));
        return ini.save(path);
    }
    // The value goes in as given, without added quotes. Blanks at its ends are lost on reading
    // unless the caller quotes it.
    if (k) {
        // Keep the key as the file spells it.
        ini.lines[k->line] = k->name + "=" + value;
    } else if (s) {
        ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(s->lastContent + 1),
                         keyName + "=" + value);
    } else {
        // Sets a new section off with one blank line, unless the file is empty or already ends in
        // a blank line.
        if (!ini.lines.empty() && !trimBlanks(ini.lines.back()).empty())
            ini.lines.push_back("");
        ini.lines.push_back("[" + sectionName + "]");
        ini.lines.push_back(keyName + "=" + value);
    }
    return ini.save(path);
}

bool WritePrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                               const wchar_t* file)
{
    if (!section || !file)
        return false;
    // As in the wide read, null must reach the narrow function as null, because a null key or
    // value means removal and "" does not.
    std::string k = key ? narrow(key) : "", v = value ? narrow(value) : "";
    return WritePrivateProfileString(narrow(section).c_str(), key ? k.c_str() : nullptr,
                                     value ? v.c_str() : nullptr, narrow(file).c_str());
}

namespace compat {

std::string GetProfileText(const std::string& section, const std::string& key, const std::string& def,
                           const std::string& file)
{
    IniFile ini;
    {
        std::scoped_lock guard(profileLock());
        ini.load(filePath(file.c_str()));
    }
    // Unlike the buffer functions, this gives def back with its trailing blanks.
    std::optional<std::string> v = ini.value(section, key);
    return v ? *v : def;
}

} // namespace compat
