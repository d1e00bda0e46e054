/*
 * Draws the flicker test's curves for one measured unit at a time and turns them into pictures for
 * the report. The views receive unit flags and a data store or frame list through numbered codes,
 * fill the unit selector, and copy the chosen unit's values into a chart. The CPF curve goes
 * through an OpenGL widget whose series keeps borrowed points and rebuilds its vertices and grid
 * while drawing; the other curves go to the toolkit chart. An export switches to the report's
 * unit, redraws, saves a temporary picture file and hands its path to the report.
 */
#include "views/iec61000_3_3/CurveViews.h"

#include "compat/ui/bizchart/CXTPChartControl.h"
#include "report/word_report/IReport.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QFontMetrics>
#include <QOpenGLContext>
#include <QPainter>
#include <QResizeEvent>
#include <QString>
#include <QSurfaceFormat>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

namespace glimmer33 {

namespace {

// The clock starts at the first call, so the values are small at first and wrap after 2^32 ms.
// Users must compare times by unsigned subtraction: from 4294967200 to 104 is 200 ms.
uint32_t SteadyMilliseconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<uint32_t>(clock.elapsed());
}

// An empty folder gives the bare name; "out" and "out/" both give "out/temp.bmp".
std::string PicturePath(const std::string& folder, const char* name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Six decimals, so 3.5 becomes "3.500000". The trend's start value for the smallest shows as
// "999999999.000000" until a smaller value has been found.
QString Extreme(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", v);
    return QString::fromLatin1(text);
}

// A text with its baseline starting at (x, y) in the chart's pixels: drawn by QPainter into an image in
// the drawing library's font and placed as its texture. Plain (the library's own DrawTextAt outlines its
// texts for the terminal's dark screens, which at the chart's 10 pixels on white blurs them).
void DrawLabel(glgraph::GlDrawLibrary& gl, int x, int y, const std::string& text)
{
    if (text.empty() || !gl.IsBound())
        return;
    const QFontMetrics metrics(gl.Font());
    const QString s = QString::fromStdString(text);
    const int w = metrics.horizontalAdvance(s), h = metrics.height();
    glgraph::DibSection bitmap;
    if (!bitmap.Create(glgraph::GlDrawLibrary::NextTextureSide(w + 2),
                       glgraph::GlDrawLibrary::NextTextureSide(h), 32))
        return;
    {
        // The inner block ends the painter before the image is read for the texture.
        QPainter painter(&bitmap.Image());
        painter.setFont(gl.Font());
        painter.setPen(QColor(51, 51, 51));
        painter.drawText(0, metrics.ascent(), s);
    }
    // The text fills the top h rows of a bitmap that may be taller, so the bitmap's top edge goes
    // to the text box's top and the spare rows hang below. With y 100, ascent 9, descent 3 and a
    // 16-row bitmap, the box is 97 to 109, the texture spans 93 to 109, and the baseline lies 9
    // below the top, at 100.
    const int th = bitmap.Height(), tw = bitmap.Width();
    const int boxBottom = y - metrics.descent();
    gl.DrawTexture(x, boxBottom + h - th, x + tw, boxBottom + h, 0, bitmap.Image(), false);
    glMatrixMode(GL_MODELVIEW);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// The CPF series.

CCPFPointCollection::CCPFPointCollection() : m_vertices(kCpfPoints) {}

CCPFPointCollection::~CCPFPointCollection()
{
    // The list goes with the chart's context; a series outliving it leaves nothing to delete here.
    m_gridList = 0;
}

// Keeps the pointer, not a copy: the pairs must stay in place until the next SetData or Reset,
// because a resize makes Draw read them again. The count is clamped, so 2000 becomes 1024 and -5
// becomes 0.
void CCPFPointCollection::SetData(const CpfPoint* points, int count, int, int)
{
    if (!points)
        return;
    m_points = points;
    m_count = std::clamp(count, 0, static_cast<int>(kCpfPoints));
    Transform();
}

// Reads all kCpfPoints pairs whatever m_count says, so a shorter buffer must be padded by the
// caller first.
void CCPFPointCollection::Transform()
{
    if (!m_points)
        return;
    const std::vector<CpfPoint> source(m_points, m_points + kCpfPoints);
    m_vertices = CpfTransform(source, rect);
}

// The display list can be deleted only while a context is current; otherwise its number is just
// forgotten. The old vertices stay, but with the count at 0 Draw leaves the curve out until
// SetData brings points again.
void CCPFPointCollection::Reset()
{
    m_points = nullptr;
    m_count = 0;
    if (m_gridList && QOpenGLContext::currentContext())
        glDeleteLists(m_gridList, 1);
    m_gridList = 0;
    IOrvixGraphPointCollection::Reset();
}

void CCPFPointCollection::OnResize(int, int)
{
    if (context)
        context->CreateFont(kCpfLabelHeight, 400, "Arial");
    // The grid is built again with the next frame, when the chart's context is current.
    m_gridStale = true;
    // The vertices are in the old rectangle's pixels; Draw transforms the points again before it
    // uses them.
    m_stale = true;
}

// The list holds the rectangle's coordinates as they are now, so it must be rebuilt after a size
// change. Without a current context it returns with m_gridStale untouched, and the next Draw tries
// again.
void CCPFPointCollection::BuildGrid()
{
    if (!QOpenGLContext::currentContext())
        return;
    if (m_gridList)
        glDeleteLists(m_gridList, 1);
    m_gridList = glGenLists(1);
    glNewList(m_gridList, GL_COMPILE);
    glColor3f(0.2f, 0.2f, 0.2f);
    glLineWidth(1);
    // The left and bottom edges are the dark axes; the right and top edges follow in a paler
    // colour.
    glBegin(GL_LINES);
    glVertex2f(rect.left, rect.bottom);
    glVertex2f(rect.right, rect.bottom);
    glVertex2f(rect.left, rect.bottom);
    glVertex2f(rect.left, rect.top);
    glEnd();
    glColor3f(0.9f, 0.79f, 0.75f);
    glBegin(GL_LINES);
    glVertex2f(rect.right, rect.bottom);
    glVertex2f(rect.right, rect.top);
    glVertex2f(rect.left, rect.top);
    glVertex2f(rect.right, rect.top);
    glEnd();
    glColor3f(0.89f, 0.89f, 0.89f);
    // The factor 2 stretches the 16-bit pattern over 32 pixels.
    glLineStipple(2, 0x71C7);
    glEnable(GL_LINE_STIPPLE);
    glBegin(GL_LINES);
    for (float x : CpfDecadeLines(rect)) {
        glVertex2f(x, rect.bottom);
        glVertex2f(x, rect.top);
    }
    for (float y : CpfPercentLines(rect)) {
        glVertex2f(rect.left, y);
        glVertex2f(rect.right, y);
    }
    glEnd();
    // Stippling is switched off inside the list as well, so calling the list does not leave it on
    // for what is drawn next.
    glDisable(GL_LINE_STIPPLE);
    glEndList();
    m_gridStale = false;
}

void CCPFPointCollection::DrawLabels()
{
    if (!context)
        return;
    for (const PlotLabel& label : CpfLabels(rect))
        DrawLabel(*context, label.x, label.y, label.text);
}

// The stale marks set by OnResize are settled here, because this is where the context is known to
// be current. The grid comes before the curve so that the curve lies on top of it.
void CCPFPointCollection::Draw()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (context) {
        const PlotLabel title = CpfTitle(rect);
        DrawLabel(*context, title.x, title.y, title.text);
    }
    glMatrixMode(GL_MODELVIEW);
    if (m_stale) {
        Transform();
        m_stale = false;
    }
    if (!m_gridList || m_gridStale) {
        BuildGrid();
        if (context)
            context->CreateFont(kCpfLabelHeight, 400, "Arial");
    }
    if (m_gridList)
        glCallList(m_gridList);
    DrawLabels();
    glMatrixMode(GL_MODELVIEW);
    glLineStipple(1, 0xFFFF);
    glDisable(GL_LINE_STIPPLE);
    glLineWidth(2);
    if (m_count > 0 && !m_vertices.empty()) {
        glColor3ub(colour[0], colour[1], colour[2]);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, m_vertices.data());
        // The strip ends at m_count; the vertices after it come from padding and would draw a
        // false tail. The smaller of the two sizes keeps the read inside the vector.
        glDrawArrays(GL_LINE_STRIP, 0, std::min<int>(m_count, static_cast<int>(m_vertices.size())));
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    glLineWidth(1);
}

// ---------------------------------------------------------------------------------------------------
// The GL chart.

COrvixChartControl::COrvixChartControl(QWidget* parent) : QOpenGLWidget(parent), m_clock(SteadyMilliseconds)
{
    setObjectName(QStringLiteral("OrvixChartControl"));
    // Fixed-function drawing (display lists, stipple, client arrays) needs the compatibility profile.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setDepthBufferSize(24);
    setFormat(format);
    // A paint that comes within the throttle keeps the last picture, so the frame buffer must keep it.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    m_gl.CreateFont(kCpfLabelHeight, 400, "Arial");
}

COrvixChartControl::~COrvixChartControl()
{
    if (context()) {
        // The context goes with the widget's base, after these members: nothing may reach them then.
        disconnect(context(), nullptr, this, nullptr);
        // Series delete their display lists only under a current context, so it is made current
        // before they are reset. The series are called here, so each must still exist when the
        // chart is destroyed.
        makeCurrent();
        for (IOrvixGraphPointCollection* s : m_series)
            s->Reset();
        m_gl.Release();
        doneCurrent();
    }
    m_series.clear();
}

// The chart stores the bare pointer and does not take ownership. A series added before the first
// resize gets the default rectangle and receives the real one from resizeEvent.
IOrvixGraphPointCollection* COrvixChartControl::AddSeries(IOrvixGraphPointCollection* series)
{
    if (!series)
        return series;
    series->context = &m_gl;
    m_series.push_back(series);
    series->rect = m_plot;
    return series;
}

void COrvixChartControl::initializeGL()
{
    m_gl.Create(this, -1.0, 1.0);
    // A widget can lose its context and get another, for example when it moves to a different
    // top-level window, so the GL resources are released while the old one can still be made
    // current.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        for (IOrvixGraphPointCollection* s : m_series)
            s->Reset();
        // Reset cleared the drawing library's pointer; it is given back so that the series can
        // draw again under the next context. Their points are gone until the next SetData.
        for (IOrvixGraphPointCollection* s : m_series)
            s->context = &m_gl;
        m_gl.Release();
        doneCurrent();
    });
}

void COrvixChartControl::resizeGL(int w, int h)
{
    m_gl.OnSize();
    // The size the frame buffer really has, which can lag behind the widget's own; CaptureImage
    // reads no further than this.
    m_bufferSize = QSize(w, h);
}

void COrvixChartControl::resizeEvent(QResizeEvent* event)
{
    QOpenGLWidget::resizeEvent(event);
    const int cx = event->size().width(), cy = event->size().height();
    // Room is left around the plot for texts: a chart of 544 by 404 gets x from 20 to 542 and y
    // from 2 to 384.
    m_plot = {20.0f, static_cast<float>(cx - 2), 2.0f, static_cast<float>(cy - 20)};
    for (IOrvixGraphPointCollection* s : m_series) {
        s->rect = m_plot;
        s->OnResize(cx, cy);
    }
    // A new size gets a new frame buffer, whose picture must be drawn whatever the throttle says.
    m_sizeChanged = true;
}

// Needs the context current; paintGL has it from Qt, while Render and CaptureImage make it current
// themselves. Series are drawn in the order they were added, later ones on top. The render count
// therefore includes captures.
void COrvixChartControl::DrawScene()
{
    m_gl.ResizeViewport();
    m_gl.Clear(0xFFFFFF);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (IOrvixGraphPointCollection* s : m_series)
        s->Draw();
    ++m_renders;
}

void COrvixChartControl::paintGL()
{
    ++m_paints;
    const uint32_t now = m_clock ? m_clock() : 0;
    // At most one render per 300 ms; a paint sooner shows the picture the buffer holds.
    if (!m_renderedOnce || m_sizeChanged || static_cast<uint32_t>(now - m_lastRender) > 300) {
        DrawScene();
        m_lastRender = now;
        m_renderedOnce = true;
        m_sizeChanged = false;
    }
}

void COrvixChartControl::Render()
{
    // Before the first show there may be no context. Nothing is lost then: m_renderedOnce is still
    // false, so the first paint draws the current data.
    if (!context())
        return;
    makeCurrent();
    DrawScene();
    doneCurrent();
    m_sizeChanged = false;
    // The frame buffer holds the new picture; the paint that shows it falls inside the throttle.
    m_renderedOnce = true;
    m_lastRender = m_clock ? m_clock() : 0;
    update();
}

const uint8_t* COrvixChartControl::CaptureImage(int& width, int& height)
{
    // Set first, so that each early return leaves both sizes at 0 beside the null pointer.
    width = height = 0;
    if (!context() || !isValid())
        return nullptr;
    const int windowWidth = this->width(), h = this->height();
    // Four pixels of three bytes make 12 bytes, so rows of a multiple of four pixels meet a
    // bitmap's 4-byte row alignment without padding. A window 549 wide gives rows of 552, the last
    // three columns white.
    const int w = CaptureRowWidth(windowWidth);
    if (windowWidth <= 0 || h <= 0)
        return nullptr;
    // The columns the window does not have are white.
    m_capture.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0xFF);
    makeCurrent();
    DrawScene();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Rows in the buffer are w pixels long even when fewer are read; without this each row would
    // start where the last one stopped and the picture would be slanted.
    glPixelStorei(GL_PACK_ROW_LENGTH, w);
    // A hidden chart that was given a new size keeps its frame buffer of the old size until it shows: only
    // what the buffer holds is read, the rest stays white.
    const int readWidth = std::min(windowWidth, m_bufferSize.width());
    const int readHeight = std::min(h, m_bufferSize.height());
    if (readWidth > 0 && readHeight > 0)
        glReadPixels(0, 0, readWidth, readHeight, GL_RGB, GL_UNSIGNED_BYTE, m_capture.data());
    // Back to the default, or later reads in this context would use this capture's row length.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    doneCurrent();
    // Red and blue change places: a 24-bit bitmap's pixels are blue, green, red.
    for (size_t i = 0; i + 2 < m_capture.size(); i += 3)
        std::swap(m_capture[i], m_capture[i + 2]);
    width = w;
    height = h;
    update();
    return m_capture.data();
}

// ---------------------------------------------------------------------------------------------------
// The unit selector.

CurveViewBase::CurveViewBase(int id, QWidget* parent, const char* dialogId, int comboId, int labelId)
    : CResultView(id, parent)
{
    setObjectName(QString::fromLatin1(dialogId));
    setAutoFillBackground(true);
    m_unitLabel = new QLabel(QStringLiteral("单元："), this);
    m_unitLabel->setObjectName(QString::number(labelId));
    m_unitLabel->adjustSize();
    m_units = new QComboBox(this);
    m_units->setObjectName(QString::number(comboId));
    // The list is still empty when adjustSize runs, so the minimum length reserves the room for
    // entries such as "单元7".
    m_units->setMinimumContentsLength(4);
    m_units->adjustSize();
    // Qt sends activated only for the user's choice, not for setCurrentIndex. Code that moves the
    // selector must therefore update m_unit and the curve itself.
    connect(m_units, &QComboBox::activated, this, [this](int k) {
        m_unit = UnitOfEntry(k);
        OnUnitChosen();
    });
}

// With flags 0, 1, 0, 2 and zeros after, anyNonZero lists units 2 and 4, and the strict test lists
// unit 2 alone; m_unit becomes 1 in both cases. With no unit measured the selector is empty and
// m_unit is 0. The flags and the test are kept because UnitOfEntry must repeat the same choice.
void CurveViewBase::TakeUnits(const std::array<uint8_t, kMaxUnits>& flags, bool anyNonZero)
{
    m_flags = flags;
    m_anyNonZero = anyNonZero;
    m_units->clear();
    m_unit = 0;
    bool first = true;
    for (int u = 0; u < kMaxUnits; ++u) {
        const bool measured = anyNonZero ? flags[u] != 0 : flags[u] == 1;
        if (!measured)
            continue;
        m_units->addItem(QStringLiteral("单元%1").arg(u + 1));
        if (first)
            m_unit = u;
        first = false;
    }
    if (m_units->count() > 0)
        m_units->setCurrentIndex(0);
}

// Counts measured units until the k-th: with units 2 and 4 measured, entry 1 passes index 1 and
// returns 3. An entry beyond the list keeps the current unit.
int CurveViewBase::UnitOfEntry(int k) const
{
    int seen = 0;
    for (int u = 0; u < kMaxUnits; ++u) {
        const bool measured = m_anyNonZero ? m_flags[u] != 0 : m_flags[u] == 1;
        if (measured && seen++ == k)
            return u;
    }
    return m_unit;
}

// Only moves the view; the caller puts it back with the returned rectangle.
QRect CurveViewBase::PlaceForExport(int x, int y, int w, int h)
{
    const QRect kept = geometry();
    setGeometry(x, y, w, h);
    return kept;
}

// ---------------------------------------------------------------------------------------------------
// 309.

CCPFView::CCPFView(QWidget* parent) : CurveViewBase(309, parent, "9011", 9566, 9571)
{
    auto* title = new QLabel(QStringLiteral("CPF视图"), this);
    title->setObjectName(QStringLiteral("9570"));
    title->hide();
    m_chart = new COrvixChartControl(this);
    m_series = std::make_unique<CCPFPointCollection>();
    m_chart->AddSeries(m_series.get());
    m_series->colour = {0, 250, 150, 0};
}

CCPFView::~CCPFView()
{
    // The chart goes before its series.
    delete m_chart;
}

void CCPFView::TakePoints()
{
    if (!m_store)
        return;
    // The unit's points as the instrument counted them; the series reads 1024 pairs whatever the count.
    m_points = m_store->Cpf(m_unit);
    const int count = static_cast<int>(std::min(m_points.size(), kCpfPoints));
    // Pads a short curve to the length the series reads: 600 points give a count of 600 and 424
    // filler pairs that are transformed but not drawn. Assigning m_points may move its storage, so
    // SetData must follow to renew the series' pointer.
    m_points.resize(kCpfPoints);
    m_series->SetData(m_points.data(), count, 2, GL_FLOAT);
}

// Code 102 carries the unit flags and code 103 the data store; data is cast by the code alone, so
// sender and view must agree on the type. View number 300 is accepted beside the view's own.
void CCPFView::UpdateData(int viewId, int code, const void* data)
{
    if (viewId != 309 && viewId != 300)
        return;
    if (code == 102 && data) {
        const auto& flags = *static_cast<const std::array<uint8_t, kMaxUnits>*>(data);
        int first = 0;
        // Counting down leaves the lowest measured unit in first, or 0 if there is none.
        for (int u = kMaxUnits - 1; u >= 0; --u)
            if (flags[u] != 0)
                first = u;
        if (flags != m_flags || m_units->count() == 0)
            TakeUnits(flags, true);
        // New flags put the view back on the first measured unit even when the list itself has not
        // changed.
        m_unit = first;
        if (m_units->count() > 0)
            m_units->setCurrentIndex(0);
    } else if (code == 103 && data) {
        // The store is borrowed and read again at each unit choice and export, so it must live as
        // long as the view uses it.
        m_store = static_cast<const FlickerDataStore*>(data);
        TakePoints();
        m_chart->Render();
    }
}

void CCPFView::OnUnitChosen()
{
    TakePoints();
    m_chart->Render();
}

void CCPFView::resizeEvent(QResizeEvent* event)
{
    CResultView::resizeEvent(event);
    const int cx = event->size().width(), cy = event->size().height();
    const int h = m_units->height();
    m_unitLabel->move(3, 3);
    m_units->move(3 + m_unitLabel->width(), 3);
    // In a view of 550 by 440 with a selector 24 high, the chart starts at y 33 and is 544 by 404,
    // leaving 3 pixels below. The lower bound of 0 covers views smaller than the margins.
    m_chart->setGeometry(3, h + 9, std::max(0, cx - 6), std::max(0, cy - h - 12));
}

void CCPFView::showEvent(QShowEvent* event)
{
    CResultView::showEvent(event);
    m_chart->Render();
}

int CCPFView::ExportTo(report::IReport* report, int unit, const std::string& folder)
{
    // The report's unit, not whichever the user looks at: each unit's report shows its own curve.
    const int kept = m_unit;
    // An impossible unit number, or a unit without CPF points, leaves the selected unit in the
    // picture.
    if (unit >= 0 && unit < kMaxUnits && m_store && !m_store->Cpf(unit).empty())
        m_unit = unit;
    TakePoints();
    const QRect place = PlaceForExport(0, 0, 550, 440);
    int width = 0, height = 0;
    const uint8_t* pixels = m_chart->CaptureImage(width, height);
    const std::string path = PicturePath(folder, "temp.bmp");
    // The pixels belong to the chart and last until its next capture, so the file is written
    // before anything else is drawn.
    const bool written = pixels && WriteBitmap24(path, pixels, width, height);
    if (written && report)
        report->InsertPicture(QString::fromStdString(path).toStdWString());
    // Place, unit and points are restored before the final Render, so the user sees the same curve
    // as before the export. The result tells whether the file was written, even when there is no
    // report to insert it into.
    setGeometry(place);
    m_unit = kept;
    TakePoints();
    m_chart->Render();
    return written ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------
// The toolkit chart views.

CurveChartView::CurveChartView(int id, QWidget* parent, const char* dialogId, int comboId, int labelId,
                               const QString& title)
    : CurveViewBase(id, parent, dialogId, comboId, labelId)
{
    m_chart = new compat::ui::CXTPChartControl(this);
    m_chart->setObjectName(QStringLiteral("chart"));
    auto& content = m_chart->GetContent();
    // RefreshSeries in the derived views fills series 0, so the one added next must be the first.
    content.RemoveAllSeries();
    auto& series = content.AddSeries(title, compat::ui::ChartSeriesKind::Line);
    series.SetMarkersVisible(false);
    series.SetPointLabelsVisible(false);
    series.SetArgumentScaleType(compat::ui::ChartScaleType::Numerical);
    series.SetShowInLegend(false);
    auto& diagram = content.GetDiagram();
    diagram.GetAxisY().SetTitle(QStringLiteral("%"));
    diagram.GetAxisY().SetTitleVisible(true);
    diagram.GetAxisX().SetTitle(QStringLiteral("帧数"));
    diagram.GetAxisX().SetTitleVisible(true);
    diagram.SetAllowScroll(true);
    diagram.SetAllowZoom(true);
    diagram.GetAxisY().SetAutoRange(true);
    diagram.GetAxisY().SetViewAutoRange(true);
    content.AddTitle(title);
    content.GetLegend().SetVisible(false);
}

void CurveChartView::resizeEvent(QResizeEvent* event)
{
    CResultView::resizeEvent(event);
    const int cx = event->size().width(), cy = event->size().height();
    const int h = m_units->height();
    m_unitLabel->move(3, 3);
    m_units->move(3 + m_unitLabel->width(), 3);
    m_chart->setGeometry(3, h + 9, std::max(0, cx - 6), std::max(0, cy - h - 9));
}

// The second half of an export: callers switch scrolling and zooming off and show the whole
// argument range beforehand, and this restores them after the picture, also when saving failed.
int CurveChartView::ExportPicture(report::IReport* report, const std::string& folder, QRect, QSize picture)
{
    auto& diagram = m_chart->GetContent().GetDiagram();
    const std::string path = PicturePath(folder, "temp.jpg");
    // The chart draws itself at the picture's size; the dialog need not move for it.
    const bool saved = m_chart->SaveAsImage(QString::fromStdString(path), picture);
    if (saved && report)
        report->InsertPicture(QString::fromStdString(path).toStdWString());
    diagram.GetAxisX().SetViewRange(0, 20);
    diagram.SetAllowScroll(true);
    diagram.SetAllowZoom(true);
    return saved ? 1 : 0;
}

// 310.

CCXTPIFSView::CCXTPIFSView(QWidget* parent)
    : CurveChartView(310, parent, "9016", 9105, 9104, QStringLiteral("IFS视图"))
{
    auto* title = new QLabel(QStringLiteral("IFS视图"), this);
    title->setObjectName(QStringLiteral("9106"));
    title->hide();
    RefreshSeries();
}

// The flags come with code 100 here and pass the strict test, so a flag of 2 is not listed, unlike
// in the CPF view.
void CCXTPIFSView::UpdateData(int viewId, int code, const void* data)
{
    if (viewId != 310 && viewId != 300)
        return;
    if (code == 100 && data)
        TakeUnits(*static_cast<const std::array<uint8_t, kMaxUnits>*>(data), false);
    else if (code == 105 && data) {
        m_store = static_cast<const FlickerDataStore*>(data);
        // Drawn at once too: a curve that waits for an export shows nothing to the user.
        RefreshSeries();
    }
}

void CCXTPIFSView::OnUnitChosen()
{
    RefreshSeries();
}

void CCXTPIFSView::RefreshSeries()
{
    if (!m_store)
        return;
    auto& points = m_chart->GetContent().GetSeries(0).GetPoints();
    points.RemoveAll();
    const std::vector<float> ifs = m_store->Ifs(m_unit);
    // A unit without CPF points gets an empty curve even if it has IFS samples. The old points
    // have been removed by then, so no other unit's curve remains.
    const bool haveCpf = !m_store->Cpf(m_unit).empty();
    const size_t n = haveCpf ? ifs.size() : 0;
    for (size_t k = 0; k < n; ++k)
        points.Add(static_cast<double>(k), static_cast<double>(ifs[k]));
}

// Borrows m_unit for the picture and then restores it; the selector is not touched. The result is
// 0 whether or not the picture was saved.
int CCXTPIFSView::ExportTo(report::IReport* report, int unit, const std::string& folder)
{
    auto& diagram = m_chart->GetContent().GetDiagram();
    diagram.SetAllowScroll(false);
    diagram.SetAllowZoom(false);
    diagram.GetAxisX().SetViewAutoRange(true);
    // The report's unit, as the CPF view does.
    const int kept = m_unit;
    if (unit >= 0 && unit < kMaxUnits && m_store && !m_store->Ifs(unit).empty())
        m_unit = unit;
    RefreshSeries();
    ExportPicture(report, folder, geometry(), QSize(550, 440));
    m_unit = kept;
    RefreshSeries();
    return 0;
}

// 305-308.

namespace {

QString TrendTitle(TrendKind kind)
{
    switch (kind) {
    case TrendKind::Dmax:
        return QStringLiteral("DMAX视图");
    case TrendKind::Dt:
        return QStringLiteral("DT视图");
    case TrendKind::Dc:
        return QStringLiteral("DC视图");
    default:
        return QStringLiteral("趋势图");
    }
}

} // namespace

// The kind's number is also the view's id, which UpdateData compares with the view number it is
// sent.
CResultTrend::CResultTrend(TrendKind kind, QWidget* parent)
    : CurveChartView(static_cast<int>(kind), parent, "9009", 9564, 9572, TrendTitle(kind)), m_kind(kind)
{
    auto* title = new QLabel(TrendTitle(kind), this);
    title->setObjectName(QStringLiteral("9568"));
    title->hide();
    auto* maxLabel = new QLabel(QStringLiteral("Max:"), this);
    maxLabel->setObjectName(QStringLiteral("9574"));
    m_max = new QLabel(this);
    m_max->setObjectName(QStringLiteral("9575"));
    auto* minLabel = new QLabel(QStringLiteral("Min:"), this);
    minLabel->setObjectName(QStringLiteral("9576"));
    m_min = new QLabel(this);
    m_min->setObjectName(QStringLiteral("9577"));
    // Beside the selector.
    maxLabel->setGeometry(130, 6, 34, 18);
    m_max->setGeometry(166, 6, 110, 18);
    minLabel->setGeometry(280, 6, 34, 18);
    m_min->setGeometry(316, 6, 110, 18);
    m_chart->GetContent().GetDiagram().SetPaneFillMode(1);
}

void CResultTrend::UpdateData(int viewId, int code, const void* data)
{
    if (viewId != m_id && viewId != 300)
        return;
    if (code == 100 && data)
        TakeUnits(*static_cast<const std::array<uint8_t, kMaxUnits>*>(data), false);
    else if (code == 1004)
        m_chart->GetContent().GetSeries(0).GetPoints().RemoveAll();
}

void CResultTrend::SetData(const FrameList& frames)
{
    CResultView::SetData(frames);
    // Tells an empty frame list from none delivered yet. The labels are set last because
    // RefreshSeries works out the extremes they show.
    m_haveFrames = true;
    RefreshSeries();
    ShowExtremes();
}

void CResultTrend::RefreshSeries()
{
    if (!m_haveFrames)
        return;
    // The extremes found so far go in and the returned ones replace them, so they carry on from
    // one update to the next. A change of unit must first put them back to 0 and 999999999.
    const TrendSeries s = TrendPoints(m_kind, m_frames, m_unit, m_largest, m_smallest);
    auto& series = m_chart->GetContent().GetSeries(0);
    auto& points = series.GetPoints();
    points.RemoveAll();
    for (const TrendPoint& p : s.points)
        points.Add(p.argument, p.value);
    m_largest = s.largest;
    m_smallest = s.smallest;
    m_chart->GetContent().GetDiagram().GetAxisY().SetViewAutoRange(true);
}

QString CResultTrend::LargestText() const
{
    return Extreme(m_largest);
}

QString CResultTrend::SmallestText() const
{
    return Extreme(m_smallest);
}

void CResultTrend::ShowExtremes()
{
    m_max->setText(LargestText());
    m_min->setText(SmallestText());
}

void CResultTrend::OnUnitChosen()
{
    m_largest = 0;
    m_smallest = 999999999.0;
    RefreshSeries();
    ShowExtremes();
}

int CResultTrend::ExportTo(report::IReport* report, int unit, const std::string& folder)
{
    auto& diagram = m_chart->GetContent().GetDiagram();
    diagram.SetAllowScroll(false);
    diagram.SetAllowZoom(false);
    diagram.GetAxisX().SetViewAutoRange(true);
    // The trend of kind Trend ignores the requested unit and exports the selected one. For the
    // other kinds the view stays on the exported unit afterwards, which is why the selector is
    // moved along; that does not call OnUnitChosen, so the extremes are reset here.
    if (m_kind != TrendKind::Trend && unit >= 0 && unit < kMaxUnits && unit != m_unit) {
        m_unit = unit;
        for (int k = 0; k < m_units->count(); ++k)
            if (UnitOfEntry(k) == unit)
                m_units->setCurrentIndex(k);
        // Another unit's largest and smallest value would stand beside this unit's curve.
        m_largest = 0;
        m_smallest = 999999999.0;
    }
    RefreshSeries();
    ShowExtremes();
    const QSize picture = m_kind == TrendKind::Trend ? QSize(1280, 1024) : QSize(550, 440);
    ExportPicture(report, folder, geometry(), picture);
    // Depends on the kind alone: 1 for Dmax and Dt, 0 for the others, whether or not the picture
    // was saved.
    return m_kind == TrendKind::Dmax || m_kind == TrendKind::Dt ? 1 : 0;
}

} // namespace glimmer33
