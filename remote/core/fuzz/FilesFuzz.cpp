// Loads any bytes as an options file, a connection file and the registry file, and reads every value of
// the registry file's keys in every type.
#include "remote/core/ConnectionFile.h"
#include "remote/core/RVWOptions.h"

#include "compat/ini/PrivateProfile.h"
#include "compat/registry/Registry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The work is done on the first call only. That call also sets XDG_CONFIG_HOME, so it has to come
// before the registry path is asked for.
std::string Folder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/RemoteFilesFuzz.XXXXXX";
        // mkdtemp replaces the X characters in place, so the name must be a writable array.
        const char* made = ::mkdtemp(name);
        std::string f = made ? made : "/tmp";
        ::setenv("XDG_CONFIG_HOME", f.c_str(), 1);
        ::mkdir((f + "/Orvix").c_str(), 0700);
        return f;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = Folder() + "/input.rvw";
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before Load opens it.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), long(size));
    remote::RVWOptions options;
    options.Load(file);
    options.NormalizeScale();
    remote::ConnectionFileData connection;
    remote::ReadConnectionFile(file, connection, &options);

    const std::string registry = compat::RegistryFile();
    std::ofstream(registry, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), long(size));
    std::vector<char> sections(65536);
    GetPrivateProfileString(nullptr, nullptr, "", sections.data(), uint32_t(sections.size()),
                            registry.c_str());
    // With a null section the buffer receives the section names, each ended by a zero, and an
    // empty name ends the list. For "A" and "BC" the pointer moves by 2, then by 3, and stops.
    for (const char* s = sections.data(); *s; s += std::string(s).size() + 1) {
        auto key = compat::RegistryKey::Open(s, false);
        if (!key)
            continue;
        for (const std::string& name : key->ValueNames()) {
            std::string text;
            uint32_t number = 0;
            std::vector<uint8_t> bytes;
            std::vector<std::string> list;
            // All four reads are tried whatever type the value has, and their results are dropped.
            key->GetString(name, text);
            key->GetDword(name, number);
            key->GetBinary(name, bytes);
            key->GetMultiString(name, list);
        }
    }
    return 0;
}
