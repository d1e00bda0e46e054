#include "base/TextConvert.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// 中文 in GBK and in UTF-8.
const std::string kZhongWenGbk = "\xD6\xD0\xCE\xC4";
const std::string kZhongWenUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";

TEST(CodePage, AnsiIsGbkBothWays)
{
    EXPECT_EQ(Unicode2MBCS(L"A\u4E2D\u6587"), "A" + kZhongWenGbk);
    EXPECT_EQ(wcWideChar2MultiByte(L"\u4E2D\u6587"), kZhongWenGbk);
    EXPECT_EQ(wcpWideChar2MultiByte(L"\u4E2D\u6587", 0), kZhongWenGbk);
    EXPECT_EQ(wcpWideChar2MultiByte(L"\u4E2D\u6587", 936), kZhongWenGbk);
    EXPECT_EQ(MBCS2Unicode(kZhongWenGbk.c_str()), L"\u4E2D\u6587");
    EXPECT_EQ(cwMultiByte2WideChar(kZhongWenGbk.c_str()), L"\u4E2D\u6587");
    EXPECT_EQ(cwpMultiByte2WideChar(kZhongWenGbk.c_str(), 0), L"\u4E2D\u6587");
}

TEST(CodePage, WhatGbkCannotShowBecomesQuestionMark)
{
    // Thai, a supplementary character written as a surrogate pair and as one code point, a lone
    // surrogate: each is one unshowable character.
    const wchar_t text[] = {L'a', 0x0E01, 0xD83D, 0xDE00, 0x1F600, 0xDC00, L'b', 0};
    EXPECT_EQ(Unicode2MBCS(text), "a????b");
    // Bytes that form no GBK character: a stray 0xFF, and a lead byte cut off at the end.
    EXPECT_EQ(MBCS2Unicode("x\xFFy"), L"x?y");
    EXPECT_EQ(MBCS2Unicode("x\xD6"), L"x?");
}

TEST(CodePage, Utf8AndOtherCodePages)
{
    EXPECT_EQ(UTF8ToUnicode(kZhongWenUtf8.c_str()), L"\u4E2D\u6587");
    EXPECT_EQ(cwpMultiByte2WideChar("\xF0\x9F\x98\x80", 65001), std::wstring(1, wchar_t(0x1F600)));
    const wchar_t pair[] = {0xD83D, 0xDE00, 0};
    EXPECT_EQ(wcpWideChar2MultiByte(pair, 65001), "\xF0\x9F\x98\x80");
    const wchar_t lone[] = {L'a', 0xD800, 0};
    EXPECT_EQ(wcpWideChar2MultiByte(lone, 65001), "a\xEF\xBF\xBD");
    // Broken UTF-8 reads as U+FFFD per broken part.
    EXPECT_EQ(UTF8ToUnicode("a\xC0z\xE4\xB8"), L"a\uFFFDz\uFFFD");
    EXPECT_EQ(wcpWideChar2MultiByte(L"\u00E9", 1252), "\xE9");
    EXPECT_EQ(cwpMultiByte2WideChar("\x80", 1252), L"\u20AC");
    EXPECT_EQ(wcpWideChar2MultiByte(L"\u4E2D", 1252), "?");
    EXPECT_EQ(wcpWideChar2MultiByte(L"abc", 123456), "");
    EXPECT_EQ(cwpMultiByte2WideChar("abc", 123456), L"");
}

TEST(CodePage, NullAndEmptyInputsGiveEmpty)
{
    EXPECT_EQ(wcWideChar2MultiByte(nullptr), "");
    EXPECT_EQ(wcpWideChar2MultiByte(nullptr, 65001), "");
    EXPECT_EQ(cwMultiByte2WideChar(nullptr), L"");
    EXPECT_EQ(cwpMultiByte2WideChar(nullptr, 0), L"");
    EXPECT_EQ(MBCS2Unicode(nullptr), L"");
    EXPECT_EQ(Unicode2MBCS(nullptr), "");
    EXPECT_EQ(UTF8ToUnicode(nullptr), L"");
    EXPECT_EQ(Unicode2MBCS(L""), "");
    EXPECT_EQ(MBCS2Unicode(""), L"");
}

struct WideCase {
    std::wstring wide;
    Utility::ConversionFlags flags;
    std::string utf8; // empty = the conversion fails
};

TEST(UnicodeConversion, WideToUtf8Cases)
{
    const WideCase cases[] = {
        {L"abc", Utility::strictConversion, "abc"},
        {L"\u4E2D\u6587", Utility::strictConversion, kZhongWenUtf8},
        {{wchar_t(0xD83D), wchar_t(0xDE00)}, Utility::strictConversion, "\xF0\x9F\x98\x80"},
        {{wchar_t(0x1F600)}, Utility::strictConversion, "\xF0\x9F\x98\x80"},
        // Text that ends inside a pair fails in either mode.
        {{L'a', wchar_t(0xD83D)}, Utility::strictConversion, ""},
        {{L'a', wchar_t(0xD83D)}, Utility::lenientConversion, ""},
        // An unpaired surrogate: rejected when strict, encoded as its value when lenient.
        {{wchar_t(0xD83D), L'a'}, Utility::strictConversion, ""},
        {{wchar_t(0xD83D), L'a'},
         Utility::lenientConversion,
         "\xED\xA0\xBD"
         "a"},
        {{wchar_t(0xDC00)}, Utility::strictConversion, ""},
        {{wchar_t(0xDC00)}, Utility::lenientConversion, "\xED\xB0\x80"},
        {{wchar_t(0x110000)}, Utility::lenientConversion, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utility::wstringToString(c.wide, c.flags), c.utf8) << "case utf8=" << c.utf8.size();
}

struct Utf8Case {
    std::string utf8;
    bool legal;
};

TEST(UnicodeConversion, Utf8LegalityCases)
{
    const Utf8Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xC2\x80", true},
        {"\xDF\xBF", true},
        {"\xE0\xA0\x80", true},
        {"\xED\x9F\xBF", true},
        {"\xF0\x90\x80\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\x80", false},             // continuation byte as lead
        {"\xC1\xBF", false},         // overlong lead
        {"\xC0\x80", false},         // overlong NUL
        {"\xE0\x9F\xBF", false},     // overlong three-byte form
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF0\x8F\xBF\xBF", false}, // overlong four-byte form
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xF5\x80\x80\x80", false}, // lead above F4
        {"\xC2\x41", false},         // bad continuation
        {"\xE4\xB8", false},         // cut off at the end
    };
    for (const auto& c : cases) {
        const std::string& s = c.utf8;
        EXPECT_EQ(Utility::isLegalUTF8Sequence(s.data(), s.data() + s.size()), c.legal)
            << testing::PrintToString(s);
        std::wstring wide = Utility::stringToWstring(s, Utility::lenientConversion);
        EXPECT_EQ(wide.empty(), !c.legal || s.empty()) << testing::PrintToString(s);
    }
}

TEST(UnicodeConversion, Utf8RoundTripKeepsCodePoints)
{
    std::wstring wide = Utility::stringToWstring("a\xE4\xB8\xAD\xF0\x9F\x98\x80");
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(wide[2], wchar_t(0x1F600));
    EXPECT_EQ(Utility::wstringToString(wide), "a\xE4\xB8\xAD\xF0\x9F\x98\x80");
}

} // namespace
