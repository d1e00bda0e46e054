/*
 * Masks passwords for storage and builds the answers to a server's password challenges.
 * Single-block DES with mirrored key bytes lies under both: storage uses the built-in key, while
 * an answer uses the password or the agreed number as its key. CopyText and TextOf move text in
 * and out of fixed, zero-filled fields. DhKeyAgreement keeps its private key between calls, so the
 * public value has to be created before the shared key.
 */
#include "remote/core/Credentials.h"

#include <nettle/des.h>

#include <algorithm>
#include <cstring>
#include <sys/random.h>

#ifndef FARGLASS_OBFUSCATION_KEY
#define FARGLASS_OBFUSCATION_KEY 0xa3, 0xc9, 0x1f, 0x7e, 0x0d, 0x58, 0xb2, 0x64
#endif

namespace remote {

namespace {

// Passwords stored by earlier runs were masked with this key; it must stay what it is.
constexpr uint8_t kObfuscationKey[8] = {FARGLASS_OBFUSCATION_KEY};

// Reverses the bit order by swapping nibbles, then bit pairs, then neighbouring bits: 0x01 becomes
// 0x10, then 0x40, then 0x80.
uint8_t Mirror(uint8_t b)
{
    b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}

// DES ignores the lowest bit of each key byte. After mirroring, that is the character's top bit,
// so characters differing only there give the same key. 'a' (0x61) enters as 0x86.
des_ctx Schedule(const uint8_t key[8])
{
    uint8_t mirrored[8];
    for (int i = 0; i < 8; ++i)
        mirrored[i] = Mirror(key[i]);
    des_ctx ctx;
    // The result tells a weak key; those are keyed all the same (the empty password is one).
    (void)des_set_key(&ctx, mirrored);
    return ctx;
}

// Text longer than the field is cut, and text that fills it exactly leaves no terminating zero;
// TextOf allows for that by stopping at the field's end.
void CopyText(uint8_t* field, std::size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

std::string TextOf(const uint8_t* bytes, std::size_t size)
{
    const auto* end = std::find(bytes, bytes + size, uint8_t(0));
    return std::string(bytes, end);
}

} // namespace

namespace des {
void Encrypt(const uint8_t key[8], uint8_t block[8])
{
    des_ctx ctx = Schedule(key);
    des_encrypt(&ctx, 8, block, block);
}
void Decrypt(const uint8_t key[8], uint8_t block[8])
{
    des_ctx ctx = Schedule(key);
    des_decrypt(&ctx, 8, block, block);
}
} // namespace des

des::Block PasswordKey(const std::string& password)
{
    des::Block key{};
    // Characters after the eighth have no effect: "secret12" and "secret123" give the same key.
    std::memcpy(key.data(), password.data(), std::min<std::size_t>(8, password.size()));
    return key;
}

void EncryptChallenge(uint8_t challenge[16], const std::string& password)
{
    const des::Block key = PasswordKey(password);
    des::Encrypt(key.data(), challenge);
    des::Encrypt(key.data(), challenge + 8);
}

des::Block ObfuscatePassword(const std::string& password)
{
    des::Block b = PasswordKey(password);
    des::Encrypt(kObfuscationKey, b.data());
    return b;
}

std::string RevealPassword(const des::Block& obfuscated)
{
    // Decrypts a copy, so the caller's stored form stays masked.
    des::Block b = obfuscated;
    des::Decrypt(kObfuscationKey, b.data());
    return TextOf(b.data(), b.size());
}

bool HasObfuscatedPassword(const des::Block& obfuscated)
{
    return std::any_of(obfuscated.begin(), obfuscated.end(), [](uint8_t b) { return b != 0; });
}

std::array<uint8_t, 32> ObfuscateLogonPassword(const std::string& password)
{
    std::array<uint8_t, 32> field{};
    CopyText(field.data(), field.size(), password);
    des::Encrypt(kObfuscationKey, field.data());
    return field;
}

std::string RevealLogonPassword(const std::array<uint8_t, 32>& obfuscated)
{
    std::array<uint8_t, 32> field = obfuscated;
    des::Decrypt(kObfuscationKey, field.data());
    return TextOf(field.data(), field.size());
}

void EncryptChained(uint8_t* buffer, std::size_t length, const uint8_t key[8])
{
    const uint8_t* previous = key;
    // Each block is XORed with the encrypted block before it, the first one with the key. A tail
    // shorter than 8 bytes stays as it was: of 20 bytes, the last 4 are not touched.
    for (std::size_t at = 0; at + 8 <= length; at += 8) {
        for (int i = 0; i < 8; ++i)
            buffer[at + i] ^= previous[i];
        des::Encrypt(key, buffer + at);
        previous = buffer + at;
    }
}

std::array<uint8_t, 36> UserPasswordResponse(const uint8_t challenge[16], const std::string& user,
                                             const std::string& password)
{
    std::array<uint8_t, 36> out{};
    CopyText(out.data(), 20, user);
    // The name field is longer than the challenge, which therefore starts again: byte 16 is masked
    // with challenge[0].
    for (int k = 0; k < 20; ++k)
        out[k] ^= challenge[k % 16];
    std::memcpy(out.data() + 20, challenge, 16);
    EncryptChallenge(out.data() + 20, password);
    return out;
}

std::array<uint8_t, 592> AccountLogonResponse(const uint8_t block[64], const uint8_t challenge[16],
                                              const std::string& user, const std::string& password,
                                              const std::array<uint8_t, 32>& obfuscatedLogon)
{
    std::array<uint8_t, 592> out{};
    CopyText(out.data(), 256, user);
    std::memcpy(out.data() + 512, block, 64);
    // The XOR works on the copy in the answer; the caller's block is not changed.
    for (int i = 0; i < 32; ++i)
        out[512 + i] ^= obfuscatedLogon[i];
    std::memcpy(out.data() + 576, challenge, 16);
    EncryptChallenge(out.data() + 576, password);
    return out;
}

// The first byte is the most significant one: six zero bytes, then 01 02, give 258. U64ToBytes is
// the inverse.
uint64_t BytesToU64(const uint8_t bytes[8])
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | bytes[i];
    return v;
}

void U64ToBytes(uint64_t value, uint8_t bytes[8])
{
    for (int i = 7; i >= 0; --i) {
        bytes[i] = uint8_t(value);
        value >>= 8;
    }
}

DhKeyAgreement::DhKeyAgreement(uint64_t generator, uint64_t modulus)
    : m_generator(generator), m_modulus(modulus)
{
    // Both numbers may be 2^31 at most, which keeps the products in PowMod below 2^62.
    if (generator > kMaxNum || modulus > kMaxNum)
        throw Except("Input exceeds maxNum");
    if (generator > modulus)
        throw Except("Generator is larger than modulus");
    // A modulus of 0 would divide by zero (and 1 makes every key 0): a server cannot mean either.
    if (modulus < 2)
        throw Except("Modulus is too small");
}

uint64_t DhKeyAgreement::CreatePublicValue()
{
    // The private key is what keeps the shared key secret: drawn from the system's random source, never
    // from a time-seeded generator. 1 .. 2^31 - 1, the range the protocol's 31-bit numbers allow.
    uint32_t r = 0;
    do {
        if (getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r))
            throw Except("No random numbers available");
        // Clears the top bit and draws again on 0, so each permitted value stays equally likely.
        r &= 0x7FFFFFFFu;
    } while (r == 0);
    return CreatePublicValueWith(r);
}

uint64_t DhKeyAgreement::CreatePublicValueWith(uint64_t privateKey)
{
    // A drawn key is already below 2^31 and passes unchanged. Until this has run the private key
    // is 0, and CreateSharedKey would return 1 for whatever the server sent.
    m_privateKey = privateKey % kMaxNum;
    m_publicValue = PowMod(m_generator, m_privateKey, m_modulus);
    return m_publicValue;
}

uint64_t DhKeyAgreement::CreateSharedKey(uint64_t serverValue)
{
    if (serverValue >= kMaxNum)
        throw Except("interKey larger than maxNum");
    m_sharedKey = PowMod(serverValue, m_privateKey, m_modulus);
    return m_sharedKey;
}

// Square and multiply from the top bit down. For 3^5 mod 7 the exponent bits 101 take the result
// from 1 to 3, then 2, then 5; the leading zero bits only square 1.
uint64_t DhKeyAgreement::PowMod(uint64_t base, uint64_t exponent, uint64_t modulus)
{
    uint64_t result = 1 % modulus;
    base %= modulus;
    for (int bit = 63; bit >= 0; --bit) {
        result = result * result % modulus;
        if ((exponent >> bit) & 1)
            result = result * base % modulus;
    }
    return result;
}

} // namespace remote
