/*
 * Runs a dialog with two independent groups, one for scaling factors and one for the sensor ratio,
 * each with its own element list and remembered element index. Choosing an element reads its
 * values from the controller into the labels and edits. Applying checks the typed text, sends the
 * number and then runs the same read again, so the labels show what the controller reports and not
 * what was typed. A link test comes before these reads and sends, because the connection can end
 * while the window is open.
 */
#include "devprop/dialogs/CScalingDlg.h"

#include "app/device/IDevController.h"
#include "compat/winmsg/WinMsg.h"
#include "devprop/CMyEdit.h"
#include "devprop/PanelHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace devprop {

namespace winmsg = compat::winmsg;

namespace {

// Fixed notation, so the text put into an edit carries no exponent, which IsDecimalString would
// refuse: 1.5 becomes 1.50000.
QString Decimal5(double value)
{
    return QString::fromStdString(FormatStdString("%0.5lf", value));
}

// The lists carry 1-based element numbers while the controller calls get 0-based indexes, so the
// entry for element 3 gives 2. A list with no selection gives 0.
int ElementOf(const QComboBox* list)
{
    return list->currentIndex() < 0 ? 0 : list->currentData().toInt() - 1;
}

} // namespace

std::optional<double> CScalingDlg::TypedFactor(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !IsDecimalString(trimmed))
        return std::nullopt;
    bool number = false;
    const double value = trimmed.toDouble(&number);
    // The conversion can still fail here: a lone point passes IsDecimalString but is no number.
    // Texts such as 0.000 convert and are refused by the comparison.
    if (!number || !(value > 0))
        return std::nullopt;
    return value;
}

CScalingDlg::CScalingDlg(IDevice* device, device::IDevController* controller, QWidget* parent)
    : QDialog(parent), m_device(device), m_controller(controller)
{
    setObjectName(QStringLiteral("7023"));
    setWindowTitle(QStringLiteral("传感器设置"));
    auto* outer = new QVBoxLayout(this);
    // Returns the widget as a plain QWidget pointer, so each caller casts it back to the type it
    // has just created.
    auto named = [](QWidget* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    auto* scaling = new QGroupBox(QStringLiteral("缩放设置"), this);
    auto* grid = new QGridLayout(scaling);
    grid->addWidget(new QLabel(QStringLiteral("单元:"), scaling), 0, 0);
    m_scalingList = static_cast<QComboBox*>(named(new QComboBox(scaling), 7104));
    grid->addWidget(m_scalingList, 0, 1, 1, 2);
    struct Ids {
        const char* name;
        const char* label;
        const char* initial;
        int state, current, edit, apply;
    };
    // The order must follow Kind, because the loop uses k for both this table and m_rows. A state
    // id of 0 means the row gets no check box, so m_rows[SF].state stays null.
    const Ids ids[] = {{"PT", "当前PT值:", "1.0000", 2007, 7114, 7105, 7108},
                       {"CT", "当前CT值:", "99999.9999", 2008, 7115, 7106, 7109},
                       {"SF", "当前SF值:", "", 0, 7116, 7107, 7110}};
    for (int k = 0; k < 3; ++k) {
        Row& row = m_rows[k];
        const int line = 1 + k;
        if (ids[k].state) {
            row.state = static_cast<QCheckBox*>(
                named(new QCheckBox(QString::fromUtf8(ids[k].name), scaling), ids[k].state));
            grid->addWidget(row.state, line, 0);
        }
        auto* label = new QLabel(QString::fromUtf8(ids[k].label), scaling);
        grid->addWidget(label, line, 1);
        row.current = static_cast<QLabel*>(
            named(new QLabel(QString::fromUtf8(ids[k].initial), scaling), ids[k].current));
        grid->addWidget(row.current, line, 2);
        row.edit = static_cast<QLineEdit*>(named(new QLineEdit(scaling), ids[k].edit));
        new CMyEdit(row.edit);
        grid->addWidget(row.edit, line, 3);
        row.apply =
            static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("应 用"), scaling), ids[k].apply));
        grid->addWidget(row.apply, line, 4);
        // The widgets are built and then hidden, not left out, so ShowScaling(SF) can write to the
        // row's label and edit without a null test.
        if (k == SF) // the scale factor is not set here
            for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(row.current),
                               static_cast<QWidget*>(row.edit), static_cast<QWidget*>(row.apply)})
                w->hide();
    }
    outer->addWidget(scaling);
    auto* ratio = new QGroupBox(QStringLiteral("传感器比率设置"), this);
    auto* rgrid = new QGridLayout(ratio);
    rgrid->addWidget(new QLabel(QStringLiteral("单元:"), ratio), 0, 0);
    m_ratioList = static_cast<QComboBox*>(named(new QComboBox(ratio), 7111));
    rgrid->addWidget(m_ratioList, 0, 1, 1, 2);
    rgrid->addWidget(new QLabel(QStringLiteral("比率"), ratio), 1, 0);
    rgrid->addWidget(new QLabel(QStringLiteral("当前比率值:"), ratio), 1, 1);
    m_ratioLabel = static_cast<QLabel*>(named(new QLabel(QStringLiteral("99999.9999"), ratio), 7117));
    rgrid->addWidget(m_ratioLabel, 1, 2);
    m_ratioEdit = static_cast<QLineEdit*>(named(new QLineEdit(ratio), 7112));
    new CMyEdit(m_ratioEdit);
    rgrid->addWidget(m_ratioEdit, 1, 3);
    rgrid->addWidget(new QLabel(QStringLiteral("(mV/A)"), ratio), 1, 4);
    auto* ratioApply =
        static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("应 用"), ratio), 7113));
    rgrid->addWidget(ratioApply, 1, 5);
    outer->addWidget(ratio);
    auto* done = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("完 成"), this), 7061));
    done->setDefault(true);
    outer->addWidget(done, 0, Qt::AlignRight);

    // The flags fill the lists, the lists give the element indexes, and the indexes drive the
    // first reads, so this order must hold. The signals are connected only afterwards, which keeps
    // the handlers from running during the build.
    m_installed = ReadInstalled(m_controller);
    FillElementList(m_scalingList, m_installed, false);
    FillElementList(m_ratioList, m_installed, false);
    m_scalingElement = ElementOf(m_scalingList);
    m_ratioElement = ElementOf(m_ratioList);
    ShowScaling(PT);
    ShowScaling(CT);
    ShowScaling(SF);
    ShowRatio();

    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_scalingList, &QComboBox::currentIndexChanged, this, [this] {
        // The index is renewed before the reads because ShowScaling uses the member and not the
        // list.
        m_scalingElement = ElementOf(m_scalingList);
        ShowScaling(PT);
        ShowScaling(CT);
        ShowScaling(SF);
    });
    connect(m_ratioList, &QComboBox::currentIndexChanged, this, [this] {
        m_ratioElement = ElementOf(m_ratioList);
        ShowRatio();
    });
    connect(m_rows[PT].apply, &QPushButton::clicked, this, [this] { OnApply(PT); });
    connect(m_rows[CT].apply, &QPushButton::clicked, this, [this] { OnApply(CT); });
    connect(ratioApply, &QPushButton::clicked, this, [this] { OnApplyRatio(); });
    // The clicked signal is not emitted by setChecked. With toggled, the setChecked in ShowScaling
    // would send the state just read back to the controller.
    connect(m_rows[PT].state, &QCheckBox::clicked, this, [this](bool on) { OnState(PT, on); });
    connect(m_rows[CT].state, &QCheckBox::clicked, this, [this](bool on) { OnState(CT, on); });
}

// Makes two separate reads, the factor and then its switch. If one fails, the widgets it feeds
// keep what they showed, and a failed factor read does not stop the switch read.
void CScalingDlg::ShowScaling(Kind kind)
{
    if (!IsLinked(m_device, m_controller))
        return;
    Row& row = m_rows[kind];
    double value = 0;
    if (m_controller->GetInputScaling(kind, m_scalingElement, value) == 0) {
        row.edit->setText(Decimal5(value));
        row.current->setText(Decimal5(value));
    }
    // SF has no switch, and its state pointer is null, so the code below must not be reached for
    // it.
    if (kind == SF)
        return;
    bool on = false;
    const int read = kind == PT ? m_controller->GetInputScalingStateVoltage(m_scalingElement, on)
                                : m_controller->GetInputScalingStateCurrent(m_scalingElement, on);
    if (read != 0)
        return;
    row.state->setChecked(on);
    // A factor can be typed and applied only while its switch is on.
    row.edit->setEnabled(on);
    row.apply->setEnabled(on);
}

void CScalingDlg::ShowRatio()
{
    if (!IsLinked(m_device, m_controller))
        return;
    double value = 0;
    if (m_controller->GetInputCurrentSensorRatio(m_ratioElement, value) == 0) {
        m_ratioEdit->setText(Decimal5(value));
        m_ratioLabel->setText(Decimal5(value));
    }
}

// Sends the typed factor of one row for the chosen element. An unusable text is reported first,
// with the focus put back in the edit, and nothing is sent.
void CScalingDlg::OnApply(Kind kind)
{
    Row& row = m_rows[kind];
    const std::optional<double> value = TypedFactor(row.edit->text());
    if (!value) {
        PanelBox("无效设置!", "设置提示", winmsg::MB_ICONWARNING);
        row.edit->setFocus();
        return;
    }
    // The link test must stand before the send: the short circuit keeps the controller from being
    // called without a connection, and both failures end in the same box.
    if (IsLinked(m_device, m_controller) &&
        m_controller->SetInputScaling(kind, m_scalingElement, *value) == 0)
        ShowScaling(kind);
    else
        PanelBox("网络异常,设置失败!", "异常提示");
}

// Follows the same course as OnApply, but for the ratio group and its own element index; the ratio
// has no switch that locks its edit.
void CScalingDlg::OnApplyRatio()
{
    const std::optional<double> value = TypedFactor(m_ratioEdit->text());
    if (!value) {
        PanelBox("无效设置!", "设置提示", winmsg::MB_ICONWARNING);
        m_ratioEdit->setFocus();
        return;
    }
    if (IsLinked(m_device, m_controller) &&
        m_controller->SetInputCurrentSensorRatio(m_ratioElement, *value) == 0)
        ShowRatio();
    else
        PanelBox("网络异常,设置失败!", "异常提示");
}

void CScalingDlg::OnState(Kind kind, bool on)
{
    const int element = ElementOf(m_scalingList);
    const std::int8_t state = on ? 1 : 0;
    // A missing link is turned into -1, so it takes the same path as a nonzero result from the
    // controller.
    const int result = !IsLinked(m_device, m_controller) ? -1
                       : kind == PT ? m_controller->SetInputScalingStateVoltage(element, state)
                                    : m_controller->SetInputScalingStateCurrent(element, state);
    if (result != 0)
        PanelBox("网络异常,设置失败!", "异常提示");
    // Runs after a failure too: the click has already changed the box, and a successful read sets
    // it, the edit and the button to the state the controller reports.
    ShowScaling(kind);
}

} // namespace devprop
