/*
 * Shows the device's update rate and sends a new one, either from a fixed table or typed in
 * milliseconds. Both ways end in Refresh, which reads the rate back and sets the label, the list
 * and the edit together. The custom row of the list sends nothing by itself: it only opens the
 * edit and the button, and OnApply does the sending. List changes made by Refresh are quiet, so
 * that a read cannot start another send.
 */
#include "devprop/dialogs/CUpdateRateDlg.h"

#include "app/device/IDevController.h"
#include "compat/winmsg/WinMsg.h"
#include "devprop/CMyEdit.h"
#include "devprop/PanelHelpers.h"
#include "devprop/dialogs/DialogCommon.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace devprop {

namespace winmsg = compat::winmsg;

CUpdateRateDlg::CUpdateRateDlg(IDevice* device, device::IDevController* controller, QWidget* parent)
    : QDialog(parent), m_device(device), m_controller(controller)
{
    setObjectName(QStringLiteral("7021"));
    setWindowTitle(QStringLiteral("更新率设置"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("当前设备更新率:"), this), 0, 0);
    m_current = new QLabel(QStringLiteral("100ms"), this);
    m_current->setObjectName(QStringLiteral("7052"));
    grid->addWidget(m_current, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("更新率:"), this), 1, 0);
    m_rates = new QComboBox(this);
    m_rates->setObjectName(QStringLiteral("7049"));
    grid->addWidget(m_rates, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("自定义更新率:"), this), 2, 0);
    m_custom = new QLineEdit(this);
    m_custom->setObjectName(QStringLiteral("7051"));
    new CMyEdit(m_custom);
    grid->addWidget(m_custom, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("ms"), this), 2, 2);
    m_apply = new QPushButton(QStringLiteral("应 用"), this);
    m_apply->setObjectName(QStringLiteral("7050"));
    grid->addWidget(m_apply, 2, 3);
    auto* done = new QPushButton(QStringLiteral("完 成"), this);
    done->setObjectName(QStringLiteral("7053"));
    done->setDefault(true);
    grid->addWidget(done, 3, 3);

    FillTable(m_rates, UpdateRateItemsCustom);
    // Closed before the first Refresh, which returns early without a link and would otherwise
    // leave them open.
    m_custom->setEnabled(false);
    m_apply->setEnabled(false);
    Refresh(true);

    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_rates, &QComboBox::currentIndexChanged, this, [this](int position) { OnRateChosen(position); });
    connect(m_apply, &QPushButton::clicked, this, [this] { OnApply(); });
}

// Reads the rate and lets ShowRate turn it into a list row, a label text and a number. A failed
// read is passed on as an empty optional, so the display is still updated by ShowRate's rules.
// Without a link nothing changes.
void CUpdateRateDlg::Refresh(bool matchTable)
{
    if (!IsLinked(m_device, m_controller))
        return;
    uint32_t rate = 0;
    const ShownRate shown =
        ShowRate(m_controller->GetRate(rate) == 0 ? std::optional<uint32_t>(rate) : std::nullopt, matchTable);
    // A list standing on "自定义" stays there, with its edit open, until another rate is chosen.
    const bool custom = m_rates->currentIndex() == kCustom;
    // Skipped on the custom row, so applying a typed rate that equals a fixed one does not move
    // the list away and close the edit.
    if (!custom)
        SelectQuietly(m_rates, shown.row);
    // The second condition covers a list that the line above has just moved to the custom row.
    m_custom->setEnabled(custom || shown.row == kCustom);
    m_apply->setEnabled(custom || shown.row == kCustom);
    m_current->setText(QString::fromStdU16String(shown.current));
    m_custom->setText(QString::number(shown.milliseconds));
}

void CUpdateRateDlg::OnRateChosen(int position)
{
    if (position < 0 || !IsLinked(m_device, m_controller)) {
        PanelBox("网络异常,设置更新率失败!", "异常提示");
        return;
    }
    // The list already stands on the custom row at this point, so this Refresh keeps it there and
    // opens the edit with the current rate as the starting value.
    if (position == kCustom) {
        Refresh(false);
        return;
    }
    // FillTable keeps the table order, so the list position is also the table row of the rate.
    if (m_controller->SetRate(
            static_cast<uint32_t>(UpdateRateItemsCustom[static_cast<size_t>(position)].value)) == 0)
        Refresh(true);
    else
        PanelBox("网络异常,设置更新率失败!", "异常提示");
}

void CUpdateRateDlg::OnApply()
{
    // The text is checked before the link, so a bad entry is reported as such even when the device
    // is not connected.
    const std::optional<uint32_t> value = TypedRate(m_custom->text().toStdString());
    if (!value) {
        PanelBox("无效设置,请正确设置更新率(10ms~20000ms)!", "设置提示", winmsg::MB_ICONWARNING);
        m_custom->setFocus();
        return;
    }
    if (IsLinked(m_device, m_controller) && m_controller->SetRate(*value) == 0)
        Refresh(true);
    else
        PanelBox("网络异常,设置更新率失败!", "异常提示");
}

} // namespace devprop
