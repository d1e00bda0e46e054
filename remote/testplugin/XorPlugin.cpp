// A test data-stream plug-in: XORs every byte with a key (the test RFB peer does the same), keeping the
// buffers it returns until the next call. Built once with every entry point and once without FreeBuffer.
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
__attribute__((visibility("default"))) int Startup()
{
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
