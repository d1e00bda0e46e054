// A stand-in for a plug-in that reads record files: it links Recordschema and uses the classes.
#include "app/schema/QWminiInfo.pb.h"
#include "app/schema/Schema.h"
#include "app/schema/qwd_file.pb.h"
#include <cstddef>

extern "C" ORVIX_EXPORT const void* SchemaProbeFileHeaderType()
{
    return QwdFile::FileHeader::descriptor();
}

// The channel count of a mini header, or -1 when it does not parse.
extern "C" ORVIX_EXPORT int SchemaProbeChannels(const void* data, std::size_t size)
{
    pb::PBQwInfo info;
    if (!schema::ParseFromBytes(info, data, size)) {
        return -1;
    }
    return static_cast<int>(info.channel());
}
