#pragma once

#include <tinyxml.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

// The one way the suite hands tinyxml the bytes of a file it did not write itself (device list, plug-in
// trees, settings and language files, spreadsheet template parts). Header only: Groundwork does not link
// tinyxml, each reader does.
namespace Utility {

// NULs behind the text. tinyxml steps over a UTF-8 character's whole length once it has read its first
// byte, so a text that ends inside a character (up to four bytes long) would send it past the text's own
// NUL into whatever lies behind the buffer; with these it lands on a NUL and stops.
constexpr std::size_t kXmlTextPadding = 4;

// The text as tinyxml's own file loader hands it to the parser, followed by kXmlTextPadding NULs. Up to
// the first NUL, CR LF and a lone CR become LF, in place; behind it the bytes stay as they stood (the
// parser steps over a NUL that follows a lead byte and reads on, and hand-edited device lists that load
// rely on that).
inline std::string PaddedXmlText(const std::string& bytes)
{
    std::string text = bytes;
    text.append(kXmlTextPadding, '\0');
    const char* p = text.data(); // reads
    char* q = text.data();       // writes, never ahead of p
    while (*p) {
        if (*p != '\r') {
            *q++ = *p++;
            continue;
        }
        *q++ = '\n';
        if (*++p == '\n')
            ++p;
    }
    *q = '\0';
    return text;
}

// Parses bytes into document with the encoding detected (or the one given); false, with the document
// empty, when the text is empty or not well-formed.
inline bool ParseXmlText(TiXmlDocument& document, const std::string& bytes,
                         TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING)
{
    document.Clear();
    const std::string text = PaddedXmlText(bytes);
    document.Parse(text.c_str(), nullptr, encoding);
    if (document.Error()) {
        document.Clear(); // what tinyxml read up to the error is no document
        return false;
    }
    return true;
}

// Loads path into document as ParseXmlText does; false, with the document empty, when the file cannot be
// read, is empty or is not well-formed. Only regular files are opened: a folder opens for reading too.
// The document keeps the path as its name, as tinyxml's loader leaves it.
inline bool LoadXmlFile(TiXmlDocument& document, const std::string& path,
                        TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING)
{
    document.Clear();
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    document.SetValue(path.c_str());
    return ParseXmlText(document, bytes, encoding);
}

} // namespace Utility
