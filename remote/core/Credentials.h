#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace remote {

// The viewer's DES use: single 8-byte blocks in ECB mode, each key byte entering the key schedule
// bit-mirrored (least-significant bit first), as RFB's password answer has always done it.
namespace des {
using Block = std::array<uint8_t, 8>;
void Encrypt(const uint8_t key[8], uint8_t block[8]);
void Decrypt(const uint8_t key[8], uint8_t block[8]);
} // namespace des

// The password as a DES key: its first 8 characters, zero-filled.
des::Block PasswordKey(const std::string& password);
// The 16-byte challenge encrypted in place, both halves with the password key.
void EncryptChallenge(uint8_t challenge[16], const std::string& password);

// The stored forms of passwords (in the connection and in connection files). They are only masked: the
// key is built in, so anyone with the program can reveal them.
des::Block ObfuscatePassword(const std::string& password);
std::string RevealPassword(const des::Block& obfuscated);
// Whether a masked password is there: all eight bytes zero stand for none. (A real password masks to a
// first byte of zero once in 256, so the first byte alone cannot say it.)
bool HasObfuscatedPassword(const des::Block& obfuscated);
std::array<uint8_t, 32> ObfuscateLogonPassword(const std::string& password);
std::string RevealLogonPassword(const std::array<uint8_t, 32>& obfuscated);

// Cipher-block chaining with the key as initialisation vector, in place; length a multiple of 8.
void EncryptChained(uint8_t* buffer, std::size_t length, const uint8_t key[8]);

// The answers to the password challenges, built into the bytes to send.
// 36 bytes: the user name masked with the challenge (20 bytes), then the encrypted challenge.
std::array<uint8_t, 36> UserPasswordResponse(const uint8_t challenge[16], const std::string& user,
                                             const std::string& password);
// 592 bytes: user (256), domain (256, empty), the server's 64-byte block with its first 32 bytes XORed with
// the obfuscated logon password, the encrypted challenge.
std::array<uint8_t, 592> AccountLogonResponse(const uint8_t block[64], const uint8_t challenge[16],
                                              const std::string& user, const std::string& password,
                                              const std::array<uint8_t, 32>& obfuscatedLogon);

uint64_t BytesToU64(const uint8_t bytes[8]);
void U64ToBytes(uint64_t value, uint8_t bytes[8]);

// The key agreement of logon scheme II (31-bit numbers, as the protocol has them).
class DhKeyAgreement {
public:
    class Except : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    static constexpr uint64_t kMaxNum = 0x80000000ull;

    DhKeyAgreement(uint64_t generator, uint64_t modulus);
    // Draws the private key from the system's random source and returns the public value.
    uint64_t CreatePublicValue();
    uint64_t CreateSharedKey(uint64_t serverValue);
    static uint64_t PowMod(uint64_t base, uint64_t exponent, uint64_t modulus);
    // For tests of the arithmetic: a given private key instead of a drawn one.
    uint64_t CreatePublicValueWith(uint64_t privateKey);

private:
    uint64_t m_generator;
    uint64_t m_modulus;
    uint64_t m_privateKey = 0;
    uint64_t m_publicValue = 0;
    uint64_t m_sharedKey = 0;
};

} // namespace remote
