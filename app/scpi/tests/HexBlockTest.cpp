#include "app/scpi/HexBlock.h"

#include "base/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

using namespace SCPI_COMM;

namespace {

std::string hexOf(const std::vector<uint8_t>& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string blockOf(const std::vector<uint8_t>& bytes)
{
    const std::string length = std::to_string(2 * bytes.size());
    return std::to_string(length.size()) + length + hexOf(bytes);
}

} // namespace

TEST(HexBlock, DecodesWholeBlocks)
{
    std::vector<uint8_t> out{1, 2, 3};
    ParseBlockHeader("2160123456789abcdef", out);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}));
    ParseBlockHeader("10", out);
    EXPECT_TRUE(out.empty());
    ParseBlockHeader("1305f", out); // odd length: the last digit is unused
    EXPECT_EQ(out, (std::vector<uint8_t>{0x05}));
    ParseBlockHeader("14ffee\n", out); // characters behind the payload are ignored
    EXPECT_EQ(out, (std::vector<uint8_t>{0xff, 0xee}));

    // Every length around the vector widths, with every byte value, against a plain reference.
    std::mt19937 random(7);
    for (size_t n = 0; n < 200; ++n) {
        std::vector<uint8_t> bytes(n);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(random());
        ParseBlockHeader(blockOf(bytes), out);
        ASSERT_EQ(out, bytes) << n;
    }
}

TEST(HexBlock, RefusesTextThatIsNotAWholeBlock)
{
    const char* cases[] = {
        "",        // nothing
        "0",       // no length digits
        "2",       // the length is missing
        "21",      // the length is cut
        "2x4abcd", // the length is not decimal
        "216abcd", // 16 announced, 4 present
        "14abc",   // one digit short
        "14ABCD",  // upper case
        "14ab d",  // a blank inside
        "1305g",   // the unused odd digit is no hex digit either
        "a4abcd",  // the digit count is no digit
    };
    for (const char* text : cases) {
        std::vector<uint8_t> out{9};
        ParseBlockHeader(text, out);
        EXPECT_TRUE(out.empty()) << "'" << text << "'";
    }
    // A bad character anywhere in a long payload, in the vector part or in the tail.
    std::vector<uint8_t> bytes(1000, 0x5a);
    const std::string good = blockOf(bytes);
    for (size_t at : {size_t{5}, size_t{500}, size_t{1000}, good.size() - 1}) {
        for (char bad : {'G', 'A', '/', ':', '`', 'g', '\0', '\x80', '\xff'}) {
            std::string text = good;
            text[at] = bad;
            std::vector<uint8_t> out;
            ParseBlockHeader(text, out);
            ASSERT_TRUE(out.empty()) << at << " " << int(bad);
        }
    }
    std::vector<uint8_t> out;
    ParseBlockHeader(good.substr(0, good.size() - 1), out);
    EXPECT_TRUE(out.empty());
}

TEST(HexBlock, EncodesFiles)
{
    std::string pathText = Utility::JoinPath(Utility::GetAppDataFolder(), "hexblock-XXXXXX");
    char* path = pathText.data();
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> content(70000);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<uint8_t>(i * 7);
    ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(fd);

    std::vector<char> out;
    ASSERT_EQ(EncodeFileAsHexBlock(out, path), 0);
    ASSERT_EQ(out.back(), '\0');
    EXPECT_EQ(std::string(out.data(), 7), "6140000");
    std::vector<uint8_t> back;
    ParseBlockHeader(out.data(), out.size() - 1, back);
    EXPECT_EQ(back, content);

    std::ofstream(path, std::ios::trunc).close();
    EXPECT_EQ(EncodeFileAsHexBlock(out, path), 1); // empty file
    std::remove(path);
    EXPECT_EQ(EncodeFileAsHexBlock(out, path), 1);
    EXPECT_EQ(EncodeFileAsHexBlock(out, nullptr), 1);
}
