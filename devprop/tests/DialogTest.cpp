// The connection dialog on devices of each connection type (not connected, so no question is asked):
// only the shown group goes into the block, and the device is renamed after its new address.
#include "app/device/QwDevice.h"
#include "app/sdk/DeviceCreateInfo.h"
#include "compat/winmsg/headless/HeadlessWindow.h"
#include "devprop/analyser/CQWDevWnd.h"
#include "devprop/dialogs/CDevIPAddress.h"
#include "devprop/dialogs/CIntegSet.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace devprop;

namespace {

// The offscreen application of the program is made by PanelTest.cpp.

struct Stored {
    int comtype;
    const char* host;
    GPIB_PARAM gpib;
    RS232_PARAM rs232;
    USB_PARAM usb;
};

std::unique_ptr<device::QwDevice> MakeDevice(const Stored& s, const wchar_t* name)
{
    auto device = std::make_unique<device::QwDevice>();
    DeviceCreateInfo info;
    info.id = L"Name1";
    info.name = name;
    info.model = L"QW760";
    info.comtype = s.comtype;
    info.ethernet.SetHost(s.host);
    info.ethernet.port = 9988;
    info.gpib = s.gpib;
    info.rs232 = s.rs232;
    info.usb = s.usb;
    EXPECT_TRUE(device->Create(&info));
    return device;
}

ConnectBlock Read(IDevice& device)
{
    ConnectBlock b;
    device.GetConnectInfo(b.model, b.comtype, b.ethernet, b.gpib, b.rs232, b.usb);
    return b;
}

// Runs the dialog of the window for device; edit changes the controls before OK is pressed.
void RunDialog(CQWDevWnd& window, IDevice& device, const std::function<void(CDevIPAddress&)>& edit)
{
    CDevIPAddress dialog;
    dialog.SetDevice(&device);
    dialog.SetOwner(&window);
    QTimer::singleShot(0, &dialog, [&] {
        edit(dialog);
        dialog.findChild<QPushButton*>(QStringLiteral("7027"))->click();
    });
    dialog.exec();
}

} // namespace

TEST(ConnectionDialog, TakesOnlyTheShownGroupAndRenames)
{
    compat::winmsg::HeadlessUser user;
    const GPIB_PARAM gpib{1, 7, 3, 11, 1, 0};
    const RS232_PARAM rs232{4, 1000, 7, 2, 1, 0}; // a rate the list does not offer, hardware handshake
    const USB_PARAM usb{2, 0x1234, 0x5678};
    QWidget panel;
    CQWDevWnd window(&panel);

    // Ethernet: the address changes; the GPIB, serial and USB values stay as stored.
    auto ethernet = MakeDevice({0, "10.1.2.3", gpib, rs232, usb}, L"QW760-IP:10.1.2.3");
    window.AttachDevice(ethernet.get());
    RunDialog(window, *ethernet, [](CDevIPAddress& d) {
        EXPECT_FALSE(d.findChild<QWidget*>(QStringLiteral("40007"))->isHidden());
        EXPECT_TRUE(d.findChild<QWidget*>(QStringLiteral("40022"))->isHidden());
        d.SetAddressText(L"10.1.2.44");
    });
    ConnectBlock b = Read(*ethernet);
    EXPECT_EQ(b.ethernet.Host(), "10.1.2.44");
    EXPECT_EQ(b.ethernet.port, 9988);
    EXPECT_EQ(b.gpib.primaryAddress, 7);
    EXPECT_EQ(b.rs232.comPort, 4u);
    EXPECT_EQ(b.rs232.flowControl, 0);
    EXPECT_EQ(b.usb.vendorId, 0x1234);
    EXPECT_EQ(ethernet->GetName(), L"QW760-IP:10.1.2.44");

    // GPIB: board 0, primary address 2 chosen; the stored address and the serial block stay.
    auto gpibDevice = MakeDevice({1, "10.9.9.9", gpib, rs232, usb}, L"QW760-GPIB:1_7");
    window.AttachDevice(gpibDevice.get());
    RunDialog(window, *gpibDevice, [](CDevIPAddress& d) {
        EXPECT_TRUE(d.findChild<QWidget*>(QStringLiteral("40007"))->isHidden());
        auto* board = d.findChild<QComboBox*>(QStringLiteral("40022"));
        EXPECT_EQ(board->currentIndex(), 1);
        EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("40028"))->currentText(), QStringLiteral("1s"));
        board->setCurrentIndex(0);
        d.findChild<QComboBox*>(QStringLiteral("40024"))->setCurrentIndex(2);
    });
    b = Read(*gpibDevice);
    EXPECT_EQ(b.comtype, 1);
    EXPECT_EQ(b.gpib.boardIndex, 0);
    EXPECT_EQ(b.gpib.primaryAddress, 2);
    EXPECT_EQ(b.gpib.secondaryAddress, 3);
    EXPECT_EQ(b.gpib.timeoutCode, 11);
    EXPECT_EQ(b.ethernet.Host(), "10.9.9.9");
    EXPECT_EQ(b.rs232.baudRate, 1000u);
    EXPECT_EQ(b.usb.productId, 0x5678);
    EXPECT_EQ(gpibDevice->GetName(), L"QW760-GPIB:0_2");

    // Serial: a stored rate outside the list leaves the list unselected and the rate as it was.
    auto serial = MakeDevice({2, "10.8.8.8", gpib, rs232, usb}, L"QW760");
    window.AttachDevice(serial.get());
    RunDialog(window, *serial, [](CDevIPAddress& d) {
        EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("40009"))->currentIndex(), -1);
        EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("40008"))->currentIndex(), 3);
    });
    b = Read(*serial);
    EXPECT_EQ(b.rs232.baudRate, 1000u);
    EXPECT_EQ(b.rs232.comPort, 4u);
    EXPECT_EQ(b.rs232.byteSize, 7);
    EXPECT_EQ(b.rs232.flowControl, 0);
    EXPECT_EQ(b.ethernet.Host(), "10.8.8.8");
    EXPECT_EQ(serial->GetName(), L"QW760-COM:4"); // a name without "-" keeps its whole text

    // USB: no group is shown and nothing of the block changes; the name gets the interface number.
    auto usbDevice = MakeDevice({3, "10.7.7.7", gpib, rs232, usb}, L"QW760-USB:9");
    window.AttachDevice(usbDevice.get());
    RunDialog(window, *usbDevice, [](CDevIPAddress& d) {
        for (const char* id : {"40007", "40008", "40022"})
            EXPECT_TRUE(d.findChild<QWidget*>(QString::fromLatin1(id))->isHidden()) << id;
    });
    b = Read(*usbDevice);
    EXPECT_EQ(b.usb.interfaceNumber, 2);
    EXPECT_EQ(b.usb.vendorId, 0x1234);
    EXPECT_EQ(b.ethernet.Host(), "10.7.7.7");
    EXPECT_EQ(b.rs232.flowControl, 0);
    EXPECT_EQ(usbDevice->GetName(), L"QW760-USB:2");
    EXPECT_FALSE(window.findChild<QWidget*>(QStringLiteral("connect_set"))->isEnabled());
    EXPECT_TRUE(user.Questions().empty());

    window.ClearDevice();
    for (auto* d : {ethernet.get(), gpibDevice.get(), serial.get(), usbDevice.get()})
        d->Close(true);
}

TEST(ConnectionDialog, AddressTextFillsTheFourFields)
{
    IpAddressEdit edit;
    EXPECT_TRUE(edit.SetAddressText(L"192.168.300.7"));
    EXPECT_EQ(edit.Text(), "192.168.44.7"); // the low 8 bits of 300
    EXPECT_FALSE(edit.SetAddressText(L"1.2.3.4.5"));
    EXPECT_EQ(edit.Text(), "192.168.44.7");
}

TEST(PowerMeterIntegration, ClampsMinutesSecondsAndHours)
{
    CIntegSet dialog(1, 2, 3, 4);
    auto* minutes = dialog.findChild<QLineEdit*>(QStringLiteral("32890"));
    auto* hours = dialog.findChild<QLineEdit*>(QStringLiteral("32889"));
    minutes->setText(QStringLiteral("7"));
    QKeyEvent five(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("5"));
    minutes->setCursorPosition(1);
    QCoreApplication::sendEvent(minutes, &five);
    EXPECT_EQ(minutes->text(), QStringLiteral("59"));
    hours->setText(QStringLiteral("12000"));
    emit hours->editingFinished();
    EXPECT_EQ(hours->text(), QStringLiteral("9999"));
    dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
    EXPECT_EQ(dialog.Mode(), 1);
    EXPECT_EQ(dialog.Hours(), 9999);
    EXPECT_EQ(dialog.Minutes(), 59);
    EXPECT_EQ(dialog.Seconds(), 4);
}
