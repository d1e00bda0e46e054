// A test data-stream plug-in: XORs every byte with a key (the test RFB peer does the same), keeping the
// buffers it returns until the next call. Built once with every entry point, once without FreeBuffer, and
// once with an integrated interface that also runs the plug-in's logon.
#ifdef XOR_PLUGIN_INTEGRATED
#include "remote/core/QSXPlugin.h"

#include <string>
#endif
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
unsigned char g_key = 0x5A;
std::vector<unsigned char> g_out;
std::vector<unsigned char> g_in;
} // namespace

extern "C" {
__attribute__((visibility("default"))) const char* Description()
{
    return "Keyed XOR,1.0.0,19-12-2026,Test bench,XorPlugin.qsx";
}
// XOR_PLUGIN_STARTS, when set, is how many Startup calls of the process succeed; later ones fail (a
// plug-in that no longer starts when a reconnect reloads it). The library stays mapped, so the count lasts.
__attribute__((visibility("default"))) int Startup()
{
    static int started = 0;
    if (const char* allowed = std::getenv("XOR_PLUGIN_STARTS"))
        return ++started > std::atoi(allowed) ? -1 : 0;
    return 0;
}
__attribute__((visibility("default"))) bool Shutdown()
{
    return true;
}
// XOR_PLUGIN_EXPECT, when set, is the only parameter text accepted; XOR_PLUGIN_GETPARAMS, when set, is
// what the plug-in says it needs (so that tests can ask for the password in any letter case).
__attribute__((visibility("default"))) int SetParams(void*, const char* params)
{
    if (const char* expect = std::getenv("XOR_PLUGIN_EXPECT"))
        return params && std::strcmp(params, expect) == 0 ? 1 : 0;
    return params && *params ? 1 : 0;
}
__attribute__((visibility("default"))) const char* GetParams()
{
    const char* asked = std::getenv("XOR_PLUGIN_GETPARAMS");
    return asked ? asked : "NoPassword";
}
__attribute__((visibility("default"))) unsigned char* TransformBuffer(unsigned char* data, int length,
                                                                      int* out)
{
    g_out.assign(data, data + length);
    for (unsigned char& b : g_out)
        b ^= g_key;
    *out = length;
    return g_out.data();
}
__attribute__((visibility("default"))) unsigned char* RestoreBuffer(unsigned char* data, int length, int* out)
{
    // First call (no data): the area to read length transformed bytes into. Second: restore into data.
    if (!data) {
        g_in.resize(std::size_t(length) + 1);
        *out = length;
        return g_in.data();
    }
    for (int i = 0; i < length; ++i)
        data[i] = g_in[std::size_t(i)] ^ g_key;
    *out = length;
    return data;
}
#ifndef XOR_PLUGIN_WITHOUT_FREE
__attribute__((visibility("default"))) void FreeBuffer(unsigned char*) {}
#endif
}

#ifdef XOR_PLUGIN_INTEGRATED
namespace {

// The logon of this plug-in: each challenge starts with the number of steps still to come (0xFF: the
// server refuses); its response is the challenge XORed with the password and the key. A step without a
// password asks for one (a passphrase).
class XorIntegrated final : public remote::IntegratedPluginStream {
public:
    unsigned char* TransformBuffer(unsigned char* data, int length, int* out) override
    {
        return ::TransformBuffer(data, length, out);
    }
    unsigned char* RestoreBuffer(unsigned char* data, int length, int* out) override
    {
        return ::RestoreBuffer(data, length, out);
    }
    void FreeResponse(unsigned char*) override {}
    const char* ErrorText() override { return m_error.c_str(); }
    const char* StatusText() override { return m_ended ? "ended" : "running"; }
    void EndAuthentication() override { m_ended = true; }
    void SetPassword(const char* text, int length) override
    {
        m_password = text ? std::string(text, std::size_t(length)) : std::string();
    }
    bool ProcessChallenge(const unsigned char* data, int length, int, bool* done, bool* passphrase) override
    {
        if (length < 1 || data[0] == 0xFF) {
            m_error = "The server refused this viewer's plug-in logon";
            return false;
        }
        m_challenge.assign(data, data + length);
        *done = !m_password.empty();
        *passphrase = true;
        return true;
    }
    void BuildResponse(unsigned char** block, uint16_t* length, int, bool* more) override
    {
        m_response = m_challenge;
        for (std::size_t i = 0; i < m_response.size(); ++i)
            m_response[i] ^= static_cast<unsigned char>(m_password[i % m_password.size()]) ^ g_key;
        *block = m_response.data();
        *length = static_cast<uint16_t>(m_response.size());
        *more = m_challenge[0] > 1;
    }

private:
    std::string m_password;
    std::string m_error;
    std::vector<unsigned char> m_challenge;
    std::vector<unsigned char> m_response;
    bool m_ended = false;
};

} // namespace

extern "C" __attribute__((visibility("default"))) void* CreateIntegratedPluginInterface()
{
    return static_cast<remote::IntegratedPluginStream*>(new XorIntegrated);
}
#endif
