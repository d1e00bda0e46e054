/*
 * Drives the wiring choice for up to seven elements and hosts the compensation controls beside it.
 * Pressing an element's button opens the picture chooser with that element's current wiring
 * preset, and the result goes through OnWiringChanged to SendWiringChoice, which works on the
 * page's kinds, instrument data and installed flags. The group labels are painted from those same
 * kinds, so a change shows only after a repaint. Init must run first on a connected sheet, because
 * it fills this state from the controller.
 */
#include "devprop/sheets/CWiringDlg.h"

#include "app/device/IDevController.h"
#include "base/ProgramFolder.h"
#include "compat/winmsg/WinMsg.h"
#include "compat/winmsg/qt/ControlId.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace devprop {

namespace winmsg = compat::winmsg;

namespace {

constexpr SheetPage::Messages kCompMessages{"异常提示", 0};
// The wiring page's boxes carry the information icon.
constexpr unsigned kWiringIcon = winmsg::MB_ICONINFORMATION;
// The index into this table is the wiring code itself. The names, the two pixmap arrays and the
// button positions share that order, so a reordering must touch all of them; code 3, for example,
// is 3P4W, drawn at (10, 192).
constexpr int kPictureIds[5] = {10074, 10075, 10076, 10077, 10078};
const char* const kPictureNames[5] = {"1P2W", "1P3W", "3P3W", "3P4W", "3V3A"};

using compat::winmsg::Named;

// A picture on an opaque black ground, at the picture control's size.
QPixmap OnBlack(const QString& path, QSize size)
{
    // The black fill comes first, so a picture that fails to load still gives a full-size black
    // tile. A 420x166 picture scales to 210x83 and is drawn 41 pixels down, leaving black bands
    // above and below.
    QPixmap out(size);
    out.fill(Qt::black);
    const QPixmap picture(path);
    if (!picture.isNull()) {
        QPainter p(&out);
        const QPixmap scaled = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawPixmap((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2, scaled);
    }
    return out;
}

} // namespace

CWireTypeDlg::CWireTypeDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("116"));
    const QSize pictureSize(210, 166);
    const QString folder =
        QString::fromStdString(Utility::GetProgramFolder()) + QStringLiteral("/skin/wiring/");
    for (size_t i = 0; i < 5; ++i) {
        m_normal[i] =
            OnBlack(folder + QString::fromUtf8(kPictureNames[i]) + QStringLiteral(".png"), pictureSize);
        m_selected[i] =
            OnBlack(folder + QString::fromUtf8(kPictureNames[i]) + QStringLiteral("Sel.png"), pictureSize);
    }
    setFixedSize(696, 369);
    const QPoint positions[5] = {{10, 10}, {241, 10}, {475, 10}, {10, 192}, {241, 192}};
    for (int i = 0; i < 5; ++i) {
        auto* picture = Named(new QToolButton(this), kPictureIds[i]);
        picture->setGeometry(QRect(positions[i], pictureSize));
        picture->setIconSize(pictureSize);
        picture->setAutoRaise(true);
        picture->setStyleSheet(QStringLiteral("QToolButton { background: black; border: none; }"));
        m_pictures[static_cast<size_t>(i)] = picture;
        connect(picture, &QToolButton::clicked, this, [this, i] { SelectPicture(i); });
    }
}

// Icons are set afresh on each run because the highlight depends on the choice given through
// SetChoice beforehand. A choice of -1 matches no index and highlights nothing.
int CWireTypeDlg::exec()
{
    for (size_t i = 0; i < 5; ++i)
        m_pictures[i]->setIcon(QIcon(static_cast<int>(i) == m_choice ? m_selected[i] : m_normal[i]));
    setWindowOpacity(200.0 / 255.0);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    return QDialog::exec();
}

// The choice is stored before accept() ends the dialog, so the caller can read it once exec()
// returns.
void CWireTypeDlg::SelectPicture(int code)
{
    m_pictures[static_cast<size_t>(code)]->setIcon(QIcon(m_selected[static_cast<size_t>(code)]));
    m_choice = code;
    accept();
}

// Presses on a picture are taken by its button, so a left press arriving here fell beside them.
// Escape does not pass through here and leaves the preset in m_choice, which is why callers must
// test the result of exec() before reading Choice().
void CWireTypeDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_choice = -1;
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

CWireTypePage::CWireTypePage() : SheetPage({"异常提示", kWiringIcon})
{
    setObjectName(QStringLiteral("7033"));
    auto* outer = new QVBoxLayout(this);
    m_grid.Build(this, outer);
    for (size_t n = 0; n < 7; ++n)
        connect(m_grid.buttons[n], &QPushButton::clicked, this, [this, n] {
            // The preset is read at press time, so it reflects wirings changed since the page was
            // built.
            const int preset = m_kinds[n];
            const int chosen = choose ? choose(preset) : [&] {
                CWireTypeDlg dialog(this);
                dialog.SetChoice(preset);
                return dialog.exec() == QDialog::Accepted ? dialog.Choice() : -1;
            }();
            OnWiringChanged(static_cast<int>(n), chosen);
        });
    outer->addStretch(1);
}

void CWireTypePage::Init()
{
    if (!Connected())
        return;
    m_installed = ReadInstalled(m_controller);
    for (size_t n = 0; n < 7; ++n)
        m_grid.buttons[n]->setEnabled(m_installed[n] == 1);
    std::uint32_t count = 0;
    // The per-element arrays hold seven entries, so a reported count of 9 is cut to 7.
    if (m_controller->GetSystemChannelCount(count) == 0)
        m_instrument.count = count > 7 ? 7 : count;
    bool independent = false;
    if (m_controller->GetInputIndependent(independent) == 0)
        m_instrument.independent = independent;
    std::array<float, 7> ranges{};
    for (size_t n = 0; n < 7; ++n)
        if (m_installed[n] == 1)
            m_controller->GetInputCurrentRangeDirect(static_cast<int>(n), ranges[n]);
    int kinds = 7;
    // Reading into a local array keeps m_kinds as it was when the call fails.
    wiring::Kinds read{};
    if (m_controller->GetInputWiring(read.data(), kinds) == 0)
        m_kinds = read;
    // Ranges are taken over only for installed elements below the channel count; other entries
    // keep their earlier values.
    for (int n = 0; n < static_cast<int>(m_instrument.count); ++n)
        if (m_installed[static_cast<size_t>(n)] == 1)
            m_instrument.ranges[n] = ranges[static_cast<size_t>(n)];
    update();
}

void CWireTypePage::OnWiringChanged(int e, int k)
{
    // A wiring the instrument did not take leaves it, and the page, as they were.
    if (SendWiringChoice(Connected() ? m_controller : nullptr, m_kinds, m_instrument, m_installed, e, k) ==
        wiring::WiringChange::Changed)
        update();
}

void CWireTypePage::paintEvent(QPaintEvent* event)
{
    SheetPage::paintEvent(event);
    m_grid.PaintLabels(this, m_kinds, m_instrument.count);
}

CWireCompPage::CWireCompPage() : SheetPage(kCompMessages)
{
    setObjectName(QStringLiteral("32779"));
    auto* outer = new QVBoxLayout(this);
    // The controller is passed as a function, so the connection is checked at each use and not
    // fixed at construction.
    m_groups.Build(
        this, outer, {}, [this]() { return Connected() ? m_controller : nullptr; },
        [this](const std::function<int()>& set, const std::function<void()>& show) {
            SetAndShow(set, show);
        });
}

void CWireCompPage::Init()
{
    // The lists are filled before the connection test, so they have their entries even without an
    // instrument.
    FillTable(m_groups.elements, ElementItemsNoAll);
    FillTable(m_groups.ways, WiringCompItems);
    if (!Connected())
        return;
    m_groups.ShowAll();
}

CWiringDlg::CWiringDlg(QWidget* parent) : SettingsSheet(QStringLiteral("接线相关设置"), parent)
{
    setObjectName(QStringLiteral("CWiringDlg"));
}

// The constructor adds no pages, so the sheet stays empty until this is called.
void CWiringDlg::InitPages()
{
    AddPage(QStringLiteral("接线设置"), [] { return new CWireTypePage; });
    AddPage(QStringLiteral("补偿功能"), [] { return new CWireCompPage; });
}

} // namespace devprop
