// Feeds arbitrary file bytes to both loaders: opened, every header, record and payload is touched, so a
// read outside the mapping shows up under AddressSanitizer; an indexed file's record times are derived.
#include "app/record/FileLoad.h"
#include "app/record/MemRecord.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {
std::string ScratchFile()
{
    static const std::string path = "/tmp/record-loader-fuzz-" + std::to_string(getpid()) + ".qwd";
    return path;
}

volatile uint8_t g_sink;
void Touch(const uint8_t* p, uint32_t length)
{
    if (p && length) {
        g_sink = p[0];
        g_sink = p[length - 1];
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = ScratchFile();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    for (int type = 0; type < 2; ++type) {
        auto loader = record::CreateFileLoad(type);
        loader->SetFileName(path);
        if (!loader->Open())
            continue;
        uint32_t length = 0;
        Touch(loader->GetHeader(&length), length);
        for (uint32_t i = 0; i <= loader->GetRecordCount() + 1; ++i) {
            length = 0;
            Touch(loader->GetRecord(i, &length), length);
            if (type == 0) {
                auto& chained = static_cast<record::CFileLoad&>(*loader);
                length = 0;
                Touch(chained.GetRecordPayload(i, &length), length);
                // An indexed file's record times come from its header's start and end times.
                if (loader->IsIndexedFile())
                    g_sink = static_cast<uint8_t>(record::MiniRecordTime(*loader, i).milliseconds);
            }
        }
        if (type == 0) {
            length = 0;
            Touch(static_cast<record::CFileLoad&>(*loader).GetHeaderPayload(&length), length);
        }
    }
    return 0;
}
