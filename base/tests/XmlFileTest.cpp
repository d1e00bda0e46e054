#include "base/XmlFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class XmlFile : public testing::Test {
protected:
    void SetUp() override
    {
        // Line breaks inside texts stay as they are, so that what the loaders made of them shows.
        TiXmlBase::SetCondenseWhiteSpace(false);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_folder + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    const std::string m_folder = support::NewTempFolder("xmlfile");
};

TEST_F(XmlFile, LineBreaksBecomeLfUpToTheFirstNulAndFourNulsFollow)
{
    using namespace std::string_literals;
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"a\r\nb"s, "a\nb"s},
        {"a\rb\r"s, "a\nb\n"s},
        {"a\n\r\nb\r\r\n"s, "a\n\nb\n\n"s},
        // behind the first NUL the bytes stay as they stand
        {"a\0b\r"s, "a"s},
        {"a\r\nb\0c\r\n"s, "a\nb"s},
        {""s, ""s},
        // a character cut after its lead byte keeps that byte; the NULs stop the parser behind it
        {"<a>\xC3"s, "<a>\xC3"s},
        {"<a>\xE4\xB8"s, "<a>\xE4\xB8"s},
        {"<a>\xF0"s, "<a>\xF0"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const std::string text = Utility::PaddedXmlText(c.bytes);
        EXPECT_STREQ(text.c_str(), c.text.c_str());
        ASSERT_EQ(text.size(), c.bytes.size() + Utility::kXmlTextPadding);
        EXPECT_EQ(text.substr(c.bytes.size()), std::string(Utility::kXmlTextPadding, '\0'));
        for (std::size_t i = c.bytes.find('\0') + 1; i > 0 && i < c.bytes.size(); ++i)
            EXPECT_EQ(text[i], c.bytes[i]) << "byte " << i;
    }
    EXPECT_GE(Utility::kXmlTextPadding, 4u); // the longest UTF-8 character
}

TEST_F(XmlFile, ReadsAFileAsTheLibrarysOwnLoaderDoes)
{
    const std::string path = Write("breaks.xml", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                                 "<t a=\"1\r\n2\">x\r\ny\rz\n\rw \xE4\xB8\xAD</t>\r");
    TiXmlDocument reference;
    ASSERT_TRUE(reference.LoadFile(path.c_str(), TIXML_ENCODING_UTF8));
    TiXmlDocument document;
    ASSERT_TRUE(Utility::LoadXmlFile(document, path, TIXML_ENCODING_UTF8));
    ASSERT_NE(document.RootElement(), nullptr);
    EXPECT_STREQ(document.RootElement()->GetText(), reference.RootElement()->GetText());
    EXPECT_STREQ(document.RootElement()->Attribute("a"), reference.RootElement()->Attribute("a"));
    EXPECT_STREQ(document.RootElement()->GetText(), "x\ny\nz\n\nw \xE4\xB8\xAD");
    EXPECT_STREQ(document.Value(), path.c_str()); // the name a later SaveFile() writes to

    // GBK texts read as they stand when the reader asks for the legacy encoding
    const std::string gbk = Write("gbk.xml", "<t>\xD6\xD0\xCE\xC4</t>");
    ASSERT_TRUE(Utility::LoadXmlFile(document, gbk, TIXML_ENCODING_LEGACY));
    EXPECT_STREQ(document.RootElement()->GetText(), "\xD6\xD0\xCE\xC4");
}

TEST_F(XmlFile, WhatCannotBeReadGivesFalseAndAnEmptyDocument)
{
    const std::string cases[] = {
        "",
        m_folder + "missing.xml",
        m_folder, // a folder opens for reading too
        Write("empty.xml", ""),
        Write("blank.xml", " \r\n"),
        Write("broken.xml", "<a><b></a>"),
        // texts cut inside a character, in a name, an attribute value and a text
        Write("cut-name.xml", "<tree><node name=\"x\xE4"),
        Write("cut-tag.xml", "<tree><no\xE4\xB8"),
        Write("cut-text.xml", "<tree>ab\xF0\x9F\x98"),
    };
    for (const auto& path : cases) {
        TiXmlDocument document;
        document.LinkEndChild(new TiXmlElement("stale"));
        EXPECT_FALSE(Utility::LoadXmlFile(document, path, TIXML_ENCODING_UTF8)) << path;
        EXPECT_EQ(document.FirstChild(), nullptr) << path;
    }
    // a whole document whose trailing bytes end in a cut character still reads or fails cleanly
    TiXmlDocument document;
    if (Utility::LoadXmlFile(document, Write("cut-tail.xml", "<a>1</a>\xE4"), TIXML_ENCODING_UTF8))
        EXPECT_STREQ(document.RootElement()->GetText(), "1");
    else
        EXPECT_EQ(document.FirstChild(), nullptr);
}

} // namespace
