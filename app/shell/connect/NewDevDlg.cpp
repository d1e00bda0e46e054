/*
 * Shows the form for adding a device, fills it from an ini file and turns the user's choices into
 * a DeviceEntry. The constructor builds the controls and calls Load before it connects any change
 * signal; from then on ApplyModel and SelectConnection keep the visible fields in step with the
 * chosen model and connection. The row number in the model list is the shared key: it is the
 * device type in the file and decides power meter or analyser, and with it the port, the USB ids
 * and the allowed connections. On OK, accept checks the address, fills m_result and has Store
 * write it back for the next opening.
 */
#include "app/shell/connect/NewDevDlg.h"

#include "base/NameTables.h"
#include "compat/ini/PrivateProfile.h"
#include "compat/winmsg/WinMsg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <charconv>
#include <cstring>

namespace shell::connect {

namespace {

// The order of this table matters: a model's position is its row in the list, its DevType in the
// ini file and the number the row tests below compare with.
const std::vector<std::pair<int, std::wstring>>& Models()
{
    return Utility::GetNameTables().models;
}

int ModelCount()
{
    return static_cast<int>(Models().size());
}

// Rows from here to the end of the name table count as power meters, so a model appended to the
// table is treated as one too.
constexpr int kFirstPowerMeterRow = 8;

// The list rows follow this order. Load searches it for a stored rate and accept indexes it by
// row, so both directions rest on the same array.
constexpr int kBaudRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                              19200, 38400, 56000, 57600, 115200, 128000, 256000};
constexpr int kBaudCount = static_cast<int>(std::size(kBaudRates));
constexpr int kComCount = 31;
// The position, not the text, is what accept puts in the entry and Store writes: EVEN is 2.
// Reordering would change the meaning of files already written. The same holds for the stop bits,
// where row 1 is "1.5".
constexpr const char* kParities[] = {"NONE", "ODD", "EVEN", "MARK", "SPACE"};
constexpr const char* kStopBits[] = {"1", "1.5", "2"};
constexpr int kPowerMeterPort = 5025;
constexpr int kAnalyserPort = 9988;
// The USB identity of the power meters; the analysers have none.
constexpr std::uint16_t kPowerMeterVendorId = 1228;
constexpr std::uint16_t kPowerMeterProductId = 4635;
constexpr int kFlowControlNone = 2;

// Load, accept and Store each pair this array by index with the lists or the entry's fields, so
// all of them must keep the same order.
const char* const kGpibKeys[6] = {"BoardCard", "PrimaryAddr", "SecondAddr", "TimeOut", "Eot", "Eos"};

QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The value comes back as the file has it, with no range check; each caller that needs a limit
// applies its own.
int ReadInt(const std::string& file, const char* section, const char* key, int def)
{
    return static_cast<int>(GetPrivateProfileInt(section, key, def, file.c_str()));
}

// The wide parameter lets fields of different integer widths share one writer, and each is stored
// as decimal digits.
void WriteInt(const std::string& file, const char* section, const char* key, long long value)
{
    WritePrivateProfileString(section, key, std::to_string(value).c_str(), file.c_str());
}

// A list index, or first when the stored value names no entry of the list.
int IndexOrFirst(int index, int count)
{
    // This also catches -1, which a combo box gives as its current index when nothing is selected,
    // so the result can index an array of count entries.
    return index >= 0 && index < count ? index : 0;
}

QComboBox* MakeList(QWidget* parent, const char* id)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(id);
    return box;
}

QLabel* MakeLabel(QWidget* parent, const char* id, const char* text)
{
    auto* label = new QLabel(Text(text), parent);
    label->setObjectName(id);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

bool IsPowerMeterRow(int deviceType)
{
    // The upper bound keeps a number beyond the table from passing as a power meter.
    return deviceType >= kFirstPowerMeterRow && deviceType < ModelCount();
}

bool HasSevenChannelChoice(int deviceType)
{
    // These are row numbers, so inserting a model earlier in the table would move the check box to
    // other models.
    return deviceType == 2 || deviceType == 4 || deviceType == 6;
}

std::string CanonicalAddress(const std::string& text)
{
    std::string out;
    std::size_t pos = 0;
    for (int field = 0; field < 4; ++field) {
        // The last field takes all the remaining text. In "1.2.3.4.5" it is "4.5", where the
        // number ends before the text does, so the address is refused.
        const std::size_t end = field < 3 ? text.find('.', pos) : text.size();
        // Covers a missing dot ("1.2.3"), an empty field ("1..2.3" or a final dot) and more than
        // three characters. The missing dot is tested first because the length is meaningless
        // without an end.
        if (end == std::string::npos || end == pos || end - pos > 3)
            return {};
        unsigned value = 0;
        auto [stop, ec] = std::from_chars(text.data() + pos, text.data() + end, value);
        // from_chars accepts no spaces and no sign for an unsigned value, and the check on stop
        // refuses digits followed by other characters, such as "12a".
        if (ec != std::errc() || stop != text.data() + end || value > 254)
            return {};
        out += (field ? "." : "") + std::to_string(value);
        // Steps over the dot. After the third field this is at most the text's length, so the last
        // field is at worst empty and is caught by the length test.
        pos = end + 1;
    }
    return out;
}

CNewDevDlg::CNewDevDlg(std::string iniFile, QWidget* parent) : QDialog(parent), m_iniFile(std::move(iniFile))
{
    // No system menu and no close box: the dialog ends by its two buttons (or Escape, as Cancel).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(Text("新建设备"));
    setObjectName("155");

    auto* layout = new QVBoxLayout(this);
    auto* modelRow = new QHBoxLayout;
    modelRow->addWidget(MakeLabel(this, "modelLabel", "设备型号:"));
    m_model = MakeList(this, "1019");
    // Items are added in table order with none left out, which is what makes the list's index
    // usable as the device type.
    for (const auto& model : Models())
        m_model->addItem(QString::fromStdWString(model.second));
    modelRow->addWidget(m_model, 1);
    layout->addLayout(modelRow);

    auto* radioRow = new QHBoxLayout;
    m_radios = new QButtonGroup(this);
    const char* radioIds[4] = {"40003", "40004", "40005", "40006"};
    const char* radioTexts[4] = {"以太网", "GPIB", "RS232", "USB"};
    for (int i = 0; i < 4; ++i) {
        m_radio[i] = new QRadioButton(Text(radioTexts[i]), this);
        m_radio[i]->setObjectName(radioIds[i]);
        // The button's id in the group is the comtype value: 0 Ethernet, 1 GPIB, 2 RS-232, 3 USB.
        // The group also keeps the buttons exclusive.
        m_radios->addButton(m_radio[i], i);
        radioRow->addWidget(m_radio[i]);
    }
    m_radio[0]->setToolTip(Text("以太网通信"));
    m_radio[2]->setToolTip(Text("RS232通信"));
    // GPIB is kept but not offered.
    m_radio[1]->setVisible(false);
    m_radio[1]->setEnabled(false);
    radioRow->addStretch(1);
    layout->addLayout(radioRow);

    // Ethernet: the address and the port the model's family listens on.
    m_groups[0] = new QWidget(this);
    m_groups[0]->setObjectName("ethernetGroup");
    auto* ethernet = new QGridLayout(m_groups[0]);
    ethernet->setContentsMargins(0, 0, 0, 0);
    ethernet->addWidget(MakeLabel(m_groups[0], "40018", "IP地址:"), 0, 0);
    m_address = new QLineEdit(m_groups[0]);
    m_address->setObjectName("40007");
    m_address->setMaxLength(15);
    m_address->setPlaceholderText(Text("192.168.1.10"));
    ethernet->addWidget(m_address, 0, 1);
    ethernet->addWidget(MakeLabel(m_groups[0], "40019", "端口:"), 1, 0);
    m_port = new QLineEdit(m_groups[0]);
    m_port->setObjectName("40020");
    // The user can't edit the port; ShowPort sets it from the model's family.
    m_port->setReadOnly(true);
    ethernet->addWidget(m_port, 1, 1);
    layout->addWidget(m_groups[0]);

    // GPIB: six lists, empty as GPIB is not offered.
    m_groups[1] = new QWidget(this);
    m_groups[1]->setObjectName("gpibGroup");
    auto* gpib = new QGridLayout(m_groups[1]);
    gpib->setContentsMargins(0, 0, 0, 0);
    const char* gpibLabels[6][2] = {{"40021", "板卡:"}, {"40023", "主地址:"}, {"40025", "副地址:"},
                                    {"40027", "超时:"}, {"40029", "EOT:"},    {"40030", "EOS:"}};
    const char* gpibLists[6] = {"40022", "40024", "40026", "40028", "40031", "40032"};
    for (int i = 0; i < 6; ++i) {
        gpib->addWidget(MakeLabel(m_groups[1], gpibLabels[i][0], gpibLabels[i][1]), i, 0);
        m_gpib[i] = MakeList(m_groups[1], gpibLists[i]);
        gpib->addWidget(m_gpib[i], i, 1);
    }
    layout->addWidget(m_groups[1]);

    // RS-232: port, baud rate, data bits, parity, stop bits.
    m_groups[2] = new QWidget(this);
    m_groups[2]->setObjectName("rs232Group");
    auto* rs232 = new QGridLayout(m_groups[2]);
    rs232->setContentsMargins(0, 0, 0, 0);
    const char* rsLabels[5][2] = {{"40013", "串口:"},
                                  {"40014", "波特率:"},
                                  {"40015", "数据位:"},
                                  {"40016", "校验位:"},
                                  {"40017", "停止位:"}};
    // Addresses of the members, so that the loop below can create each list and store it in its
    // own field. The lists are filled only after that loop, when the pointers are set.
    QComboBox** rsLists[5] = {&m_com, &m_baud, &m_dataBits, &m_parity, &m_stopBits};
    const char* rsIds[5] = {"40008", "40009", "40010", "40011", "40012"};
    for (int i = 0; i < 5; ++i) {
        rs232->addWidget(MakeLabel(m_groups[2], rsLabels[i][0], rsLabels[i][1]), i, 0);
        *rsLists[i] = MakeList(m_groups[2], rsIds[i]);
        rs232->addWidget(*rsLists[i], i, 1);
    }
    // Row 0 is COM1, so the port number is the row plus one; Load and accept convert between them.
    for (int n = 1; n <= kComCount; ++n)
        m_com->addItem(QStringLiteral("COM%1").arg(n));
    for (int rate : kBaudRates)
        m_baud->addItem(QString::number(rate));
    // Rows 0 to 3 stand for 5 to 8 bits, hence the offset of 5 in Load and accept.
    for (int bits = 5; bits <= 8; ++bits)
        m_dataBits->addItem(QString::number(bits));
    for (const char* parity : kParities)
        m_parity->addItem(Text(parity));
    for (const char* stop : kStopBits)
        m_stopBits->addItem(Text(stop));
    layout->addWidget(m_groups[2]);

    m_seven = new QCheckBox(Text("7板卡"), this);
    m_seven->setObjectName("1027");
    m_seven->setToolTip(Text("当前设备是否为7张板卡"));
    layout->addWidget(m_seven);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(Text("添 加"), this);
    ok->setObjectName("1");
    ok->setToolTip(Text("添加设备"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(Text("取 消"), this);
    cancel->setObjectName("2");
    cancel->setToolTip(Text("取 消"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, this, &CNewDevDlg::accept);
    QObject::connect(cancel, &QPushButton::clicked, this, &CNewDevDlg::reject);

    // Runs before the connections below, so setting the lists and the check box here doesn't
    // trigger their handlers halfway through loading. Load therefore sets visibility, port and
    // group itself.
    Load();

    QObject::connect(m_model, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A list with no current row reports -1. The type then falls back to row 4, as in Load,
        // and ApplyModel is not run with an index that names no model.
        if (index < 0) {
            m_deviceType = 4;
            return;
        }
        ApplyModel(index);
    });
    // idClicked comes only from a user's click, not from setChecked, so SelectConnection can check
    // a button without calling itself again.
    QObject::connect(m_radios, &QButtonGroup::idClicked, this, [this](int id) { SelectConnection(id); });
    // The flag keeps its value while the box is hidden, so switching models and back does not lose
    // the choice.
    QObject::connect(m_seven, &QCheckBox::toggled, this, [this](bool on) { m_sevenChannel = on; });
}

// Brings stored values into the range of their controls as it goes, since the file may be missing,
// edited by hand or written for another model table.
void CNewDevDlg::Load()
{
    const std::string& f = m_iniFile;
    // As unsigned, a negative number becomes a very large one, so the single upper check further
    // down catches both ends: -1 turns into row 4.
    unsigned devType = static_cast<unsigned>(ReadInt(f, "Dev", "DevType", 0));
    int devConnect = ReadInt(f, "Dev", "DevConnect", 0);
    // A missing key counts as seven boards; a stored value other than 1 counts as not.
    m_sevenChannel = ReadInt(f, "Dev", "SenvenChannel", 1) == 1;

    char ip[48] = {};
    GetPrivateProfileString("Ethernet", "IP", "0.0.0.0", ip, sizeof ip, f.c_str());
    const std::string address = CanonicalAddress(ip);
    // A stored text that is no address shows as the control shows one: all fields at their top.
    m_address->setText(QString::fromStdString(address.empty() ? "255.255.255.255" : address));

    for (int i = 0; i < 6; ++i)
        m_gpib[i]->setCurrentIndex(ReadInt(f, "GPIB", kGpibKeys[i], 0));

    // The file holds the port number from 1: 3 selects row 2. A missing key gives 0, hence index
    // -1, and shows COM1.
    const int com = ReadInt(f, "RS232", "COM", 0);
    m_com->setCurrentIndex(IndexOrFirst(com - 1, kComCount));
    // A stored rate that is not in the list is taken as a list index; never a rate from outside it.
    const int baud = ReadInt(f, "RS232", "BaudRate", 0);
    // A stored 9600 is found at row 6. A stored 6 is no rate, so it is taken as row 6, which is
    // also 9600. A stored 12345 is neither and shows the first row, 110.
    int baudIndex = -1;
    for (int i = 0; i < kBaudCount; ++i)
        if (kBaudRates[i] == baud)
            baudIndex = i;
    m_baud->setCurrentIndex(baudIndex >= 0 ? baudIndex : IndexOrFirst(baud, kBaudCount));
    // 8 bits give row 3; a missing key gives -5 and so the first row, 5 bits.
    m_dataBits->setCurrentIndex(IndexOrFirst(ReadInt(f, "RS232", "ByteSize", 0) - 5, 4));
    m_parity->setCurrentIndex(IndexOrFirst(ReadInt(f, "RS232", "Parity", 0), 5));
    m_stopBits->setCurrentIndex(IndexOrFirst(ReadInt(f, "RS232", "StopBits", 0), 3));

    if (devType >= static_cast<unsigned>(ModelCount()))
        devType = 4;
    m_deviceType = static_cast<int>(devType);
    m_seven->setVisible(HasSevenChannelChoice(m_deviceType));
    m_seven->setChecked(m_sevenChannel);
    m_model->setCurrentIndex(m_deviceType);
    // Anything but 1, 2 or 3 means Ethernet, so the value can index m_radio.
    m_comType = devConnect >= 1 && devConnect <= 3 ? devConnect : 0;
    // Analysers connect by Ethernet only, so a connection stored for a power meter is dropped
    // here: DevType 0 with DevConnect 3 opens on Ethernet.
    if (!PowerMeter()) {
        m_comType = 0;
        for (int i = 1; i < 4; ++i)
            m_radio[i]->setEnabled(false);
    }
    m_radio[m_comType]->setChecked(true);
    ShowPort();
    ShowGroupOf(m_comType);
}

// Runs on each change of the model list. Going from one power meter to another keeps the chosen
// connection; going to an analyser forces Ethernet.
void CNewDevDlg::ApplyModel(int index)
{
    // Must come first, because PowerMeter and ShowPort decide by m_deviceType.
    m_deviceType = index;
    m_seven->setVisible(HasSevenChannelChoice(index));
    if (PowerMeter()) {
        m_radio[1]->setEnabled(true); // enabled, but it stays hidden
        m_radio[2]->setEnabled(true);
        m_radio[3]->setEnabled(true);
    } else {
        // Ethernet is selected before the others are disabled, so that the checked button isn't
        // left as one the user can't reach.
        SelectConnection(0);
        for (int i = 1; i < 4; ++i)
            m_radio[i]->setEnabled(false);
    }
    ShowPort();
}

// Shared by the user's click and by ApplyModel. After a click the button is already checked and
// setChecked changes nothing.
void CNewDevDlg::SelectConnection(int comType)
{
    m_comType = comType;
    m_radio[comType]->setChecked(true);
    ShowGroupOf(comType);
}

void CNewDevDlg::ShowGroupOf(int comType)
{
    // USB is 3 and matches no group, so choosing it hides all three.
    for (int i = 0; i < 3; ++i)
        m_groups[i]->setVisible(i == comType);
}

void CNewDevDlg::ShowPort()
{
    m_port->setText(QString::number(PowerMeter() ? kPowerMeterPort : kAnalyserPort));
}

// Replaces QDialog's handler for OK. Returning early without calling the base version keeps the
// dialog open with what the user typed.
void CNewDevDlg::accept()
{
    std::string address = CanonicalAddress(m_address->text().trimmed().toStdString());
    if (address.empty()) {
        // Only Ethernet needs a usable address. With RS-232 or USB the address field is hidden, so
        // the user is not stopped over text that is out of sight.
        if (m_comType == 0) {
            const std::wstring text = L"IP地址无效: \"" + m_address->text().toStdWString() +
                                      L"\"\n请输入以点分隔的四段数字, 每段 0 到 254, 例如 192.168.1.10。";
            compat::winmsg::MessageBox(nullptr, text, L"新建设备",
                                       compat::winmsg::MB_OK | compat::winmsg::MB_ICONWARNING);
            m_address->setFocus();
            m_address->selectAll();
            return;
        }
        address = "0.0.0.0"; // not used by this connection; never store what is no address
    }
    DeviceEntry r;
    r.type = Models()[static_cast<std::size_t>(m_deviceType)].second;
    r.comtype = m_comType;
    r.senvenChannel = m_sevenChannel ? 1 : 0;
    std::memcpy(r.ip, address.data(), std::min(address.size(), sizeof r.ip - 1));
    r.port = PowerMeter() ? kPowerMeterPort : kAnalyserPort;
    int* gpib[6] = {&r.gpibBoard, &r.gpibPrimary, &r.gpibSecondary, &r.gpibTimeout, &r.gpibEot, &r.gpibEos};
    for (int i = 0; i < 6; ++i)
        *gpib[i] = m_gpib[i]->currentIndex();
    // Back from the row to the port number, the reverse of the step in Load.
    r.comPort = m_com->currentIndex() + 1;
    // The rate itself goes into the entry, not its row. The guard matters here because an index of
    // -1 would read before the array.
    r.baudRate = kBaudRates[IndexOrFirst(m_baud->currentIndex(), kBaudCount)];
    r.byteSize = static_cast<std::uint8_t>(IndexOrFirst(m_dataBits->currentIndex(), 4) + 5);
    r.parity = static_cast<std::uint8_t>(IndexOrFirst(m_parity->currentIndex(), 5));
    r.stopBits = static_cast<std::uint8_t>(IndexOrFirst(m_stopBits->currentIndex(), 3));
    r.flowControl = kFlowControlNone;
    r.usbInterface = 0;
    r.usbVendorId = PowerMeter() ? kPowerMeterVendorId : 0;
    r.usbProductId = PowerMeter() ? kPowerMeterProductId : 0;
    // Set before Store, which reads m_result, and before the base accept, after which callers
    // fetch Result().
    m_result = r;
    Store();
    QDialog::accept();
}

void CNewDevDlg::Store() const
{
    // Every key on every OK, in this order; a file that cannot be written is no reason to refuse the
    // device.
    const std::string& f = m_iniFile;
    const DeviceEntry& r = m_result;
    // The row number has no place in DeviceEntry, which carries the model's name, so it comes from
    // the member.
    WriteInt(f, "Dev", "DevType", m_deviceType);
    WriteInt(f, "Dev", "DevConnect", r.comtype);
    WriteInt(f, "Dev", "SenvenChannel", r.senvenChannel);
    WritePrivateProfileString("Ethernet", "IP", r.ip, f.c_str());
    // Written but not read by Load, which derives the port from the model again; the same goes for
    // the USB keys below.
    WriteInt(f, "Ethernet", "PORT", r.port);
    const int gpib[6] = {r.gpibBoard, r.gpibPrimary, r.gpibSecondary, r.gpibTimeout, r.gpibEot, r.gpibEos};
    for (int i = 0; i < 6; ++i)
        WriteInt(f, "GPIB", kGpibKeys[i], gpib[i]);
    WriteInt(f, "RS232", "COM", r.comPort);
    // Stored as the rate, which Load looks up before it tries the number as a row.
    WriteInt(f, "RS232", "BaudRate", r.baudRate);
    WriteInt(f, "RS232", "ByteSize", r.byteSize);
    WriteInt(f, "RS232", "Parity", r.parity);
    WriteInt(f, "RS232", "StopBits", r.stopBits);
    WriteInt(f, "USB", "ClaimInterfaceNum", r.usbInterface);
    WriteInt(f, "USB", "ProductID", r.usbProductId);
    WriteInt(f, "USB", "VendorID", r.usbVendorId);
}

} // namespace shell::connect
