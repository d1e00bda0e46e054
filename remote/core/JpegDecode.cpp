// JPEG rectangles through libjpeg-turbo. The library's own fatal-error handler ends the process; this one
// returns to the decoding call, so a corrupt image from a server ends only its rectangle.
#include "remote/core/JpegDecode.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace remote {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void ErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void NoMessage(j_common_ptr) {}

// A memory source whose end is noted instead of padded: the decoder stops at the last complete line.
struct Source {
    jpeg_source_mgr pub;
    const JOCTET* data;
    std::size_t length;
    bool exhausted;
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

// The first time the data runs out the block is offered again and the end noted; after that the library
// gets an end-of-image marker, so a header or scan that never completes still ends.
void OfferAgain(Source* s)
{
    if (s->exhausted) {
        s->pub.next_input_byte = kEndOfImage;
        s->pub.bytes_in_buffer = 2;
        return;
    }
    s->exhausted = true;
    s->pub.next_input_byte = s->data;
    s->pub.bytes_in_buffer = s->length;
}

boolean FillInput(j_decompress_ptr cinfo)
{
    OfferAgain(reinterpret_cast<Source*>(cinfo->src));
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count)
{
    auto* s = reinterpret_cast<Source*>(cinfo->src);
    if (count <= 0)
        return;
    if (std::size_t(count) <= s->pub.bytes_in_buffer) {
        s->pub.next_input_byte += count;
        s->pub.bytes_in_buffer -= std::size_t(count);
        return;
    }
    OfferAgain(s);
}

J_COLOR_SPACE SpaceOf(JpegLayout layout)
{
    switch (layout) {
    case JpegLayout::Rgbx:
        return JCS_EXT_RGBX;
    case JpegLayout::Bgrx:
        return JCS_EXT_BGRX;
    case JpegLayout::Xbgr:
        return JCS_EXT_XBGR;
    case JpegLayout::Xrgb:
        return JCS_EXT_XRGB;
    default:
        return JCS_RGB;
    }
}

// Everything that must survive the jump lives outside this function's frame.
struct Job {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    Source src;
    std::vector<JOCTET>* line;
    int width, height, components, done;
    J_COLOR_SPACE space;
    const std::function<void(int, const uint8_t*)>* sink;
};

int Run(Job& job)
{
    jpeg_decompress_struct& cinfo = job.cinfo;
    if (setjmp(job.err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return job.done;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.src = &job.src.pub;
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = job.space;
    jpeg_start_decompress(&cinfo);
    if (int(cinfo.output_width) != job.width || int(cinfo.output_height) != job.height ||
        cinfo.output_components != job.components) {
        jpeg_abort_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    JSAMPROW row = job.line->data();
    while (int(cinfo.output_scanline) < job.height && !job.src.exhausted) {
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
            break;
        if (job.src.exhausted)
            break; // a line made from the data offered again is not the image's
        (*job.sink)(job.done, row);
        ++job.done;
    }
    if (!job.src.exhausted && job.done == job.height)
        jpeg_finish_decompress(&cinfo);
    else
        jpeg_abort_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return job.done;
}

} // namespace

JpegLayout JpegLayoutFor(int redShift, int greenShift, int blueShift)
{
    if (redShift == 0 && greenShift == 8 && blueShift == 16)
        return JpegLayout::Rgbx;
    if (redShift == 16 && greenShift == 8 && blueShift == 0)
        return JpegLayout::Bgrx;
    if (redShift == 24 && greenShift == 16 && blueShift == 8)
        return JpegLayout::Xbgr;
    if (redShift == 8 && greenShift == 16 && blueShift == 24)
        return JpegLayout::Xrgb;
    return JpegLayout::Rgb;
}

int DecodeJpeg(const uint8_t* data, std::size_t length, int width, int height, JpegLayout layout,
               const std::function<void(int row, const uint8_t* line)>& line)
{
    if (length == 0 || width <= 0 || height <= 0)
        return 0;
    const int components = layout == JpegLayout::Rgb ? 3 : 4;
    // A line of any width: the buffer is sized by the rectangle, not by a fixed layout.
    std::vector<JOCTET> buffer(std::size_t(width) * std::size_t(components));
    Job job{};
    job.cinfo.err = jpeg_std_error(&job.err.pub);
    job.err.pub.error_exit = ErrorExit;
    job.err.pub.output_message = NoMessage;
    job.src.pub.init_source = InitSource;
    job.src.pub.fill_input_buffer = FillInput;
    job.src.pub.skip_input_data = SkipInput;
    job.src.pub.resync_to_restart = jpeg_resync_to_restart;
    job.src.pub.term_source = TermSource;
    job.src.pub.next_input_byte = data;
    job.src.pub.bytes_in_buffer = length;
    job.src.data = data;
    job.src.length = length;
    job.line = &buffer;
    job.width = width;
    job.height = height;
    job.components = components;
    job.space = SpaceOf(layout);
    job.sink = &line;
    return Run(job);
}

} // namespace remote
