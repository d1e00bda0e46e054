/*
 * Pins the edge cases of the string helpers: formatting, splitting, joining, trimming, case
 * changes, character tests and language strings. Most tests call a helper and compare the result
 * with a literal, often for the narrow and the wide form. The cases matter most where similar
 * helpers differ, such as the two splitters, or trimming and whitespace removal.
 */
#include "base/StringFunctions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Pieces = std::vector<std::string>;

TEST(StringFormat, FormatsLikePrintf)
{
    EXPECT_EQ(StringFormatA("%d:%02d:%02d", 1, 2, 3), "1:02:03");
    EXPECT_EQ(StringFormatA("%0.5lf", 1.0 / 3), "0.33333");
    // The result must grow with the text: 5001 characters have to come back uncut.
    std::string longText(5000, 'x');
    EXPECT_EQ(StringFormatA("%s!", longText.c_str()), longText + "!");
    // The unused argument keeps a compiler from taking a format that is not a literal for a mistake.
    const char* none = nullptr;
    EXPECT_EQ(StringFormatA(none, 0), "");
    EXPECT_EQ(StringFormatA("%s", ""), "");
}

TEST(StringSplit, KeepsEmptyPiecesExceptAfterTheLastSeparator)
{
    Pieces pieces{"kept"};
    // StringSplitA appends, so "kept" stays in front. The comma at the start yields an empty piece
    // and so does the double comma, but nothing is added after the last one.
    StringSplitA(",a,,b,", pieces, ",");
    EXPECT_EQ(pieces, (Pieces{"kept", "", "a", "", "b"}));

    Pieces runs{"dropped"};
    // splitStringA replaces what the vector held and drops empty pieces, so the same text gives
    // just a and b.
    EXPECT_TRUE(Utility::splitStringA(",a,,b,", ",", runs));
    EXPECT_EQ(runs, (Pieces{"a", "b"}));

    Pieces either;
    // The separator argument is a set of characters, not one string: the text is cut at the
    // semicolon and at the space.
    StringSplitA("1;2 3", either, "; ");
    EXPECT_EQ(either, (Pieces{"1", "2", "3"}));

    std::vector<std::wstring> wide;
    Utility::splitStringW(L"  x y  ", L" ", wide);
    EXPECT_EQ(wide, (std::vector<std::wstring>{L"x", L"y"}));
}

TEST(StringJoin, SeparatorOnlyBetweenNeighbours)
{
    EXPECT_EQ(Utility::joinStringA({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(Utility::joinStringA({}, ","), "");
    EXPECT_EQ(Utility::joinStringW({L"x"}, L","), L"x");
}

TEST(StringTrim, OnlySpaceTabAndLineEnds)
{
    EXPECT_EQ(Utility::trimA(" \t\r\n "), "");
    EXPECT_EQ(Utility::trimA(""), "");
    EXPECT_EQ(Utility::trimA("\t a b \n"), "a b");
    // A vertical tab survives trimming but is removed by removeWhitespaceA, so the two do not
    // share one idea of whitespace.
    EXPECT_EQ(Utility::trimA("\va\v"), "\va\v");
    EXPECT_EQ(Utility::removeWhitespaceA("\va b\v"), "ab");
    EXPECT_EQ(Utility::trimLeftA("  a  "), "a  ");
    EXPECT_EQ(Utility::trimRightA("  a  "), "  a");
    EXPECT_EQ(Utility::trimRightA("   "), "");
    EXPECT_EQ(Utility::trimW(L" \x4E2D "), L"\x4E2D");
    EXPECT_EQ(Utility::trimLeftW(L" a "), L"a ");
    EXPECT_EQ(Utility::trimRightW(L" a "), L" a");
    EXPECT_EQ(Utility::removeWhitespaceW(L" a\tb\n"), L"ab");
}

TEST(StringCase, AsciiOnly)
{
    EXPECT_EQ(Utility::toUpperA("ab\xD6\xD0z"), "AB\xD6\xD0Z");
    // Bytes above 0x7F must pass through untouched, or multi-byte characters would be damaged.
    EXPECT_EQ(Utility::toLowerA("AB\xC3\x89Z"), "ab\xC3\x89z");
    EXPECT_EQ(Utility::toLowerW(L"AB\u00C9Z"), L"ab\u00C9z");
    EXPECT_TRUE(Utility::FindSubStrA("Voltage RMS", "rms"));
    EXPECT_TRUE(Utility::FindSubStrA("abc", ""));
    EXPECT_FALSE(Utility::FindSubStrA("abc", "abcd"));
    EXPECT_TRUE(Utility::FindSubStrAEqual("Urms", "URMS"));
    EXPECT_FALSE(Utility::FindSubStrAEqual("Urms", "Urms1"));
    // A null search text is found like an empty one, while a null text to search in contains
    // nothing.
    EXPECT_TRUE(Utility::FindSubStrA("abc", nullptr));
    EXPECT_FALSE(Utility::FindSubStrA(nullptr, "a"));
}

TEST(StringClasses, CharacterTests)
{
    EXPECT_TRUE(Utility::isAlphaA('z'));
    EXPECT_FALSE(Utility::isAlphaA('1'));
    EXPECT_FALSE(Utility::isAlphaA('\xC9'));
    EXPECT_FALSE(Utility::isAlphaW(L'\u00C9'));
    EXPECT_TRUE(Utility::isDigitA('0'));
    EXPECT_TRUE(Utility::isDigitW(L'9'));
    EXPECT_FALSE(Utility::isDigitW(L'\uFF11')); // full-width digit
}

struct NumberCase {
    const char* text;
    bool digit;   // isDigitA
    bool pdigit;  // isPDigitA
    bool pdouble; // isPDoubleDigitA
};

TEST(StringClasses, NumberTextCases)
{
    // Empty text passes all three tests and a lone "-" passes isDigitA, so a caller that needs a
    // number must check for these itself. isPDoubleDigitA accepts "05" and "5." but refuses "00"
    // and ".5".
    const NumberCase cases[] = {
        {"", true, true, true},        {"-", true, false, false},      {"-12", true, false, false},
        {"1-2", false, false, false},  {"+1", false, false, false},    {"12", true, true, true},
        {"0.5", false, false, true},   {"5.", false, false, true},     {"05", true, true, true},
        {"12.25", false, false, true}, {".5", false, false, false},    {"00.5", false, false, false},
        {"00", true, true, false},     {"1.2.3", false, false, false}, {"-1", true, false, false},
        {"1e3", false, false, false},  {" 1", false, false, false},
    };
    for (const auto& c : cases) {
        // The std::string picks the overload for whole texts; the other one takes a single
        // character.
        EXPECT_EQ(Utility::isDigitA(std::string(c.text)), c.digit) << c.text;
        EXPECT_EQ(Utility::isPDigitA(c.text), c.pdigit) << c.text;
        EXPECT_EQ(Utility::isPDoubleDigitA(c.text), c.pdouble) << c.text;
    }
    EXPECT_TRUE(Utility::isDigitW(std::wstring(L"-12")));
    EXPECT_FALSE(Utility::isDigitW(std::wstring(L"1-2")));
}

TEST(LanguageString, CopiesTheText)
{
    SetOutLanguageType(1);
    EXPECT_EQ(GetLanguageString(L"\u4E2D", 7), L"\u4E2D");
    EXPECT_EQ(GetLanguageString(nullptr, 7), L"");
}

} // namespace
