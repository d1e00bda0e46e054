/*
 * Lets the user edit a private copy of four screen colours in a fixed-size modal dialog. One index
 * from 0 to 3 ties everything together: picker button k calls Pick(k), Slot(k) yields the matching
 * colour and Paint shows it on swatch k. Changes stay in the copy, and the caller takes them with
 * Colours() after an accepted run.
 */
#include "views/PMTabulon/WndColorDlg.h"

#include <QColorDialog>
#include <QLabel>
#include <QPushButton>

namespace pmtabulon {

namespace {

// Dialog units of the layout at the dialog font's 7 x 13 base: x by 7/4, y by 13/8.
QRect Dlu(int x, int y, int w, int h)
{
    // Multiplies before dividing to lose less to integer truncation: Dlu(40, 11, 49, 18) gives x
    // 70, y 17, width 85 and height 29.
    return QRect(x * 7 / 4, y * 13 / 8, w * 7 / 4, h * 13 / 8);
}

QColor ToQColor(COLORREF c)
{
    // A COLORREF keeps red in its lowest byte, the reverse of Qt's packed RGB, so the parts are
    // taken out one by one.
    return QColor(int(GetRValue(c)), int(GetGValue(c)), int(GetBValue(c)));
}

} // namespace

TrendViewColours DefaultTrendViewColours()
{
    // Filled by position, so the order has to follow the struct: background, grid, ruler ticks,
    // ruler area.
    return {RGB(0, 0, 0), RGB(67, 70, 78), RGB(255, 255, 255), RGB(53, 35, 23)};
}

CWndColorDlg::CWndColorDlg(QWidget* parent, const TrendViewColours& colours)
    : QDialog(parent), m_colours(colours)
{
    setObjectName(QStringLiteral("5008"));
    setWindowTitle(QStringLiteral("视图配置"));
    setModal(true);
    const QRect size = Dlu(0, 0, 257, 75);
    setFixedSize(size.width(), size.height());

    struct Button {
        int id;
        const char* text;
        int x, y;
    };
    // Which colour each button picks: background, grid, ruler ticks, vertical ruler area.
    static constexpr Button kPickers[4] = {{5000, "窗口背景", 40, 11},
                                           {5001, "网格刻度线", 119, 11},
                                           {5002, "标尺刻度线", 40, 40},
                                           {5003, "垂直标尺域", 119, 40}};
    // k is captured by value, because each button must keep its own index after the loop has moved
    // on.
    for (int k = 0; k < 4; ++k) {
        auto* b = new QPushButton(QString::fromUtf8(kPickers[k].text), this);
        b->setObjectName(QString::number(kPickers[k].id));
        b->setGeometry(Dlu(kPickers[k].x, kPickers[k].y, 49, 18));
        connect(b, &QPushButton::clicked, this, [this, k] { Pick(k); });
    }
    auto* defaults = new QPushButton(QStringLiteral("默认设置"), this);
    defaults->setObjectName(QStringLiteral("5009"));
    defaults->setGeometry(Dlu(187, 11, 49, 18));
    connect(defaults, &QPushButton::clicked, this, [this] {
        m_colours = DefaultTrendViewColours();
        Paint();
    });
    auto* apply = new QPushButton(QStringLiteral("应 用"), this);
    apply->setObjectName(QStringLiteral("5004"));
    apply->setGeometry(Dlu(187, 40, 50, 21));
    apply->setDefault(true);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);

    // The swatches beside the buttons, in the order of the colours.
    struct Swatch {
        int id;
        int x, y;
    };
    // The ids run 5005, 5007, 5006, 5008 because position k has to match the colour index: 5007
    // sits beside the grid button and 5006 beside the ruler ticks.
    static constexpr Swatch kSwatches[4] = {{5005, 17, 16}, {5007, 99, 16}, {5006, 17, 45}, {5008, 97, 45}};
    for (int k = 0; k < 4; ++k) {
        auto* s = new QLabel(QStringLiteral("         "), this);
        s->setObjectName(QStringLiteral("swatch") + QString::number(kSwatches[k].id));
        s->setGeometry(Dlu(kSwatches[k].x, kSwatches[k].y, 20, 9));
        // Without this the label would not fill itself with the Window colour that Paint sets.
        s->setAutoFillBackground(true);
        m_swatches[k] = s;
    }
    // Has to come after the loop, since Paint uses all four labels.
    Paint();
}

COLORREF& CWndColorDlg::Slot(int which)
{
    // Returns a reference into m_colours so that Pick can assign through it. Any index other than
    // 0 to 2 means the ruler area.
    switch (which) {
    case 0:
        return m_colours.background;
    case 1:
        return m_colours.grid;
    case 2:
        return m_colours.rulerTicks;
    default:
        return m_colours.rulerArea;
    }
}

void CWndColorDlg::Pick(int which)
{
    QColorDialog chooser(ToQColor(Slot(which)), this);
    chooser.setObjectName(QStringLiteral("colourChooser"));
    // Leaving the chooser without accepting keeps the colour and the swatches as they were.
    if (chooser.exec() != QDialog::Accepted)
        return;
    const QColor c = chooser.currentColor();
    if (!c.isValid())
        return;
    Slot(which) = RGB(unsigned(c.red()), unsigned(c.green()), unsigned(c.blue()));
    Paint();
}

void CWndColorDlg::Paint()
{
    // Redraws all four swatches, so one call serves a single pick as well as the return to the
    // defaults.
    for (int k = 0; k < 4; ++k) {
        QPalette p = m_swatches[k]->palette();
        p.setColor(QPalette::Window, ToQColor(Slot(k)));
        p.setColor(QPalette::WindowText, QColor(255, 0, 0));
        m_swatches[k]->setPalette(p);
        m_swatches[k]->update();
    }
}

} // namespace pmtabulon
