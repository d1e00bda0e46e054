/*
 * Builds and runs the connection dialog of a device. The constructor lays out three groups of
 * controls, Ethernet, serial and GPIB; exec() reads the device's parameters into m_block, then
 * fills and shows the group its connection type calls for. OK writes that group back into m_block
 * and hands the address text and the dialog to the owner, while GetDeviceConnectParams gives a
 * caller the block. Nothing here writes to the device directly, and the device has to be set
 * before exec().
 */
#include "devprop/dialogs/CDevIPAddress.h"

#include "app/sdk/IDevice.h"
#include "compat/winmsg/WinMsg.h"
#include "devprop/ListFill.h"
#include "devprop/OptionTables.h"
#include "devprop/PanelHelpers.h"
#include "devprop/dialogs/IpOwner.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace devprop {

namespace winmsg = compat::winmsg;

// The order matters: list positions index this table in both directions, and the preselected
// position 12 means 115200. A rate inserted further up would shift that default.
const std::vector<unsigned> BaudRates = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                         19200, 38400, 56000, 57600, 115200, 128000, 256000};
const wchar_t* const DefaultDeviceAddress = L"192.168.1.100";

namespace {

QComboBox* NewList(QWidget* parent, int id)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::number(id));
    return list;
}

// A position outside the list clears the selection instead of being clamped. Take relies on this:
// no selection means the stored value is kept.
void Select(QComboBox* list, int position)
{
    list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
}

} // namespace

CDevIPAddress::CDevIPAddress(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("7004"));
    setWindowTitle(QStringLiteral("连接参数设置"));
    auto* outer = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("连接参数"), this);
    outer->addWidget(box);
    auto* grid = new QGridLayout(box);
    int row = 0;
    // Puts a label and its control on the next grid row and records both in the group, so that
    // they are hidden and shown together. A control added to the grid without it would stay
    // visible for every connection type.
    auto add = [&](std::vector<QWidget*>& group, int labelId, const char* label, QWidget* control) {
        auto* text = new QLabel(QString::fromUtf8(label), box);
        text->setObjectName(QString::number(labelId));
        grid->addWidget(text, row, 0);
        grid->addWidget(control, row, 1);
        ++row;
        group.push_back(text);
        group.push_back(control);
    };
    m_address = new IpAddressEdit(box);
    m_address->setObjectName(QStringLiteral("40007"));
    add(m_ethernetGroup, 40018, "IP地址:", m_address);
    // The lists stay empty here; FillFromDevice adds the entries, and only for the connection type
    // in use.
    m_com = NewList(box, 40008);
    m_baud = NewList(box, 40009);
    m_dataBits = NewList(box, 40010);
    m_parity = NewList(box, 40011);
    m_stopBits = NewList(box, 40012);
    add(m_serialGroup, 40013, "串口号:", m_com);
    add(m_serialGroup, 40014, "比特率:", m_baud);
    add(m_serialGroup, 40015, "数据位:", m_dataBits);
    add(m_serialGroup, 40016, "校验位:", m_parity);
    add(m_serialGroup, 40017, "停止位:", m_stopBits);
    m_board = NewList(box, 40022);
    m_primary = NewList(box, 40024);
    m_secondary = NewList(box, 40026);
    m_timeout = NewList(box, 40028);
    m_eot = NewList(box, 40031);
    m_eos = NewList(box, 40032);
    add(m_gpibGroup, 40021, "板卡接口:", m_board);
    add(m_gpibGroup, 40023, "主地址:", m_primary);
    add(m_gpibGroup, 40025, "次地址:", m_secondary);
    add(m_gpibGroup, 40027, "超时设置:", m_timeout);
    add(m_gpibGroup, 40029, "EOT有效:", m_eot);
    add(m_gpibGroup, 40030, "EOS有效:", m_eos);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确 定"), this);
    ok->setObjectName(QStringLiteral("7027"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取 消"), this);
    cancel->setObjectName(QStringLiteral("7028"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    // Cancel leaves m_block as FillFromDevice read it, since OnOk is the only place that writes
    // the controls back.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The fill has to come before the modal loop starts. A dialog opened with show() would not pass
// through here and would show neither the right group nor the device's values.
int CDevIPAddress::exec()
{
    FillFromDevice();
    return QDialog::exec();
}

void CDevIPAddress::SetAddressText(const std::wstring& text)
{
    m_address->SetAddressText(text);
}

void CDevIPAddress::FillFromDevice()
{
    // Everything is hidden first, so at most one group is visible afterwards, and none without a
    // device or for a type that has no group.
    for (auto* group : {&m_ethernetGroup, &m_serialGroup, &m_gpibGroup})
        for (QWidget* w : *group)
            w->hide();
    if (!m_device)
        return;
    m_device->GetConnectInfo(m_block.model, m_block.comtype, m_block.ethernet, m_block.gpib, m_block.rs232,
                             m_block.usb);
    switch (m_block.comtype) {
    case 0:
        SetAddressText(DefaultDeviceAddress);
        // The default address stands only when the device holds no host. The host is widened byte
        // by byte, which is enough for the digits and dots of an address.
        if (const std::string host = m_block.ethernet.Host(); !host.empty())
            SetAddressText(std::wstring(host.begin(), host.end()));
        for (QWidget* w : m_ethernetGroup)
            w->show();
        break;
    case 1: {
        // Board and address lists start at 0, so a position is the value itself and needs no
        // offset in either direction.
        for (int i = 0; i <= 30; ++i) {
            m_board->addItem(QStringLiteral("GPIB%1").arg(i));
            m_primary->addItem(QString::number(i));
            m_secondary->addItem(QString::number(i));
        }
        // The position is also the timeout code stored in the block, so the order of
        // GpibTimeoutTexts must match those codes.
        for (const char16_t* text : GpibTimeoutTexts)
            m_timeout->addItem(TextOf(text));
        for (QComboBox* list : {m_eot, m_eos}) {
            list->addItem(QStringLiteral("0"));
            list->addItem(QStringLiteral("1"));
        }
        // The defaults first, then what the device holds.
        Select(m_board, 0);
        Select(m_primary, 2);
        Select(m_secondary, 0);
        Select(m_timeout, kGpibTimeoutDefault);
        Select(m_eot, 1);
        Select(m_eos, 0);
        // From here each default gives way to the device's value. A value the list lacks, such as
        // primary address 40, leaves the list without a selection rather than on its default, and
        // OK then keeps the 40.
        Select(m_board, m_block.gpib.boardIndex);
        Select(m_primary, m_block.gpib.primaryAddress);
        Select(m_secondary, m_block.gpib.secondaryAddress);
        Select(m_timeout, m_block.gpib.timeoutCode);
        Select(m_eot, m_block.gpib.eot);
        Select(m_eos, m_block.gpib.eos);
        for (QWidget* w : m_gpibGroup)
            w->show();
        break;
    }
    case 2: {
        for (int i = 1; i <= 31; ++i)
            m_com->addItem(QStringLiteral("COM%1").arg(i));
        for (unsigned rate : BaudRates)
            m_baud->addItem(QString::number(rate));
        for (const char* text : {"5", "6", "7", "8"})
            m_dataBits->addItem(QString::fromLatin1(text));
        // Parity and stop bits are stored as list positions, not as the numbers shown: EVEN is 2,
        // and stop bits "2" is also 2 because "1.5" takes position 1. Reordering the entries would
        // change what is stored.
        for (const char* text : {"NONE", "ODD", "EVEN", "MARK", "SPACE"})
            m_parity->addItem(QString::fromLatin1(text));
        for (const char* text : {"1", "1.5", "2"})
            m_stopBits->addItem(QString::fromLatin1(text));
        Select(m_com, 0);
        Select(m_baud, 12);
        Select(m_dataBits, 3);
        Select(m_parity, 0);
        Select(m_stopBits, 0);
        const RS232_PARAM& s = m_block.rs232;
        // Ports count from 1 and positions from 0, so COM3 is position 2. A stored port 0 shows as
        // COM1, and OK then stores 1.
        Select(m_com, s.comPort == 0 ? 0 : static_cast<int>(s.comPort) - 1);
        const auto rate = std::find(BaudRates.begin(), BaudRates.end(), s.baudRate);
        // A rate missing from the table clears the selection, which makes OnOk leave the stored
        // rate alone.
        Select(m_baud, rate == BaudRates.end() ? -1 : static_cast<int>(rate - BaudRates.begin()));
        // The list starts at 5 data bits, so 8 is position 3; anything below 5 shows as 5.
        Select(m_dataBits, s.byteSize < 5 ? 0 : s.byteSize - 5);
        Select(m_parity, s.parity);
        Select(m_stopBits, s.stopBits);
        for (QWidget* w : m_serialGroup)
            w->show();
        break;
    }
    default:
        break; // USB: no group
    }
}

// Gives the value a list stands for, its position plus the offset, or the stored value when
// nothing is selected. The offset must undo the shift made when filling: position 3 of the data
// bits with offset 5 gives 8 again.
template <class T> T CDevIPAddress::Take(QComboBox* list, T stored, int offset) const
{
    const int position = list->currentIndex();
    return position < 0 ? stored : static_cast<T>(position + offset);
}

void CDevIPAddress::OnOk()
{
    // The question comes before any field is written, so a refusal closes the dialog with m_block
    // unchanged and without a call to the owner.
    if (m_device && m_device->IsConnected() &&
        ShowPanelBox(L"设备已连接,点击\"确定\"将断开当前连接,是否继续?", L"配置提示",
                     winmsg::MB_OKCANCEL | winmsg::MB_ICONQUESTION) != winmsg::IDOK) {
        accept();
        return;
    }
    // Only the shown group is the user's: a GPIB or serial device keeps its stored address, a USB device
    // its ids, every device its flow control.
    switch (m_block.comtype) {
    case 0:
        m_block.ethernet.SetHost(m_address->Text());
        break;
    case 1: {
        GPIB_PARAM& g = m_block.gpib;
        g.boardIndex = Take(m_board, g.boardIndex);
        g.primaryAddress = Take(m_primary, g.primaryAddress);
        g.secondaryAddress = Take(m_secondary, g.secondaryAddress);
        g.timeoutCode = Take(m_timeout, g.timeoutCode);
        g.eot = Take(m_eot, g.eot);
        g.eos = Take(m_eos, g.eos);
        break;
    }
    case 2: {
        RS232_PARAM& s = m_block.rs232;
        s.comPort = Take(m_com, s.comPort, 1);
        // The rate is looked up in the table, as its position bears no fixed relation to its
        // value; the test for -1 guards the index.
        if (const int rate = m_baud->currentIndex(); rate >= 0)
            s.baudRate = BaudRates[static_cast<size_t>(rate)];
        s.byteSize = Take(m_dataBits, s.byteSize, 5);
        s.parity = Take(m_parity, s.parity);
        s.stopBits = Take(m_stopBits, s.stopBits);
        break;
    }
    default:
        break;
    }
    // This must follow the switch, because the owner receives the dialog itself and may read the
    // finished block from it. The address text is built from the four address fields whatever the
    // connection type.
    if (m_owner) {
        const std::string text = FormatStdString("%d.%d.%d.%d", m_address->Field(0), m_address->Field(1),
                                                 m_address->Field(2), m_address->Field(3));
        m_owner->ApplyConnectParams(std::wstring(text.begin(), text.end()), this);
    }
    accept();
}

// After OK this holds the user's choices, after a cancel the values read from the device.
ConnectBlock GetDeviceConnectParams(const CDevIPAddress& dialog)
{
    return dialog.Block();
}

} // namespace devprop
