#include "devprop/qw750/CNewQWDevWnd.h"

#include "app/device/IDevController.h"
#include "base/ProgramFolder.h"
#include "devprop/dialogs/CDevIPAddress.h"
#include "devprop/dialogs/CFilterDlg.h"
#include "devprop/dialogs/CRangeDlg.h"
#include "devprop/dialogs/CScalingDlg.h"
#include "devprop/dialogs/CSyncDlg.h"
#include "devprop/dialogs/CUpdateRateDlg.h"
#include "devprop/sheets/CHarmicDlg.h"
#include "devprop/sheets/CIntegDlg.h"
#include "devprop/sheets/CWiringDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace devprop {

const std::vector<const char*>& CNewQWDevWnd::ConnectedButtons()
{
    static const std::vector<const char*> kNames = {
        "updaRateUI", "hold",      "configInteg", "disconnectQWDev", "configRange",
        "wringCfg",   "filterCfg", "extCfg",      "syncCfg",         "harmicCfg"};
    return kNames;
}

CNewQWDevWnd::CNewQWDevWnd(QWidget* panel) : AnalyserWindow(panel)
{
    setObjectName(QStringLiteral("CNewQWDevWnd"));
    auto* outer = new QVBoxLayout(this);
    auto button = [this](QWidget* parent, const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumHeight(34);
        m_buttons[b->objectName()] = b;
        connect(b, &QPushButton::clicked, this, [this, name = b->objectName()] { OnClick(name); });
        return b;
    };
    auto* link = new QGroupBox(QStringLiteral("设备连接"), this);
    auto* linkRow = new QHBoxLayout(link);
    linkRow->addWidget(button(link, "connectQWDev", "连 接"));
    linkRow->addWidget(button(link, "disconnectQWDev", "断 开"));
    outer->addWidget(link);

    auto* hold = new QGroupBox(QStringLiteral("保持"), this);
    auto* holdRow = new QHBoxLayout(hold);
    QPushButton* holdButton = button(hold, "hold", "");
    holdButton->setFixedSize(96, 40);
    holdButton->setIconSize(QSize(92, 36));
    holdButton->setFlat(true);
    holdRow->addWidget(holdButton);
    holdRow->addStretch(1);
    outer->addWidget(hold);

    auto* settings = new QGroupBox(QStringLiteral("参数设置"), this);
    auto* grid = new QGridLayout(settings);
    struct Entry {
        const char* name;
        const char* text;
    };
    static constexpr Entry kSettings[] = {{"updaRateUI", "更新率设置"}, {"configRange", "量程设置"},
                                          {"filterCfg", "滤波设置"},    {"extCfg", "传感器设置"},
                                          {"syncCfg", "同步源设置"},    {"harmicCfg", "谐波设置"},
                                          {"configInteg", "积分设置"},  {"wringCfg", "接线设置"}};
    int i = 0;
    for (const Entry& e : kSettings) {
        grid->addWidget(button(settings, e.name, e.text), i / 2, i % 2);
        ++i;
    }
    outer->addWidget(settings);

    auto* connectSet = new QGroupBox(QStringLiteral("连接参数"), this);
    connectSet->setObjectName(QStringLiteral("connect_set"));
    m_connectSet = connectSet;
    (new QHBoxLayout(connectSet))->addWidget(button(connectSet, "configConnect", "连接参数设置"));
    outer->addWidget(connectSet);
    outer->addStretch(1);

    RefreshHoldPicture();
    SetControlsEnabled(false);
}

void CNewQWDevWnd::AttachDevice(IDevice* device)
{
    if (!AttachTo(device, {DevEvent::Connected, DevEvent::Disconnected}))
        return;
    m_connectSet->setEnabled(ConnectionType() != 3);
    if (Controller())
        PostConnectionReport(device->IsConnected());
}

void CNewQWDevWnd::OnConnectionReport(bool connected)
{
    RefreshHoldPicture();
    SetControlsEnabled(connected);
}

void CNewQWDevWnd::SetControlsEnabled(bool connected)
{
    for (const char* name : ConnectedButtons())
        if (auto found = m_buttons.find(QString::fromLatin1(name)); found != m_buttons.end())
            found->second->setEnabled(connected);
    if (auto found = m_buttons.find(QStringLiteral("connectQWDev")); found != m_buttons.end())
        found->second->setEnabled(!connected);
}

void CNewQWDevWnd::RefreshHoldPicture()
{
    const auto found = m_buttons.find(QStringLiteral("hold"));
    const std::string folder = Utility::GetProgramFolder();
    if (found == m_buttons.end() || folder.empty())
        return;
    bool on = false;
    if (Controller() && IsDeviceConnected()) {
        if (Controller()->GetHold(on) != 0)
            return; // the picture keeps the last state read
    }
    const QString picture = on ? QStringLiteral("/skin/Property/button_hold.png")
                               : QStringLiteral("/skin/Property/button_normal.png");
    found->second->setIcon(QIcon(QString::fromStdString(folder) + picture));
    found->second->setToolTip(on ? QStringLiteral("HOLD") : QStringLiteral("RUN"));
}

void CNewQWDevWnd::ToggleHold()
{
    if (Controller() && IsDeviceConnected()) {
        bool on = false;
        if (Controller()->GetHold(on) == 0)
            Controller()->SetHold(on ? 0 : 1);
    }
    RefreshHoldPicture();
}

void CNewQWDevWnd::OnClick(const QString& name)
{
    if (!Device())
        return;
    QWidget* panel = parentWidget();
    auto plain = [&](auto make) {
        QueryController();
        auto dialog = make(Device(), Controller(), panel);
        RunDeviceDialog(*dialog);
    };
    auto sheet = [&](auto* dialog) {
        std::unique_ptr<std::remove_pointer_t<decltype(dialog)>> owned(dialog);
        owned->SetDevice(Device());
        owned->InitPages();
        RunDeviceDialog(*owned);
    };
    if (name == QLatin1String("connectQWDev")) {
        ConnectDevice();
    } else if (name == QLatin1String("disconnectQWDev")) {
        DisconnectDevice();
    } else if (name == QLatin1String("hold")) {
        ToggleHold();
    } else if (name == QLatin1String("configConnect")) {
        CDevIPAddress dialog(panel);
        dialog.SetDevice(Device());
        dialog.SetOwner(this);
        RunDeviceDialog(dialog);
    } else if (name == QLatin1String("updaRateUI")) {
        plain([](IDevice* d, device::IDevController* c, QWidget* p) {
            return std::make_unique<CUpdateRateDlg>(d, c, p);
        });
    } else if (name == QLatin1String("configRange")) {
        plain([](IDevice* d, device::IDevController* c, QWidget* p) {
            return std::make_unique<CRangeDlg>(d, c, p);
        });
    } else if (name == QLatin1String("filterCfg")) {
        plain([](IDevice* d, device::IDevController* c, QWidget* p) {
            return std::make_unique<CFilterDlg>(d, c, p);
        });
    } else if (name == QLatin1String("extCfg")) {
        plain([](IDevice* d, device::IDevController* c, QWidget* p) {
            return std::make_unique<CScalingDlg>(d, c, p);
        });
    } else if (name == QLatin1String("syncCfg")) {
        plain([](IDevice* d, device::IDevController* c, QWidget* p) {
            return std::make_unique<CSyncDlg>(d, c, p);
        });
    } else if (name == QLatin1String("configInteg")) {
        sheet(new CIntegDlg(panel));
    } else if (name == QLatin1String("wringCfg")) {
        sheet(new CWiringDlg(panel));
    } else if (name == QLatin1String("harmicCfg")) {
        sheet(new CHarmicDlg(panel));
    }
}

void CNewQWDevWnd::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

} // namespace devprop
