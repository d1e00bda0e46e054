/*
 * Shows and changes the scaling factors, their switches and the current sensor ratio of one
 * element at a time. The two groups have their own lists and their own current element, so a
 * choice in one leaves the other alone. A change is sent first and then read back through
 * ShowFactor or ShowRatio, the methods here that write the record. The installed elements are
 * taken from the record, so it has to hold them before Init runs. Each Factor bundles the controls
 * of one row, which lets the same methods serve all three factors.
 */
#include "tools/Settlekeeper/pages/ScalingPage.h"

#include "app/device/IDevController.h"
#include "compat/winmsg/WinMsg.h"
#include "devprop/CMyEdit.h"
#include "tools/Settlekeeper/core/InputHelpers.h"
#include "compat/winmsg/qt/ControlId.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace settlekeeper {

namespace {

using compat::winmsg::Named;

QString Five(double v)
{
    return QString::asprintf("%0.5lf", v);
}

} // namespace

COneKeyCfgScalingPage::COneKeyCfgScalingPage(OneKeyCfgRecord* record) : OneKeyPage(record)
{
    setObjectName(QStringLiteral("8082"));
    auto* outer = new QVBoxLayout(this);
    auto* scaling = new QGroupBox(QStringLiteral("缩放设置"), this);
    auto* grid = new QGridLayout(scaling);
    m_scalingList = Named(new QComboBox(scaling), "7104");
    grid->addWidget(new QLabel(QStringLiteral("单元:"), scaling), 0, 0);
    grid->addWidget(m_scalingList, 0, 1);
    struct Ids {
        // Points at the page's own member, not at a copy, because the controls created below are
        // stored through it.
        Factor* f;
        const char *state, *current, *edit, *apply, *caption;
    };
    const Ids ids[] = {{&m_pt, "2007", "7114", "7105", "7108", "当前PT值:"},
                       {&m_ct, "2008", "7115", "7106", "7109", "当前CT值:"},
                       {&m_sf, nullptr, "7116", "7107", "7110", "当前SF值:"}};
    int row = 1;
    for (const Ids& i : ids) {
        // The lambdas below capture f, which refers to a member of the page and so stays valid
        // after the constructor ends. Capturing i instead would leave them with a reference into
        // the local table.
        Factor& f = *i.f;
        if (i.state) {
            f.state = Named(new QCheckBox(f.kind == 0 ? QStringLiteral("PT") : QStringLiteral("CT"), scaling),
                            i.state);
            grid->addWidget(f.state, row, 0);
            // The signal is clicked and not toggled, because setChecked in ShowFactor does not
            // emit clicked. Showing a state read from the instrument therefore does not send it
            // back.
            connect(f.state, &QCheckBox::clicked, this, [this, &f] { Switch(f); });
        }
        auto* caption = new QLabel(QString::fromUtf8(i.caption), scaling);
        f.current = Named(new QLabel(scaling), i.current);
        f.edit = Named(new QLineEdit(scaling), i.edit);
        new devprop::CMyEdit(f.edit);
        f.apply = Named(new QPushButton(QStringLiteral("应 用"), scaling), i.apply);
        grid->addWidget(caption, row, 1);
        grid->addWidget(f.current, row, 2);
        grid->addWidget(f.edit, row, 3);
        grid->addWidget(f.apply, row, 4);
        connect(f.apply, &QPushButton::clicked, this, [this, &f] { ApplyFactor(f); });
        // The controls are hidden but still created, since ShowFactor writes to f.edit and
        // f.current without a null test.
        if (f.kind == 2) // the SF factor is read for the record only
            for (QWidget* w : std::initializer_list<QWidget*>{caption, f.current, f.edit, f.apply})
                w->hide();
        ++row;
    }
    // The common scaling switch exists hidden: this page never changes it.
    auto* off = Named(new QRadioButton(QStringLiteral("关"), scaling), "7102");
    auto* on = Named(new QRadioButton(QStringLiteral("开"), scaling), "7103");
    off->hide();
    on->hide();
    outer->addWidget(scaling);

    auto* ratio = new QGroupBox(QStringLiteral("传感器比率设置"), this);
    auto* r = new QGridLayout(ratio);
    m_ratioList = Named(new QComboBox(ratio), "7111");
    m_ratioCurrent = Named(new QLabel(ratio), "7117");
    m_ratioEdit = Named(new QLineEdit(ratio), "7112");
    new devprop::CMyEdit(m_ratioEdit);
    m_ratioApply = Named(new QPushButton(QStringLiteral("应 用"), ratio), "7113");
    r->addWidget(new QLabel(QStringLiteral("单元:"), ratio), 0, 0);
    r->addWidget(m_ratioList, 0, 1);
    r->addWidget(new QLabel(QStringLiteral("当前比率值:"), ratio), 1, 0);
    r->addWidget(m_ratioCurrent, 1, 1);
    r->addWidget(new QLabel(QStringLiteral("(mV/A)"), ratio), 1, 2);
    r->addWidget(m_ratioEdit, 2, 1);
    r->addWidget(m_ratioApply, 2, 2);
    outer->addWidget(ratio);
    outer->addStretch(1);

    connect(m_scalingList, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0)
            return;
        // The item data holds the element number counted from 1, because rows and elements differ
        // when there are gaps. With elements 1 and 3 installed, row 1 carries 3 and gives index 2.
        m_scalingElement = m_scalingList->itemData(i).toInt() - 1;
        ShowFactor(m_pt, m_scalingElement);
        ShowFactor(m_ct, m_scalingElement);
        ShowFactor(m_sf, m_scalingElement);
    });
    connect(m_ratioList, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0)
            return;
        m_ratioElement = m_ratioList->itemData(i).toInt() - 1;
        ShowRatio(m_ratioElement);
    });
    connect(m_ratioApply, &QPushButton::clicked, this, [this] { ApplyRatio(); });
}

void COneKeyCfgScalingPage::Init()
{
    // The elements the last read found installed; no "所有单元": every change goes to one element.
    for (QComboBox* list : {m_scalingList, m_ratioList}) {
        // Adding the first item to an empty combo box makes it current and emits the change
        // signal. Blocked, that does not start a read from the instrument while the list is half
        // filled; the Show calls below do the reading once.
        const QSignalBlocker quiet(list);
        list->clear();
        for (int e = 0; e < kElements; ++e)
            if (m_record->elementInstalled[static_cast<std::size_t>(e)])
                list->addItem(QStringLiteral("单元%1").arg(e + 1), e + 1);
        list->setCurrentIndex(list->count() ? 0 : -1);
    }
    // The first element listed is the one shown (element 1 when none is).
    m_scalingElement = m_scalingList->count() ? m_scalingList->itemData(0).toInt() - 1 : 0;
    // Both groups start on the same element and go separate ways once the user changes either
    // list.
    m_ratioElement = m_scalingElement;
    ShowFactor(m_pt, m_scalingElement);
    ShowFactor(m_ct, m_scalingElement);
    ShowFactor(m_sf, m_scalingElement);
    ShowRatio(m_ratioElement);
}

// The factor and its switch are read separately, and either read may fail without stopping the
// other. A failed read leaves its controls and its record entry as they were.
void COneKeyCfgScalingPage::ShowFactor(Factor& f, int element)
{
    if (!Connected())
        return;
    double v = 0;
    if (m_controller->GetInputScaling(f.kind, element, v) == 0) {
        f.edit->setText(Five(v));
        f.current->setText(Five(v));
        // The kind picks the array in the record and the element picks the place in it: kind 1
        // with element 2 writes CTValue[2].
        auto& field = f.kind == 0 ? m_record->PTValue : f.kind == 1 ? m_record->CTValue : m_record->SFValue;
        field[static_cast<std::size_t>(element)] = v;
    }
    // The SF factor has no switch, so its work ends here. Below this point the kind is 0 or 1,
    // which is why a two-way choice between voltage and current is enough.
    if (!f.state)
        return;
    bool on = false;
    const int code = f.kind == 0 ? m_controller->GetInputScalingStateVoltage(element, on)
                                 : m_controller->GetInputScalingStateCurrent(element, on);
    if (code == 0) {
        // A switch changed here changes what the next export's common switch stands for.
        (f.kind == 0 ? m_record->scalPTState : m_record->scalCTState)[static_cast<std::size_t>(element)] =
            on ? 1 : 0;
        // Worked out only after the element's new state is in the record, because the function
        // gets the whole record as its input.
        m_record->scalSwitchState = CommonScalingSwitch(*m_record);
        f.state->setChecked(on);
        // A factor can be typed and applied only while its switch is on.
        f.edit->setEnabled(on);
        f.apply->setEnabled(on);
    }
}

void COneKeyCfgScalingPage::ShowRatio(int element)
{
    if (!Connected())
        return;
    double v = 0;
    if (m_controller->GetInputCurrentSensorRatio(element, v) == 0) {
        m_ratioEdit->setText(Five(v));
        m_ratioCurrent->setText(Five(v));
        m_record->scalRatioValue[static_cast<std::size_t>(element)] = v;
    }
}

// Gives the number in the field, or nothing after telling the user that the text is no valid
// number. Blanks at both ends are dropped first, so " 1.5 " is checked and converted as "1.5". An
// empty text that passes the check counts as 0.
std::optional<double> COneKeyCfgScalingPage::Typed(QLineEdit* edit)
{
    const QString text = edit->text().trimmed();
    if (!IsDecimalNumber(text.toStdWString())) {
        compat::winmsg::MessageBox(nullptr, L"无效设置!", L"设置提示", compat::winmsg::MB_ICONWARNING);
        edit->setFocus();
        return std::nullopt;
    }
    return text.isEmpty() ? 0.0 : text.toDouble();
}

void COneKeyCfgScalingPage::ApplyFactor(Factor& f)
{
    const std::optional<double> v = Typed(f.edit);
    if (!v)
        return;
    // The send goes to the element last chosen in the list, and the controller is not called
    // without a connection. After a failure the typed text stays in the field for another try.
    if (!Connected() || m_controller->SetInputScaling(f.kind, m_scalingElement, *v) != 0) {
        Failure(L"网络异常,设置失败!");
        return;
    }
    // Replaces the typed text with what the instrument now reports, in five decimals, and stores
    // that value.
    ShowFactor(f, m_scalingElement);
}

void COneKeyCfgScalingPage::ApplyRatio()
{
    const std::optional<double> v = Typed(m_ratioEdit);
    if (!v)
        return;
    if (!Connected() || m_controller->SetInputCurrentSensorRatio(m_ratioElement, *v) != 0) {
        Failure(L"网络异常,设置失败!");
        return;
    }
    // Uses the ratio group's own element, which may differ from the one shown in the scaling
    // group.
    ShowRatio(m_ratioElement);
}

void COneKeyCfgScalingPage::Switch(Factor& f)
{
    // With no current entry the item data would convert to 0 and give element -1, which is no
    // valid index into the record.
    if (m_scalingList->currentIndex() < 0)
        return;
    m_scalingElement = m_scalingList->currentData().toInt() - 1;
    // The click has already flipped the box when this runs, so its state is the one the user
    // wants.
    const std::int8_t on = f.state->isChecked() ? 1 : 0;
    // A missing connection is turned into the non-zero code 1, so that it takes the same failure
    // path as a refused send.
    const int code = !Connected()  ? 1
                     : f.kind == 0 ? m_controller->SetInputScalingStateVoltage(m_scalingElement, on)
                                   : m_controller->SetInputScalingStateCurrent(m_scalingElement, on);
    if (code != 0)
        Failure(L"网络异常,设置失败!");
    // Runs after a failure as well: if the instrument answers, the box and the controls tied to it
    // go back to the state really in force.
    ShowFactor(f, m_scalingElement);
}

} // namespace settlekeeper
