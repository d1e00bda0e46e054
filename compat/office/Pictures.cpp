// Pictures of the document engine: the size from the file's own header, the bytes stored as a media part
// of the story's part, and an inline or anchored DrawingML picture that shows them.
#include "compat/office/DocumentImpl.h"

#include "compat/package/FolderPacker.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace compat::office {

namespace {

// Turns image bytes into a picture in the document. The insert methods put an empty run at the
// selection or in place of a bookmark; PictureRun then finds type and size with ReadImageInfo,
// stores the bytes in the working folder, links them to the part holding the run and builds the
// drawing. An inline picture gets its size from pixels and resolution, limited by the text column,
// while a floating one takes the size of its rectangle. PictureRun leaves the run in place when it
// fails, so its callers remove it.
constexpr double kEmuPerPoint = 12700.0;

// PNG and JPEG store numbers high byte first: 0x01 0x2C is 300. The caller checks that the bytes
// exist, here and in the three readers below.
std::uint32_t Be16(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 8) | p[1];
}
std::uint32_t Be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
// GIF and BMP store the low byte first, so 300 is 0x2C 0x01.
std::uint32_t Le16(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8);
}
// Signed, because a BMP height may be negative.
std::int32_t Le32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
                                     (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24));
}

// Needs the signature and a whole IHDR chunk: 8 + 4 + 4 + 13 + 4 = 33 bytes. Damage in later
// chunks costs only the resolution, not the picture.
bool ReadPng(const std::uint8_t* d, std::size_t n, ImageInfo& info)
{
    static const std::uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (n < 33 || std::memcmp(d, kSig, 8) != 0 || std::memcmp(d + 12, "IHDR", 4) != 0)
        return false;
    info = ImageInfo{"png", "image/png", Be32(d + 16), Be32(d + 20)};
    // pHYs in pixels per metre gives the resolution when it comes before the image data.
    std::size_t at = 8;
    // A chunk is a length, a type, the data and a checksum, so 12 bytes besides the data. The loop
    // condition keeps n - at - 12 from wrapping below zero.
    while (at + 12 <= n) {
        std::uint32_t len = Be32(d + at);
        if (len > n - at - 12)
            break;
        // The ninth data byte is the unit, and 1 means metres. With any other unit the numbers
        // give only an aspect ratio and the default resolution stays.
        if (std::memcmp(d + at + 4, "pHYs", 4) == 0 && len >= 9 && d[at + 16] == 1) {
            std::uint32_t x = Be32(d + at + 8);
            std::uint32_t y = Be32(d + at + 12);
            if (x > 0 && y > 0) {
                // An inch is 0.0254 metres: 3780 pixels per metre give 96.012 dpi.
                info.dpiX = x * 0.0254;
                info.dpiY = y * 0.0254;
            }
        }
        if (std::memcmp(d + at + 4, "IDAT", 4) == 0)
            break;
        at += 12 + len;
    }
    return info.width > 0 && info.height > 0;
}

// Walks the segments until a frame header gives the size. A resolution counts only if its JFIF
// segment comes before that header, since the function returns there.
bool ReadJpeg(const std::uint8_t* d, std::size_t n, ImageInfo& info)
{
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return false;
    info = ImageInfo{"jpeg", "image/jpeg"};
    std::size_t at = 2;
    while (at + 4 <= n) {
        if (d[at] != 0xFF)
            return false;
        std::uint8_t marker = d[at + 1];
        // A marker may be preceded by extra 0xFF bytes; step over them one at a time.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // These markers stand alone with no length after them, so reading one would take unrelated
        // bytes for a size.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        // The length includes its own two bytes but not the marker, hence the minimum of 2 and the
        // step of 2 + len to the next segment.
        std::uint32_t len = Be16(d + at + 2);
        if (len < 2 || at + 2 + len > n)
            return false;
        const std::uint8_t* seg = d + at + 4;
        if (marker == 0xE0 && len >= 16 && std::memcmp(seg, "JFIF", 5) == 0) {
            std::uint32_t units = seg[7];
            std::uint32_t x = Be16(seg + 8);
            std::uint32_t y = Be16(seg + 10);
            if (x > 0 && y > 0 && (units == 1 || units == 2)) {
                // Unit 1 is dots per inch, unit 2 dots per centimetre: 118 becomes 299.72 dpi.
                // Unit 0 gives only an aspect ratio and is passed over.
                info.dpiX = units == 1 ? x : x * 2.54;
                info.dpiY = units == 1 ? y : y * 2.54;
            }
        }
        // Frame headers lie in C0 to CF, but C4, C8 and CC in that range are not frames.
        bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            if (len < 7)
                return false;
            // One byte of sample precision comes first, then the height before the width.
            info.height = Be16(seg + 1);
            info.width = Be16(seg + 3);
            return info.width > 0 && info.height > 0;
        }
        // The image data or the end of the file came before any frame header, so the size is
        // unknown.
        if (marker == 0xD9 || marker == 0xDA)
            return false;
        at += 2 + len;
    }
    return false;
}

// The size of the info header selects the layout: 12 is the old one with 16-bit dimensions, 40 or
// more has 32-bit ones and a resolution in pixels per metre.
bool ReadBmp(const std::uint8_t* d, std::size_t n, ImageInfo& info)
{
    if (n < 26 || d[0] != 'B' || d[1] != 'M')
        return false;
    std::uint32_t header = static_cast<std::uint32_t>(Le32(d + 14));
    info = ImageInfo{"bmp", "image/bmp"};
    if (header == 12) {
        info.width = Le16(d + 18);
        info.height = Le16(d + 20);
    } else if (header >= 40 && n >= 54) {
        std::int32_t w = Le32(d + 18);
        std::int32_t h = Le32(d + 22);
        // INT32_MIN is refused because its negation below would overflow.
        if (w <= 0 || h == 0 || h == INT32_MIN)
            return false;
        info.width = static_cast<std::uint32_t>(w);
        // A negative height only means that rows are stored from the top down: -480 is a picture
        // 480 pixels high.
        info.height = static_cast<std::uint32_t>(h < 0 ? -h : h);
        std::int32_t xppm = Le32(d + 38);
        std::int32_t yppm = Le32(d + 42);
        if (xppm > 0 && yppm > 0) {
            info.dpiX = xppm * 0.0254;
            info.dpiY = yppm * 0.0254;
        }
    } else {
        return false;
    }
    return info.width > 0 && info.height > 0;
}

// Takes the size of the logical screen from the header. No resolution is read, so the default
// holds.
bool ReadGif(const std::uint8_t* d, std::size_t n, ImageInfo& info)
{
    if (n < 10 || (std::memcmp(d, "GIF87a", 6) != 0 && std::memcmp(d, "GIF89a", 6) != 0))
        return false;
    info = ImageInfo{"gif", "image/gif", Le16(d + 6), Le16(d + 8)};
    return info.width > 0 && info.height > 0;
}

void Attr(pugi::xml_node n, const char* name, const std::string& value)
{
    n.append_attribute(name).set_value(value.c_str());
}

// Builds the picture element shared by inline and anchored drawings. `relId` must belong to the
// part that holds the drawing, and cx and cy are the same EMU values as in the holder's extent.
void AppendGraphic(pugi::xml_node holder, const std::string& relId, const std::string& name, long long cx,
                   long long cy)
{
    pugi::xml_node graphic = holder.append_child("a:graphic");
    Attr(graphic, "xmlns:a", kNsA);
    pugi::xml_node data = graphic.append_child("a:graphicData");
    Attr(data, "uri", kNsPic);
    pugi::xml_node pic = data.append_child("pic:pic");
    Attr(pic, "xmlns:pic", kNsPic);
    pugi::xml_node nv = pic.append_child("pic:nvPicPr");
    pugi::xml_node cNvPr = nv.append_child("pic:cNvPr");
    Attr(cNvPr, "id", "0");
    Attr(cNvPr, "name", name);
    nv.append_child("pic:cNvPicPr");
    pugi::xml_node fill = pic.append_child("pic:blipFill");
    Attr(fill.append_child("a:blip"), "r:embed", relId);
    fill.append_child("a:stretch").append_child("a:fillRect");
    pugi::xml_node spPr = pic.append_child("pic:spPr");
    pugi::xml_node xfrm = spPr.append_child("a:xfrm");
    pugi::xml_node off = xfrm.append_child("a:off");
    Attr(off, "x", "0");
    Attr(off, "y", "0");
    pugi::xml_node ext = xfrm.append_child("a:ext");
    Attr(ext, "cx", std::to_string(cx));
    Attr(ext, "cy", std::to_string(cy));
    Attr(spPr.append_child("a:prstGeom"), "prst", "rect");
    spPr.child("a:prstGeom").append_child("a:avLst");
}

// A twip is a twentieth of a point: 12700 / 20 = 635.
constexpr long long kEmuPerTwip = 635;

// The width, in twips, that an inline picture at `run` may take: the text column of the section holding it,
// the page less its margins. A section ends at the next paragraph that carries its properties; the last one
// at the body's own (`lastSection`), which also holds for headers and footers. 0 when the document says
// nothing of its page.
long long ColumnWidthTwips(pugi::xml_node run, pugi::xml_node lastSection)
{
    // Climbs to the direct child of the body that holds the run, such as the outer table of a
    // nested cell. In a header or footer there is no body above, so the climb ends at the root and
    // the search below is skipped.
    pugi::xml_node block = run;
    while (block.parent() && std::strcmp(block.parent().name(), "w:body") != 0)
        block = block.parent();
    pugi::xml_node sect;
    // Starts with the block itself, since a paragraph carrying section properties still belongs to
    // the section it ends.
    for (pugi::xml_node n = block.parent() ? block : pugi::xml_node(); n && !sect; n = n.next_sibling())
        sect = !std::strcmp(n.name(), "w:sectPr") ? n : n.child("w:pPr").child("w:sectPr");
    if (!sect)
        sect = lastSection;
    const long long page = sect.child("w:pgSz").attribute("w:w").as_llong(0);
    const long long left = sect.child("w:pgMar").attribute("w:left").as_llong(0);
    const long long right = sect.child("w:pgMar").attribute("w:right").as_llong(0);
    // A page of 11906 with margins of 1440 on both sides leaves 9026. Margins wider than the page
    // give 0, which the caller takes as no limit.
    return std::max(0LL, page - left - right);
}

} // namespace

// Tries each format in turn. On false `info` may already be partly filled, for instance by a JPEG
// without a frame header, so it must not be used.
bool ReadImageInfo(const std::uint8_t* data, std::size_t size, ImageInfo& info)
{
    if (!data)
        return false;
    return ReadPng(data, size, info) || ReadJpeg(data, size, info) || ReadBmp(data, size, info) ||
           ReadGif(data, size, info);
}

// `part` has to be the part that contains `run`, because the relationship id is looked up there. A
// null `floating` makes an inline picture, otherwise it is the rectangle on the page in points.
Status WordDocument::Impl::PictureRun(const std::vector<std::uint8_t>& bytes, Part& part, pugi::xml_node run,
                                      const PageRect* floating)
{
    ImageInfo info;
    if (!ReadImageInfo(bytes.data(), bytes.size(), info))
        return Status::Fail(
            "The picture is of a kind the document cannot show (JPEG, PNG, BMP and GIF can be).");
    std::string media = UniquePartName("word/media/image", info.extension);
    std::string path = folder + "/pkg/" + media;
    package::CreateFolderChain(folder + "/pkg/word/media");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closed before the test, because buffered bytes may fail to reach the disk only at this
        // point.
        out.close();
        if (!out)
            return Status::Fail("The picture cannot be stored in the document.");
    }
    AddDefault(info.extension, info.contentType);
    std::string target = media.substr(5);
    if (part.name.rfind("word/", 0) != 0)
        target = "/" + media;
    std::string relId = AddRel(part, kRelImage, target);
    const std::string name = media.substr(media.rfind('/') + 1);
    const int id = nextDrawingId++;
    pugi::xml_node drawing = run.append_child("w:drawing");
    long long cx = 0;
    long long cy = 0;
    pugi::xml_node holder;
    if (!floating) {
        // There are 914400 EMU to an inch: 300 pixels at 96 dpi give 2857500. Adding 0.5 rounds to
        // the nearest.
        cx = static_cast<long long>(info.width * 914400.0 / info.dpiX + 0.5);
        cy = static_cast<long long>(info.height * 914400.0 / info.dpiY + 0.5);
        // A picture wider than its text column is shown whole: scaled down to the column's width with its
        // aspect kept, as a word processor places a large inserted picture.
        const long long limit =
            ColumnWidthTwips(run, main->xml.document_element().child("w:body").child("w:sectPr")) *
            kEmuPerTwip;
        if (limit > 0 && cx > limit) {
            // The height has to be computed first, as it divides by the old width. A picture of
            // 11430000 by 5715000 in a column of 5731510 becomes 5731510 by 2865755.
            cy = static_cast<long long>(static_cast<double>(cy) * static_cast<double>(limit) / cx + 0.5);
            cx = limit;
        }
        holder = drawing.append_child("wp:inline");
        for (const char* a : {"distT", "distB", "distL", "distR"})
            Attr(holder, a, "0");
    } else {
        // Widened before subtracting so that edges far apart cannot overflow an int.
        cx =
            static_cast<long long>((static_cast<long long>(floating->right) - floating->left) * kEmuPerPoint);
        cy =
            static_cast<long long>((static_cast<long long>(floating->bottom) - floating->top) * kEmuPerPoint);
        holder = drawing.append_child("wp:anchor");
        for (auto [a, v] : {std::pair{"distT", "0"}, std::pair{"distB", "0"}, std::pair{"distL", "114300"},
                            std::pair{"distR", "114300"}, std::pair{"simplePos", "0"}})
            Attr(holder, a, v);
        // Grows with the drawing id, so a picture added later lies above earlier ones.
        Attr(holder, "relativeHeight", std::to_string(251658240 + id));
        for (auto [a, v] : {std::pair{"behindDoc", "0"}, std::pair{"locked", "0"},
                            std::pair{"layoutInCell", "1"}, std::pair{"allowOverlap", "1"}})
            Attr(holder, a, v);
        // The schema wants this element even though the attribute of the same name turns it off;
        // the two offsets below set the real position.
        pugi::xml_node simple = holder.append_child("wp:simplePos");
        Attr(simple, "x", "0");
        Attr(simple, "y", "0");
        pugi::xml_node h = holder.append_child("wp:positionH");
        Attr(h, "relativeFrom", "page");
        h.append_child("wp:posOffset")
            .text()
            .set(std::to_string(static_cast<long long>(floating->left * kEmuPerPoint)).c_str());
        pugi::xml_node v = holder.append_child("wp:positionV");
        Attr(v, "relativeFrom", "page");
        v.append_child("wp:posOffset")
            .text()
            .set(std::to_string(static_cast<long long>(floating->top * kEmuPerPoint)).c_str());
    }
    pugi::xml_node extent = holder.append_child("wp:extent");
    Attr(extent, "cx", std::to_string(cx));
    Attr(extent, "cy", std::to_string(cy));
    pugi::xml_node effect = holder.append_child("wp:effectExtent");
    for (const char* a : {"l", "t", "r", "b"})
        Attr(effect, a, "0");
    // The wrap element has its fixed place between effectExtent and docPr, and it exists only for
    // anchored drawings.
    if (floating)
        holder.append_child("wp:wrapNone");
    pugi::xml_node docPr = holder.append_child("wp:docPr");
    Attr(docPr, "id", std::to_string(id));
    Attr(docPr, "name", "Picture " + std::to_string(id));
    Attr(holder.append_child("wp:cNvGraphicFramePr").append_child("a:graphicFrameLocks"), "noChangeAspect",
         "1");
    // The a prefix is declared on this element itself, since the declaration in AppendGraphic
    // covers only its own branch.
    holder.child("wp:cNvGraphicFramePr")
        .child("a:graphicFrameLocks")
        .append_attribute("xmlns:a")
        .set_value(kNsA);
    AppendGraphic(holder, relId, name, cx, cy);
    part.dirty = true;
    return {};
}

// An unknown relationship and a file that cannot be opened both give an empty vector. The casts
// are there because RelTarget is not a const method.
std::vector<std::uint8_t> WordDocument::Impl::ReadMedia(const Part& part, const std::string& relId) const
{
    std::string name = const_cast<Impl*>(this)->RelTarget(const_cast<Part&>(part), relId);
    if (name.empty())
        return {};
    std::ifstream in(folder + "/pkg/" + name, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes;
}

Status WordDocument::InsertInlinePicture(const std::vector<std::uint8_t>& bytes, const std::string& bookmark)
{
    Impl& d = *m_impl;
    ImageInfo info;
    // Checked here as well as in PictureRun, so that a bad picture is refused before the
    // bookmark's text is deleted.
    if (!ReadImageInfo(bytes.data(), bytes.size(), info))
        return Status::Fail(
            "The picture is of a kind the document cannot show (JPEG, PNG, BMP and GIF can be).");
    if (!bookmark.empty()) {
        // In place of the bookmark's text; the selection stays where it was.
        SelectionState kept = d.sel;
        if (d.sel.view != StoryView::Main)
            SeekView(StoryView::Main);
        // Two selections are kept: `kept` is what the user had, perhaps in a header, and
        // `mainKept` is the one in the main text after the switch.
        SelectionState mainKept = d.sel;
        if (Status st = GoToBookmark(bookmark); !st) {
            d.sel = kept;
            return st;
        }
        d.returnPoint = &mainKept.point; // the bookmark's text may hold the point to come back to
        // Typing nothing over the selected bookmark removes its text. The return point refers to a
        // local variable, so it is cleared right afterwards.
        TypeText({});
        d.returnPoint = nullptr;
        pugi::xml_node run = d.InsertAtPoint("w:r");
        Status st = d.PictureRun(bytes, *d.main, run, nullptr);
        if (!st)
            run.parent().remove_child(run);
        d.sel = mainKept;
        // When a header or footer was showing, the main selection goes back to its saved slot and
        // the header's becomes current again.
        if (kept.view != StoryView::Main) {
            d.savedMain = mainKept;
            d.sel = kept;
        }
        return st;
    }
    d.Collapse();
    pugi::xml_node run = d.InsertAtPoint("w:r");
    // The selection may be in a header or footer, so the picture is linked from that part and not
    // from the main one.
    Status st = d.PictureRun(bytes, *d.sel.part, run, nullptr);
    if (!st)
        run.parent().remove_child(run);
    return st;
}

// An empty or reversed rectangle is refused before the selection is touched. The run is inserted
// before the bytes are examined, so a failure has to take it out again.
Status WordDocument::InsertFloatingPicture(const std::vector<std::uint8_t>& bytes, const PageRect& rect)
{
    Impl& d = *m_impl;
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return Status::Fail("The value is out of range.");
    d.Collapse();
    pugi::xml_node run = d.InsertAtPoint("w:r");
    Status st = d.PictureRun(bytes, *d.sel.part, run, &rect);
    if (!st)
        run.parent().remove_child(run);
    return st;
}

} // namespace compat::office
