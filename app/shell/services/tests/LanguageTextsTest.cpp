/*
 * Checks the lookup of translated texts from an XML file, through documents local to a test and
 * through the program-wide one. Each test writes its file, loads it into a document and asks for
 * texts by element name through a request number and a record. The return value says whether the
 * request was handled, and the text pointer in the record says whether a text was found.
 */
#include "app/shell/services/GlobalNameTables.h"
#include "app/shell/services/LanguageTexts.h"
#include "app/shell/services/tests/TestFiles.h"

#include <gtest/gtest.h>

namespace {

const char kLanguageFile[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<Language>\n"
                             "  <Other><Menu Text=\"not this one\"/></Other>\n"
                             "  <LanguageText>\n"
                             "    <Menu Text=\"菜单\"/>\n"
                             "    <Harmonic Text=\"Harmonic\"/>\n"
                             "    <Harmonic Text=\"second\"/>\n"
                             "    <NoText Label=\"x\"/>\n"
                             "  </LanguageText>\n"
                             "  <LanguageText><Later Text=\"ignored\"/></LanguageText>\n"
                             "</Language>\n";

// The record starts with "untouched", so a null result proves that the lookup cleared the field
// instead of leaving it alone.
const char* Look(const LanguageDocument& document, const char* id)
{
    LanguageTextRecord record{id, "untouched"};
    EXPECT_EQ(LookupLanguageText(document, kLanguageTextRequest, &record), 1) << id;
    return record.text;
}

} // namespace

TEST(LanguageTexts, LooksTextsUpByNameInTheFirstLanguageTextElement)
{
    LanguageDocument document;
    ASSERT_TRUE(LoadLanguageFile(document, WriteTestFile("lang_ok.xml", kLanguageFile)));
    EXPECT_STREQ(Look(document, "Menu"), "菜单");
    EXPECT_STREQ(Look(document, "Harmonic"), "Harmonic"); // the first of two
    EXPECT_EQ(Look(document, "NoText"), nullptr);         // present without "Text"
    EXPECT_EQ(Look(document, "Missing"), nullptr);        // missing key
    EXPECT_EQ(Look(document, "Later"), nullptr);          // only the first LanguageText counts
    EXPECT_EQ(Look(document, nullptr), nullptr);

    LanguageTextRecord record{"Menu", "untouched"};
    // A request number that is not handled returns 0 and must not write to the record.
    EXPECT_EQ(LookupLanguageText(document, 18, &record), 0);
    EXPECT_STREQ(record.text, "untouched");
    EXPECT_EQ(LookupLanguageText(document, kLanguageTextRequest, nullptr), 0);
}

TEST(LanguageTexts, MissingOrMalformedFileAnswersEveryLookupWithNull)
{
    struct {
        const char* name;
        const char* content; // null: no file at all
    } cases[] = {
        {"lang_missing.xml", nullptr},
        {"lang_broken.xml", "<Language><LanguageText><Menu Text=\"x\"></Language>"},
        {"lang_empty.xml", ""},
        {"lang_no_texts.xml", "<Language><Menu Text=\"x\"/></Language>"},
    };
    for (const auto& c : cases) {
        const std::string path = c.content ? WriteTestFile(c.name, c.content) : TestFilePath(c.name);
        // Each case needs a fresh document, because one that has loaded successfully ignores later
        // files.
        LanguageDocument document;
        EXPECT_FALSE(LoadLanguageFile(document, path)) << c.name;
        EXPECT_EQ(Look(document, "Menu"), nullptr) << c.name;
    }
}

TEST(LanguageTexts, ALoadedDocumentIsNeverReloaded)
{
    LanguageDocument document;
    const std::string path = WriteTestFile("lang_reload.xml", kLanguageFile);
    ASSERT_TRUE(LoadLanguageFile(document, path));
    const char* menu = Look(document, "Menu");
    WriteTestFile("lang_reload.xml",
                  "<Language><LanguageText><Menu Text=\"new\"/></LanguageText></Language>");
    EXPECT_TRUE(LoadLanguageFile(document, path));
    // Comparing pointers, not characters, shows that no second parse replaced the storage callers
    // may still hold.
    EXPECT_EQ(Look(document, "Menu"), menu); // the handed-out text stays valid and the same
}

TEST(LanguageTexts, HostFunctionAnswersFromTheProgramDocumentAtTheConfiguredPath)
{
    shell::SetLanguageFilePath(WriteTestFile("lang_program.xml", kLanguageFile));
    // The path must be set before this load. The document is shared by the whole process, so an
    // earlier successful load would keep its old content.
    ASSERT_TRUE(LoadLanguageFile(GetLanguageDocument()));
    LanguageTextRecord record{"Menu", nullptr};
    EXPECT_EQ(LookupLanguageText(kLanguageTextRequest, &record), 1);
    EXPECT_STREQ(record.text, "菜单");
    EXPECT_EQ(&GetLanguageDocument(), &GetLanguageDocument());

    // The given folder gets "/Language/QwLanguage_en.xml" appended, replacing the path set above.
    shell::CompleteLanguageFilePath("/opt/orvix");
    EXPECT_EQ(shell::LanguageFilePath(), "/opt/orvix/Language/QwLanguage_en.xml");
}
