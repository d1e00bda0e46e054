/*
 * Pins down the byte search and the GBK-to-wide text conversion with fixed inputs, including
 * empty, null and NUL-containing ones.
 */
#include "app/scpi/TextSearch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

int find(const std::string& pattern, const std::string& data)
{
    // The data lie in a buffer of exactly their size, so that the sanitizers see any read past them.
    std::vector<unsigned char> bytes(data.begin(), data.end());
    // An empty vector's data() need not be null, so null is passed explicitly to make the empty
    // case definite.
    return FindBytes(static_cast<unsigned>(pattern.size()), bytes.empty() ? nullptr : bytes.data(),
                     static_cast<unsigned>(bytes.size()), pattern.c_str());
}

} // namespace

TEST(FindBytes, Cases)
{
    // "aab" in "aaab" fails at offset 0 on the third byte and must be retried at 1; the \x80\xff
    // row catches a signed char compared with an unsigned one.
    struct Case {
        std::string pattern, data;
        int offset;
    } cases[] = {
        {"\n", "ab\ncd", 2},
        {"\n", "abcd", -1},
        {"aab", "aaab", 1},
        {"***", "*xyx***", 4},
        {"abcdef", "abc", -1},
        {"abc", "abc", 0},
        {"\x80\xff", "ab\x80\xfe\x80\xff", 4},
        {"\"<Iec Data>\"", "x\"<Iec Data>\"", 1},
        {"Store No.", "......Store No", -1},
        {"zz", "zyzyzz", 4},
        {"", "abc", -1},
        {"a", "", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find(c.pattern, c.data), c.offset) << c.pattern << " in " << c.data;
    EXPECT_EQ(FindBytes(1, nullptr, 3, "a"), -1);
    const unsigned char data[] = "abc";
    EXPECT_EQ(FindBytes(1, data, 3, nullptr), -1);
}

TEST(MultiByteToWide, ConvertsGbkText)
{
    EXPECT_EQ(MultiByteToWideString(""), L"");
    EXPECT_EQ(MultiByteToWideString("Store No."), L"Store No.");
    // "电压" in GBK.
    EXPECT_EQ(MultiByteToWideString("\xb5\xe7\xd1\xb9"), L"\u7535\u538b");
    // The old text must be replaced, not appended to; the explicit length 5 keeps the NUL inside
    // the input, where conversion stops yet still returns 1.
    std::wstring out = L"kept";
    EXPECT_EQ(MultiByteToWideBuffer(std::string("ab\0cd", 5), out), 1);
    EXPECT_EQ(out, L"ab");
}
