/*
 * Draws text into a graph window by painting it with QPainter into an image and uploading that
 * image to one texture, whose content is replaced on each draw. DrawTextAt sizes the image,
 * DrawTextToBitmap paints the outline and the text, and DrawTexture fixes the alpha and puts the
 * quad into the scene. The window pointer marks the bound state: Create sets it, Release clears
 * it, and operations that need the window return early without it. Projection and viewport follow
 * the window's size in device pixels.
 */
#include "terminal/glgraph/GlDrawLibrary.h"

#include "terminal/Fonts.h"

#include <QFontMetrics>
#include <QOpenGLWidget>
#include <QPainter>

#include <GL/gl.h>

#include <algorithm>

namespace glgraph {

namespace {

// A COLORREF holds red in its lowest byte, then green, then blue: 0x0000FF is pure red.
QColor ToQColor(COLORREF c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

} // namespace

int DibSection::Create(int width, int height, int)
{
    if (width <= 0 || height <= 0)
        return 0;
    m_image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    m_image.fill(0);
    return 1;
}

void DibSection::Clear()
{
    if (!m_image.isNull())
        m_image.fill(0);
}

void DibSection::Ensure(int width, int height, int bitsPerPixel)
{
    if (!m_image.isNull() && m_image.width() == width && m_image.height() == height) {
        Clear();
        return;
    }
    // Destroying first means that a size Create refuses leaves an empty image, not the old one.
    Destroy();
    Create(width, height, bitsPerPixel);
}

int GlDrawLibrary::Create(QOpenGLWidget* window, double nearPlane, double farPlane)
{
    if (!window || m_window)
        return 0;
    // The window is stored before ResizeViewport, which does nothing while unbound.
    m_window = window;
    m_near = nearPlane;
    m_far = farPlane;
    ResizeViewport();
    GLuint name = 0;
    glGenTextures(1, &name);
    m_texture = name;
    return 1;
}

void GlDrawLibrary::Release()
{
    if (!m_window)
        return;
    if (m_texture) {
        const GLuint name = m_texture;
        glDeleteTextures(1, &name);
    }
    m_texture = 0;
    m_width = m_height = 0;
    // Clearing the window makes a second Release a no-op, so the destructor may follow an explicit
    // call.
    m_window = nullptr;
}

void GlDrawLibrary::ResizeViewport()
{
    if (!m_window)
        return;
    // Qt gives widget sizes in logical pixels, OpenGL wants device pixels: a width of 400 at a
    // ratio of 1.5 becomes 600.
    const double ratio = m_window->devicePixelRatioF();
    m_width = std::max(0.0, m_window->width() * ratio);
    m_height = std::max(0.0, m_window->height() * ratio);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, m_width, 0, m_height, m_near, m_far);
    glViewport(0, 0, static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height));
    glEnable(GL_DEPTH_TEST);
}

int GlDrawLibrary::CreateFont(int height, int weight, const char* face)
{
    if (height <= 0 || !face)
        return 0;
    // The height is the font's cell, as the terminal's fonts are given; weights of 100 to 900 as the
    // font records give them.
    m_font = terminal::TerminalFont(height, std::clamp(weight, 100, 900), QString::fromUtf8(face));
    return 1;
}

int GlDrawLibrary::MakeCurrent()
{
    if (!m_window)
        return 0;
    m_window->makeCurrent();
    // Projection and viewport are set again for each paint, so a changed pixel ratio takes effect
    // without a resize.
    ResizeViewport();
    return 1;
}

int GlDrawLibrary::SwapAndRelease()
{
    // The widget swaps when its paint returns; the context stays with it.
    return m_window ? 1 : 0;
}

void GlDrawLibrary::Clear(COLORREF colour)
{
    // Opaque: the widget's frame buffer has an alpha channel, and a clear alpha of 0 would let the parent
    // window show through wherever nothing is drawn.
    glClearColor(static_cast<float>(colour & 0xFF) / 255.0f,
                 static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                 static_cast<float>((colour >> 16) & 0xFF) / 255.0f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

QSize GlDrawLibrary::GetTextExtent(const std::string& text) const
{
    if (!m_window)
        return {0, 0};
    const QFontMetrics metrics(m_font);
    return {metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
}

int GlDrawLibrary::NextTextureSide(int n)
{
    // 33 gives 64 and 300 gives 512. Beyond 1024 the side stays 1024, so longer text is cut off at
    // the image's edge.
    int side = 32;
    while (side < 1024 && side < n)
        side *= 2;
    return side;
}

void GlDrawLibrary::ForceOpaque(std::uint32_t* pixels, std::size_t count)
{
    // A partly transparent edge pixel such as 0x40101010 becomes 0xFF101010, while a pixel with
    // zero colour bits keeps the alpha it had.
    for (std::size_t i = 0; i < count; ++i)
        if ((pixels[i] & 0x00FFFFFFu) != 0)
            pixels[i] |= 0xFF000000u;
}

void GlDrawLibrary::DrawTextToBitmap(DibSection& bitmap, int x, int y, COLORREF colour,
                                     const std::string& text) const
{
    if (bitmap.IsEmpty() || text.empty())
        return;
    QPainter painter(&bitmap.Image());
    painter.setFont(m_font);
    const QString s = QString::fromStdString(text);
    // drawText takes the baseline as y, so the ascent is added to make y the top of the text box.
    const int ascent = QFontMetrics(m_font).ascent();
    // The outline is near-black, not black, so that ForceOpaque keeps it visible.
    painter.setPen(QColor(5, 5, 5));
    // Four copies shifted diagonally by one pixel form the outline. They come first so that the
    // coloured text covers their middle.
    for (const auto& [dx, dy] : {std::pair{1, 1}, {-1, 1}, {1, -1}, {-1, -1}})
        painter.drawText(x + dx, y + dy + ascent, s);
    painter.setPen(ToQColor(colour));
    painter.drawText(x, y + ascent, s);
}

void GlDrawLibrary::DrawTextAt(int x, int y, int z, COLORREF colour, const std::string& text)
{
    if (text.empty() || !m_window)
        return;
    const QSize size = GetTextExtent(text);
    // The 10 extra columns leave room for the outline on the right.
    const int tw = NextTextureSide(size.width() + 10);
    const int th = NextTextureSide(size.height());
    DibSection bitmap;
    if (!bitmap.Create(tw, th, 32))
        return;
    DrawTextToBitmap(bitmap, 0, 0, colour, text);
    glColor4f(1, 1, 1, 1);
    // The text fills only the top rows of the image, so the quad reaches below y by the unused
    // rows. With a text height of 21, th = 32 and y = 100 it spans 89 to 121, and the text box
    // starts at 100.
    DrawTexture(x, y + size.height() - th, x + tw, y + size.height(), z, bitmap.Image(), true);
}

void GlDrawLibrary::DrawTexture(int x1, int y1, int x2, int y2, int z, QImage& image, bool force)
{
    if (image.isNull() || image.depth() != 32)
        return;
    // This changes the caller's image. Rows of 32-bit pixels have no padding, so width times
    // height covers the whole buffer.
    if (force)
        ForceOpaque(reinterpret_cast<std::uint32_t*>(image.bits()),
                    static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()));
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Saved after the switch to the modelview matrix: glPopAttrib restores that matrix mode too,
    // so the glPopMatrix after it pops the right stack.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_ALPHA_TEST);
    // Pixels with alpha 0 are discarded, so the empty part of the image writes no depth and hides
    // nothing drawn later behind it.
    glAlphaFunc(GL_GREATER, 0.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // ARGB32 in memory on a little-endian machine is B, G, R, A.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width(), image.height(), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 image.constBits());
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3i(x1, y2, z);
    glTexCoord2f(0, 1);
    glVertex3i(x1, y1, z);
    glTexCoord2f(1, 1);
    glVertex3i(x2, y1, z);
    glTexCoord2f(1, 0);
    glVertex3i(x2, y2, z);
    glEnd();
    glPopAttrib();
    glPopMatrix();
    // Leaves the projection matrix selected, as ResizeViewport does.
    glMatrixMode(GL_PROJECTION);
}

} // namespace glgraph
