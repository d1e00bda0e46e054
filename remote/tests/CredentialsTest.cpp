// The password cipher and the key agreement. Expected values were computed with pycryptodome's DES (each
// key byte bit-mirrored) and Python's pow, not with this code.
#include "remote/core/Credentials.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace remote {
namespace {

// Two digits per byte, high half first, so 8 bytes become 16 characters; the comparison of a first
// block by substr relies on this.
std::string Hex(const uint8_t* p, std::size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// The challenge is fixed to the bytes 0 to 15 and encrypted in place, so the answer depends on the
// password alone.
std::string ChallengeAnswer(const std::string& password)
{
    uint8_t c[16];
    for (int i = 0; i < 16; ++i)
        c[i] = uint8_t(i);
    EncryptChallenge(c, password);
    return Hex(c, 16);
}

TEST(Credentials, ChallengeAnswerTakesMirroredKeyBytesAndEightCharacters)
{
    EXPECT_EQ(ChallengeAnswer("secret12"), "adcfb66eea4b1c60bd19e881dfc0b94e");
    // Characters after the eighth do not change the answer.
    EXPECT_EQ(ChallengeAnswer("secret12 and more"), ChallengeAnswer("secret12"));
    // A plain DES fed with the unmirrored bytes gives 0c96c793d63e5477 for the first half.
    EXPECT_NE(ChallengeAnswer("secret12").substr(0, 16), "0c3c3c0a11fd2747");
}

TEST(Credentials, EmptyPasswordIsTheAllZeroWeakKey)
{
    uint8_t block[8] = {};
    const des::Block key{};
    des::Encrypt(key.data(), block);
    EXPECT_EQ(Hex(block, 8), "8ca64de9c1b123a7");
}

TEST(Credentials, ObfuscatedPasswordUsesTheBuiltInKeyAndRevealsBack)
{
    const des::Block b = ObfuscatePassword("secret12");
    EXPECT_EQ(Hex(b.data(), 8), "8f8e347fac5093a9");
    EXPECT_EQ(RevealPassword(b), "secret12");
    // Only eight characters survive the round trip, so the longer password comes back as
    // "secret12".
    EXPECT_EQ(RevealPassword(ObfuscatePassword("secret123456")), "secret12");
    const des::Block empty = ObfuscatePassword("");
    EXPECT_EQ(Hex(empty.data(), 8), "a42c62ab66b220bd");
    EXPECT_EQ(RevealPassword(empty), "");

    // 24 characters fill three blocks of 8, and the fourth is padding, which has to be dropped
    // again when the password is read back.
    const auto logon = ObfuscateLogonPassword("a password of 24 letters");
    // Only the first block is masked; the rest of the 32 bytes is the zero-padded password.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(logon.data()) + 8, 24),
              std::string("rd of 24 letters\0\0\0\0\0\0\0\0", 24));
    EXPECT_EQ(RevealLogonPassword(logon), "a password of 24 letters");
}

TEST(Credentials, ChainedEncryptionIsCbcWithTheKeyAsIv)
{
    const uint8_t key[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    uint8_t buf[64];
    for (int i = 0; i < 64; ++i)
        buf[i] = uint8_t(i);
    // Eight blocks are encrypted in place. Each is first XORed with the encrypted block before it,
    // and the first one with the key, so a change in one block alters those after it.
    EncryptChained(buf, sizeof buf, key);
    EXPECT_EQ(Hex(buf, 64),
              "acaae6446c2dc80484ea4753040fe409f2f00b7f844ecc0758067744c698672a662cd2c2a11b18c5b54914e0"
              "b1ba426d2babb2405ee1a6fde7af28d61158f420");
}

TEST(Credentials, UserPasswordResponseCutsTheUserToTwentyAndMasksIt)
{
    uint8_t challenge[16];
    for (int i = 0; i < 16; ++i)
        challenge[i] = uint8_t(0x40 + i);
    // The response is 20 bytes of masked user name followed by the 16-byte challenge answer. The
    // name given has 25 letters, so five are cut off.
    const auto r = UserPasswordResponse(challenge, "abcdefghijklmnopqrstuvwxy", "secret12");
    std::string user;
    // XOR with the same bytes undoes the mask. The challenge has 16 bytes and the name 20, so the
    // last four letters use its first four bytes again.
    for (int k = 0; k < 20; ++k)
        user += char(r[k] ^ challenge[k % 16]);
    EXPECT_EQ(user, "abcdefghijklmnopqrst");
    uint8_t expected[16];
    // EncryptChallenge overwrites what it is given, so it works on a copy.
    std::memcpy(expected, challenge, 16);
    EncryptChallenge(expected, "secret12");
    EXPECT_EQ(Hex(r.data() + 20, 16), Hex(expected, 16));
}

TEST(Credentials, KeyAgreementLimits)
{
    // This is 2 to the power 31, itself still accepted for both numbers. A generator equal to the
    // modulus is accepted too; only a larger one is refused.
    constexpr uint64_t kMax = 0x80000000ull;
    EXPECT_NO_THROW(DhKeyAgreement(kMax, kMax));
    EXPECT_NO_THROW(DhKeyAgreement(7, 7));
    struct Bad {
        uint64_t g, p;
        const char* what;
    };
    for (const Bad& b :
         {Bad{kMax + 1, kMax, "Input exceeds maxNum"}, Bad{5, kMax + 1, "Input exceeds maxNum"},
          Bad{8, 7, "Generator is larger than modulus"}, Bad{0, 0, "Modulus is too small"}}) {
        try {
            DhKeyAgreement dh(b.g, b.p);
            ADD_FAILURE() << b.g << " " << b.p;
        } catch (const DhKeyAgreement::Except& e) {
            EXPECT_STREQ(e.what(), b.what);
        }
    }
    DhKeyAgreement dh(5, 2147483647);
    dh.CreatePublicValue();
    // The other side's value has a stricter limit than the constructor's numbers: kMax itself is
    // refused, kMax - 1 is accepted.
    EXPECT_THROW(dh.CreateSharedKey(kMax), DhKeyAgreement::Except);
    EXPECT_NO_THROW(dh.CreateSharedKey(kMax - 1));
}

TEST(Credentials, KeyAgreementArithmetic)
{
    EXPECT_EQ(DhKeyAgreement::PowMod(5, 123456789, 2147483647), 1891294900u);
    EXPECT_EQ(DhKeyAgreement::PowMod(123457, 987654321, 2147483648u), 811396673u);
    // The base is the modulus minus 1, which acts as -1; an odd exponent gives -1 again, hence the
    // same number. Its square is close to 2 to the power 62, so this also tries the largest
    // products.
    EXPECT_EQ(DhKeyAgreement::PowMod(2147483646, 2147483647, 2147483647), 2147483646u);
    DhKeyAgreement a(5, 2147483647);
    DhKeyAgreement b(5, 2147483647);
    // Both public values are made before either shared key, as each side needs the other's.
    const uint64_t pa = a.CreatePublicValue();
    const uint64_t pb = b.CreatePublicValue();
    EXPECT_EQ(a.CreateSharedKey(pb), b.CreateSharedKey(pa));
    // Drawn from the system's random source: two agreements do not pick the same key.
    EXPECT_NE(pa, pb);
}

} // namespace
} // namespace remote
