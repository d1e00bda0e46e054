/*
 * Loads the language file into one XML document and answers look-ups by identifier from it. Load
 * caches the element that holds the texts, Lookup searches its children, and the free functions
 * add the default path, the shared document and the request check. One mutex guards both the
 * document and the cached element.
 */
#include "app/shell/services/LanguageTexts.h"

#include "app/shell/services/GlobalNameTables.h"
#include "base/XmlFile.h"

#include <tinyxml.h>

#include <mutex>

struct LanguageDocument::Impl {
    mutable std::mutex mutex; // load against look-ups from display threads
    TiXmlDocument document;
    // Points into document; null until a Load finds the element, which makes each look-up answer
    // null.
    const TiXmlElement* texts = nullptr;
};

LanguageDocument::LanguageDocument() : m(std::make_unique<Impl>()) {}
LanguageDocument::~LanguageDocument() = default;

bool LanguageDocument::HasRoot() const
{
    std::scoped_lock lock(m->mutex);
    return m->document.RootElement() != nullptr;
}

bool LanguageDocument::HasTexts() const
{
    std::scoped_lock lock(m->mutex);
    return m->texts != nullptr;
}

const char* LanguageDocument::Lookup(const char* id) const
{
    if (!id)
        return nullptr;
    std::scoped_lock lock(m->mutex);
    if (!m->texts)
        return nullptr;
    const TiXmlElement* element = m->texts->FirstChildElement(id);
    // The pointer is used after the lock is gone, which works because a document with a root is
    // not loaded again.
    return element ? element->Attribute("Text") : nullptr;
}

LanguageDocument& GetLanguageDocument()
{
    static LanguageDocument document;
    return document;
}

// A second call with another path keeps the first document, but a load that left no root can be
// tried again. The root is read directly because HasRoot would lock the same non-recursive mutex.
bool LanguageDocument::Load(const std::string& path)
{
    std::scoped_lock lock(m->mutex);
    if (!m->document.RootElement()) {
        // Once loaded, the document never changes again: texts handed out point into it.
        Utility::LoadXmlFile(m->document, path);
    }
    const TiXmlElement* root = m->document.RootElement();
    m->texts = root ? root->FirstChildElement("LanguageText") : nullptr;
    return m->texts != nullptr;
}

bool LoadLanguageFile(LanguageDocument& document, const std::string& path)
{
    return document.Load(path);
}

bool LoadLanguageFile(LanguageDocument& document)
{
    return LoadLanguageFile(document, shell::LanguageFilePath());
}

int LookupLanguageText(const LanguageDocument& document, int request, LanguageTextRecord* record)
{
    if (request != kLanguageTextRequest || !record)
        return 0;
    // An unknown identifier still returns 1 with a null text, so callers must test the text
    // itself.
    record->text = document.Lookup(record->id);
    return 1;
}

int LookupLanguageText(int request, void* record)
{
    return LookupLanguageText(GetLanguageDocument(), request, static_cast<LanguageTextRecord*>(record));
}
