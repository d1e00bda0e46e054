#pragma once

// The drawing services of one OpenGL graph window on top of plain OpenGL 1.1 (the fixed-function calls of
// Mesa's compatibility profile): an orthographic projection in window pixels (origin lower left, y up),
// clearing, a text font, and text drawn by QPainter into an image that is uploaded as a texture, so that
// it can be placed anywhere in the scene with alpha blending.
//
// The window is a QOpenGLWidget, which owns its context and swaps its buffers itself: Create runs from
// its initializeGL, OnSize from its resizeGL, and a paint (paintGL) is MakeCurrent, drawing,
// SwapAndRelease. Release runs with the context current (the widget's aboutToBeDestroyed). Every
// operation runs on the window's thread; the drawing operations only while the context is current.
//
// Images (DibSection) are top-down: their first row in memory is the top row of the picture, so a texture
// blit puts the first row along y2 and callers pass y2 as the upper edge.

#include "compat/wintypes.h"

#include <QFont>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <string>

class QOpenGLWidget;

namespace glgraph {

// A 32-bit image (premultiplied ARGB, 0 = transparent black) of a texture's size.
class DibSection {
public:
    int Create(int width, int height, int bitsPerPixel);
    void Destroy() { m_image = QImage(); }
    void Clear();
    // Keeps (and clears) an image of the same size, otherwise makes a new one.
    void Ensure(int width, int height, int bitsPerPixel);
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    bool IsEmpty() const { return m_image.isNull(); }
    QImage& Image() { return m_image; }
    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
};

class GlDrawLibrary {
public:
    GlDrawLibrary() = default;
    ~GlDrawLibrary() { Shutdown(); }
    GlDrawLibrary(const GlDrawLibrary&) = delete;
    GlDrawLibrary& operator=(const GlDrawLibrary&) = delete;

    // Binds the library to the window whose context is current; 0 for a null window or when already
    // bound (the binding stays as it was).
    int Create(QOpenGLWidget* window, double nearPlane, double farPlane);
    // Gives the texture name back (context current) and forgets the window.
    void Release();
    void Shutdown() { Release(); }
    void OnSize() { ResizeViewport(); }
    // The window's size into the projection and the viewport; depth test on.
    void ResizeViewport();
    // A font whose cell (ascent and descent) is height pixels.
    int CreateFont(int height, int weight, const char* face);
    int MakeCurrent();
    int SwapAndRelease();
    void Clear(COLORREF colour);
    // The size of text in the font; {0, 0} while unbound.
    QSize GetTextExtent(const std::string& text) const;
    double GetWidth() const { return m_width; }
    double GetHeight() const { return m_height; }
    bool IsBound() const { return m_window != nullptr; }
    const QFont& Font() const { return m_font; }

    // Text with its text box's lower-left corner at (x, y), outlined in near-black.
    void DrawTextAt(int x, int y, int z, COLORREF colour, const std::string& text);
    // Outlined text into an image, the box's top-left corner at point (image coordinates).
    void DrawTextToBitmap(DibSection& bitmap, int x, int y, COLORREF colour, const std::string& text) const;
    // A textured quad; the image's first row lies along y2. force makes every pixel that is not pure
    // black opaque (text outlined in 0x050505 on a transparent image stays visible, the rest stays clear).
    void DrawTexture(int x1, int y1, int x2, int y2, int z, QImage& image, bool force);

    // The smallest power of two that is at least n, from 32 up to 1024.
    static int NextTextureSide(int n);
    // Alpha 0xFF for every pixel whose colour bits are not all zero.
    static void ForceOpaque(std::uint32_t* pixels, std::size_t count);

private:
    QOpenGLWidget* m_window = nullptr;
    QFont m_font;
    double m_width = 0;
    double m_height = 0;
    double m_near = 0;
    double m_far = 0;
    unsigned m_texture = 0;
};

} // namespace glgraph
