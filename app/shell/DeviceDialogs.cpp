#include "app/shell/DeviceDialogs.h"

#include "app/sdk/IComponent.h"
#include "app/shell/services/GlobalNameTables.h"
#include "base/TextConvert.h"
#include "compat/winmsg/WinMsg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstring>

namespace shell {

namespace {

bool IsPowerMeter(const std::wstring& model)
{
    static const wchar_t* const kPowerMeters[] = {L"QW41", L"QW41H", L"QW43", L"QW45", L"QW46", L"QW46H"};
    for (const wchar_t* m : kPowerMeters)
        if (model == m)
            return true;
    return false;
}

} // namespace

std::wstring MakeDeviceLabel(const DeviceEntry& entry)
{
    std::wstring label = GetFamilyPrefix(entry.type) + L"-";
    switch (entry.comtype) {
    case 0:
        label +=
            L"IP:" + cwMultiByte2WideChar(std::string(entry.ip, strnlen(entry.ip, sizeof entry.ip)).c_str());
        break;
    case 1:
        label += L"GPIB:" + std::to_wstring(static_cast<unsigned>(entry.gpibPrimary)) + L"_" +
                 std::to_wstring(static_cast<unsigned>(entry.gpibSecondary));
        break;
    case 2:
        label += L"COM:" + std::to_wstring(static_cast<unsigned>(entry.comPort));
        break;
    case 3:
        label += L"USB:" + std::to_wstring(entry.usbInterface);
        break;
    default:
        break;
    }
    return label;
}

AddressDialog::AddressDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("155"));
    setWindowTitle(QStringLiteral("新建设备"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    m_model = new QComboBox(this);
    m_model->setObjectName(QStringLiteral("1001"));
    for (const auto& [row, model] : GetNameTables().models)
        m_model->addItem(QString::fromStdWString(model));
    form->addRow(QStringLiteral("设备型号:"), m_model);
    auto* type = new QComboBox(this);
    type->addItem(QStringLiteral("以太网 (LAN)"));
    type->setEnabled(false); // GPIB, RS-232 and USB come with the full connection dialog
    form->addRow(QStringLiteral("通讯方式:"), type);
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("1002"));
    m_address->setPlaceholderText(QStringLiteral("192.168.1.100"));
    m_address->setMaxLength(15);
    form->addRow(QStringLiteral("IP 地址:"), m_address);
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("1003"));
    m_port->setRange(1, 65535);
    form->addRow(QStringLiteral("端口:"), m_port);
    m_seven = new QCheckBox(QStringLiteral("七通道"), this);
    m_seven->setObjectName(QStringLiteral("1004"));
    form->addRow(QString(), m_seven);
    layout->addLayout(form);
    m_problem = new QLabel(this);
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setStyleSheet(QStringLiteral("color: #b00020;"));
    layout->addWidget(m_problem);
    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(m_model, &QComboBox::currentIndexChanged, this, &AddressDialog::OnModelChanged);
    connect(m_address, &QLineEdit::textChanged, this, &AddressDialog::Check);
    OnModelChanged();
    Check();
    resize(360, sizeHint().height());
}

void AddressDialog::OnModelChanged()
{
    // The instruments' own ports: 5025 for the power meters, 9988 for every other model.
    m_port->setValue(IsPowerMeter(m_model->currentText().toStdWString()) ? 5025 : 9988);
}

void AddressDialog::Check()
{
    // Four decimal numbers 0 to 255 between dots, nothing else.
    const QString text = m_address->text().trimmed();
    const QStringList parts = text.split(QLatin1Char('.'));
    bool ok = parts.size() == 4;
    for (const QString& part : parts) {
        bool number = false;
        const int value = part.toInt(&number);
        ok = ok && number && !part.isEmpty() && part.size() <= 3 && value >= 0 && value <= 255 &&
             !part.startsWith(QLatin1Char('+')) && !part.startsWith(QLatin1Char('-'));
    }
    m_ok->setEnabled(ok);
    m_problem->setText(ok || text.isEmpty() ? QString()
                                            : QStringLiteral("请输入 IPv4 地址,例如 192.168.1.100"));
}

DeviceEntry AddressDialog::Entry() const
{
    DeviceEntry entry;
    entry.type = m_model->currentText().toStdWString();
    entry.comtype = 0;
    entry.senvenChannel = m_seven->isChecked() ? 1 : 0;
    const QByteArray ip = m_address->text().trimmed().toLatin1();
    std::memcpy(entry.ip, ip.constData(),
                std::min<std::size_t>(static_cast<std::size_t>(ip.size()), sizeof entry.ip - 1));
    entry.port = m_port->value();
    return entry;
}

bool AddressDialogs::RunNewDevice(QWidget* parent, DeviceEntry& entry)
{
    AddressDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    entry = dialog.Entry();
    return true;
}

void AddressDialogs::RunSearch(QWidget*, IApp&)
{
    compat::winmsg::MessageBox(compat::winmsg::GetMainWindow(),
                               L"局域网搜索尚未提供。请用“新建”输入仪器的 IP 地址添加设备。", L"搜索设备",
                               compat::winmsg::MB_OK | compat::winmsg::MB_ICONINFORMATION);
}

} // namespace shell
