#pragma once

#include "app/shell/services/ServicesExport.h"

#include <memory>
#include <string>

// The texts the terminal-style displays ask their host for by name, from the language file
// Language/QwLanguage_en.xml under the program folder: the first "LanguageText" element under the root
// holds one element per text, named by the text's identifier, with the text (UTF-8) in its "Text"
// attribute. Loaded once at start-up on the user-interface thread, read-only afterwards (any thread).

// The record of request 19 of the displays' host table: the identifier in, the text out.
struct LanguageTextRecord {
    const char* id;
    const char* text;
};
constexpr int kLanguageTextRequest = 19;

class ORVIX_SERVICES_EXPORT LanguageDocument {
public:
    LanguageDocument();
    ~LanguageDocument();
    LanguageDocument(const LanguageDocument&) = delete;
    LanguageDocument& operator=(const LanguageDocument&) = delete;

    bool HasRoot() const;
    // True once the "LanguageText" element was found.
    bool HasTexts() const;
    // The "Text" attribute of the first element named id under "LanguageText"; null when there is no
    // such element, it has no "Text", or id is null. Points into the document (valid while it lives).
    const char* Lookup(const char* id) const;

    // LoadLanguageFile's work (below).
    bool Load(const std::string& path);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// The program's language document: built on first use, lives until the process ends.
ORVIX_SERVICES_EXPORT LanguageDocument& GetLanguageDocument();

// When the document has no root yet, loads the file at path (tinyxml, encoding detected); then, when
// there is a root, finds its first "LanguageText" child. True when that element exists. A missing or
// malformed file leaves no root, so every look-up answers null.
ORVIX_SERVICES_EXPORT bool LoadLanguageFile(LanguageDocument& document, const std::string& path);
// The same with the language file path of the name tables.
ORVIX_SERVICES_EXPORT bool LoadLanguageFile(LanguageDocument& document);

// Request 19 over document: record->text becomes the text or null, and 1. Any other request: 0 and the
// record is untouched. A null record: 0.
ORVIX_SERVICES_EXPORT int LookupLanguageText(const LanguageDocument& document, int request,
                                             LanguageTextRecord* record);
// The host function devices put into their displays' host table: the same over GetLanguageDocument().
ORVIX_SERVICES_EXPORT int LookupLanguageText(int request, void* record);
