// Pictures from outside (a report's logo, pictures the user picks): any bytes are read as a JPEG, PNG, BMP or
// GIF header, and what is read is inserted into a blank document: a picture of any stated size and
// resolution is placed with an extent worked out within its range.
#include "compat/office/WordDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace compat::office;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ImageInfo info;
    const bool known = ReadImageInfo(data, size, info);
    if (known && (info.width == 0 || info.height == 0 || !(info.dpiX > 0) || !(info.dpiY > 0)))
        std::abort(); // a header read as a picture gives a size and a resolution
    // A blank document costs far more than an insertion: one takes a few dozen pictures.
    static std::unique_ptr<WordDocument> doc;
    static int pictures = 0;
    if (!doc || ++pictures % 64 == 0) {
        Status st;
        doc = WordDocument::CreateBlank(&st);
        if (!doc)
            std::abort();
    }
    const std::vector<std::uint8_t> bytes(data, data + size);
    const bool inserted = doc->InsertInlinePicture(bytes).ok;
    if (inserted != known)
        std::abort(); // a picture is inserted exactly when its header can be read
    return 0;
}
