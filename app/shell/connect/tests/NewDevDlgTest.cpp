/*
 * Drives the new-device dialog through its widgets, found by their numeric object names, and
 * checks what they show, the entry returned and the ini file written. The fixture gives a test its
 * own ini file and replaces the message box with a recorder that answers IDOK at once, so a
 * refusal can be counted without blocking. Tests set widgets, click "1" for OK or "2" for Cancel,
 * then read the results back. The last two work without the fixture, on the address parser and on
 * the modal entry point.
 */
#include "app/shell/connect/NewDevDlg.h"

#include "app/shell/connect/ConnectDialogs.h"
#include "base/NameTables.h"
#include "base/ProgramFolder.h"
#include "compat/ini/PrivateProfile.h"
#include "compat/winmsg/WinMsg.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <sstream>

const auto* const kQt = testing::AddGlobalTestEnvironment(
    new support::OffscreenQt<compat::winmsg::QtMessageLayer>("ConnectDialogTests"));

namespace {

using namespace shell::connect;

class NewDevDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The test name in the path keeps tests from reading one another's file. ORVIX_DATA_DIR
        // must be set by now, since a std::string cannot be built from a null pointer.
        m_file = std::string(std::getenv("ORVIX_DATA_DIR")) + "/DevConfig_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
        std::remove(m_file.c_str());
        // The lambda captures this, so TearDown must put the old asker back before the fixture is
        // destroyed.
        m_previous = compat::winmsg::SetAsker([this](const compat::winmsg::Question& q) {
            m_questions.push_back(q);
            return compat::winmsg::IDOK;
        });
    }
    void TearDown() override { compat::winmsg::SetAsker(m_previous); }

    void Write(const std::string& text) { std::ofstream(m_file) << text; }
    // A missing file gives an empty string, just like an empty one; the refusal test uses this to
    // show that nothing was written.
    std::string Read() const
    {
        std::ifstream in(m_file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int Key(const char* section, const char* key) const
    {
        // A missing key gives -12345, so a key that was not written cannot pass for a stored 0 or
        // -1.
        return static_cast<int>(GetPrivateProfileInt(section, key, -12345, m_file.c_str()));
    }
    template <class W> static W* Child(QWidget& dialog, const char* id)
    {
        // The lookup matches the object name and the widget class, so the right id with the wrong
        // class also gives null.
        W* w = dialog.findChild<W*>(id);
        EXPECT_NE(w, nullptr) << id;
        return w;
    }

    std::string m_file;
    compat::winmsg::Asker m_previous;
    std::vector<compat::winmsg::Question> m_questions;
};

// Without a file: QW720, Ethernet, 0.0.0.0, port 9988, COM1, 110 baud, 5 data bits, NONE, one stop bit,
// no seven-channel box; OK writes all 19 keys in order and returns the entry.
TEST_F(NewDevDlgTest, OpensOnTheDefaultsAndOkWritesEveryKey)
{
    CNewDevDlg dialog(m_file);
    // A child's isVisible() is true only while its window is shown, so the visibility checks below
    // need this call.
    dialog.show();
    EXPECT_EQ(Child<QComboBox>(dialog, "1019")->currentText().toStdString(), "QW720");
    // The list is the program's model table, row by row.
    const auto& models = Utility::GetNameTables().models;
    ASSERT_EQ(Child<QComboBox>(dialog, "1019")->count(), static_cast<int>(models.size()));
    for (const auto& [row, name] : models)
        EXPECT_EQ(Child<QComboBox>(dialog, "1019")->itemText(row).toStdWString(), name);
    EXPECT_TRUE(Child<QRadioButton>(dialog, "40003")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(dialog, "40005")->isEnabled());
    EXPECT_FALSE(Child<QRadioButton>(dialog, "40004")->isVisible());
    EXPECT_EQ(Child<QLineEdit>(dialog, "40007")->text().toStdString(), "0.0.0.0");
    EXPECT_EQ(Child<QLineEdit>(dialog, "40020")->text().toStdString(), "9988");
    EXPECT_TRUE(Child<QLineEdit>(dialog, "40020")->isReadOnly());
    EXPECT_EQ(Child<QComboBox>(dialog, "40008")->currentText().toStdString(), "COM1");
    EXPECT_EQ(Child<QComboBox>(dialog, "40008")->count(), 31);
    EXPECT_EQ(Child<QComboBox>(dialog, "40009")->currentText().toStdString(), "110");
    EXPECT_EQ(Child<QComboBox>(dialog, "40009")->count(), 15);
    EXPECT_EQ(Child<QComboBox>(dialog, "40010")->currentText().toStdString(), "5");
    EXPECT_EQ(Child<QComboBox>(dialog, "40011")->currentText().toStdString(), "NONE");
    EXPECT_EQ(Child<QComboBox>(dialog, "40012")->currentText().toStdString(), "1");
    EXPECT_FALSE(Child<QCheckBox>(dialog, "1027")->isVisible());
    EXPECT_TRUE(Child<QLineEdit>(dialog, "40007")->isVisible());
    EXPECT_FALSE(Child<QComboBox>(dialog, "40008")->isVisible());
    EXPECT_TRUE(dialog.grab().save(QStringLiteral(SCREENSHOT_DIR "/NewDevDlg.png")));

    // click() runs the OK handler before it returns, so result, entry and file can be checked
    // straight away.
    Child<QPushButton>(dialog, "1")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(m_questions.empty());
    const DeviceEntry& r = dialog.Result();
    EXPECT_EQ(r.type, L"QW720");
    EXPECT_EQ(r.comtype, 0);
    EXPECT_STREQ(r.ip, "0.0.0.0");
    EXPECT_EQ(r.port, 9988);
    EXPECT_EQ(r.comPort, 1);
    EXPECT_EQ(r.baudRate, 110);
    EXPECT_EQ(r.byteSize, 5);
    EXPECT_EQ(r.flowControl, 2);
    EXPECT_EQ(r.gpibBoard, -1);
    EXPECT_EQ(r.usbVendorId, 0);
    // The box is hidden for QW720, yet its default state, on, is still stored as 1.
    EXPECT_EQ(r.senvenChannel, 1);
    EXPECT_TRUE(r.name.empty() && r.id.empty());

    const std::string text = Read();
    const char* keys[] = {"DevType=",
                          "DevConnect=",
                          "SenvenChannel=",
                          "IP=",
                          "PORT=",
                          "BoardCard=",
                          "PrimaryAddr=",
                          "SecondAddr=",
                          "TimeOut=",
                          "Eot=",
                          "Eos=",
                          "COM=",
                          "BaudRate=",
                          "ByteSize=",
                          "Parity=",
                          "StopBits=",
                          "ClaimInterfaceNum=",
                          "ProductID=",
                          "VendorID="};
    // The search for a key starts where the previous one was found. If DevConnect= stood before
    // DevType=, the search from DevType= would miss it and the test would fail.
    std::size_t at = 0;
    for (const char* key : keys) {
        const std::size_t found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << " in order in\n" << text;
        at = found;
    }
    EXPECT_EQ(Key("Ethernet", "PORT"), 9988);
    EXPECT_EQ(Key("RS232", "BaudRate"), 110);
}

// A stored device type out of range opens on QW760 with its box; a stored rate picks its entry, a small
// number that is no rate is taken as a list index; values outside the lists fall back to the first entry.
TEST_F(NewDevDlgTest, ReadsTheStoredEntriesAndKeepsListsInRange)
{
    Write("[Dev]\nDevType=99\nSenvenChannel=0\n[Ethernet]\nIP=192.168.1.77\n[RS232]\nCOM=40\nBaudRate=9600\n"
          "ByteSize=9\nParity=7\nStopBits=2\n");
    {
        CNewDevDlg dialog(m_file);
        dialog.show();
        EXPECT_EQ(Child<QComboBox>(dialog, "1019")->currentText().toStdString(), "QW760");
        EXPECT_TRUE(Child<QCheckBox>(dialog, "1027")->isVisible());
        EXPECT_FALSE(Child<QCheckBox>(dialog, "1027")->isChecked());
        EXPECT_EQ(Child<QLineEdit>(dialog, "40007")->text().toStdString(), "192.168.1.77");
        EXPECT_EQ(Child<QComboBox>(dialog, "40009")->currentText().toStdString(), "9600");
        EXPECT_EQ(Child<QComboBox>(dialog, "40008")->currentText().toStdString(), "COM1");
        EXPECT_EQ(Child<QComboBox>(dialog, "40010")->currentText().toStdString(), "5");
        EXPECT_EQ(Child<QComboBox>(dialog, "40011")->currentText().toStdString(), "NONE");
        EXPECT_EQ(Child<QComboBox>(dialog, "40012")->currentText().toStdString(), "2");
    }
    // 3 is row 3 of the list, counted from 0, hence 1200; 14 is the last of the 15 rows; 15 is one
    // past the end and 12345 is neither a rate nor a row, so both give 110.
    for (const auto& [stored, shown] :
         std::vector<std::pair<int, const char*>>{{3, "1200"}, {14, "256000"}, {15, "110"}, {12345, "110"}}) {
        Write("[RS232]\nBaudRate=" + std::to_string(stored) + "\n[Ethernet]\nIP=not an address\n");
        CNewDevDlg dialog(m_file);
        EXPECT_EQ(Child<QComboBox>(dialog, "40009")->currentText().toStdString(), shown) << stored;
        EXPECT_EQ(Child<QLineEdit>(dialog, "40007")->text().toStdString(), "255.255.255.255");
    }
}

// A power meter offers RS-232 and USB on port 5025; USB stores the meter's identity; going back to an
// analyser forces Ethernet and port 9988. The seven-channel flag is kept across models.
TEST_F(NewDevDlgTest, ThePowerMetersOfferTheirLinksAndTheAnalysersOnlyEthernet)
{
    CNewDevDlg dialog(m_file);
    dialog.show();
    auto* model = Child<QComboBox>(dialog, "1019");
    auto* rs232 = Child<QRadioButton>(dialog, "40005");
    auto* usb = Child<QRadioButton>(dialog, "40006");
    model->setCurrentIndex(8); // QW41
    EXPECT_TRUE(rs232->isEnabled());
    EXPECT_TRUE(usb->isEnabled());
    EXPECT_FALSE(Child<QRadioButton>(dialog, "40004")->isVisible());
    EXPECT_EQ(Child<QLineEdit>(dialog, "40020")->text().toStdString(), "5025");
    // RS-232 is chosen so that the switch to QW730 has a link to undo; starting from Ethernet, the
    // forced change would not show.
    rs232->click();
    EXPECT_TRUE(Child<QComboBox>(dialog, "40008")->isVisible());
    EXPECT_FALSE(Child<QLineEdit>(dialog, "40007")->isVisible());
    model->setCurrentIndex(2); // QW730
    EXPECT_TRUE(Child<QRadioButton>(dialog, "40003")->isChecked());
    EXPECT_FALSE(rs232->isEnabled());
    EXPECT_TRUE(Child<QLineEdit>(dialog, "40007")->isVisible());
    EXPECT_EQ(Child<QLineEdit>(dialog, "40020")->text().toStdString(), "9988");
    // The box starts checked, so one click clears the flag; the 0 expected in senvenChannel below
    // comes from here.
    Child<QCheckBox>(dialog, "1027")->click(); // off
    model->setCurrentIndex(13);                // QW46H: no box, the flag stays
    usb->click();
    Child<QLineEdit>(dialog, "40007")->setText("not used"); // hidden on USB: not checked, not stored
    Child<QPushButton>(dialog, "1")->click();
    // Acceptance shows that the hidden text skipped the address check, which would have refused
    // it.
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const DeviceEntry& r = dialog.Result();
    EXPECT_EQ(r.type, L"QW46H");
    EXPECT_EQ(r.comtype, 3);
    EXPECT_EQ(r.port, 5025);
    EXPECT_EQ(r.usbVendorId, 1228);
    EXPECT_EQ(r.usbProductId, 4635);
    EXPECT_EQ(r.usbInterface, 0);
    EXPECT_EQ(r.senvenChannel, 0);
    EXPECT_STREQ(r.ip, "0.0.0.0");
    EXPECT_EQ(Key("Dev", "DevType"), 13);
    EXPECT_EQ(Key("Dev", "DevConnect"), 3);
    EXPECT_EQ(Key("USB", "VendorID"), 1228);
}

// A bad address keeps the dialog open with a clear message and writes nothing; Cancel writes nothing either;
// a good address is written into the entry and the file.
TEST_F(NewDevDlgTest, ABadAddressIsRefusedWithAMessage)
{
    // The cases are a field above 254, too few fields, no text, too many fields, letters, and 255,
    // which is an ordinary byte value but over the limit here.
    for (const char* bad : {"192.168.1.300", "192.168.1", "", "1.2.3.4.5", "a.b.c.d", "255.255.255.255"}) {
        m_questions.clear();
        CNewDevDlg dialog(m_file);
        dialog.show();
        Child<QLineEdit>(dialog, "40007")->setText(bad);
        Child<QPushButton>(dialog, "1")->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << bad;
        // result() starts out as Rejected, so visibility is what tells a refused OK from a dialog
        // that closed.
        EXPECT_TRUE(dialog.isVisible()) << bad;
        ASSERT_EQ(m_questions.size(), 1u) << bad;
        EXPECT_NE(m_questions[0].text.find(L"IP地址无效"), std::wstring::npos);
        EXPECT_NE(m_questions[0].text.find(L"0 到 254"), std::wstring::npos);
        Child<QPushButton>(dialog, "2")->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(Read().empty()) << "nothing written for " << bad;
    }
    CNewDevDlg dialog(m_file);
    dialog.show();
    Child<QComboBox>(dialog, "1019")->setCurrentIndex(4);
    Child<QLineEdit>(dialog, "40007")->setText(" 10.0.0.07 ");
    Child<QPushButton>(dialog, "1")->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_STREQ(dialog.Result().ip, "10.0.0.7");
    EXPECT_EQ(dialog.DeviceType(), 4);
    char ip[32] = {};
    GetPrivateProfileString("Ethernet", "IP", "", ip, sizeof ip, m_file.c_str());
    EXPECT_STREQ(ip, "10.0.0.7");
}

// The result is the address without leading zeros, or an empty string if it is refused. Fields are
// decimal: 010 becomes 10, not the octal value 8. A sign, an empty field, a trailing dot or a
// four-digit field is refused too.
TEST(CanonicalAddress, FourFieldsOfZeroTo254)
{
    EXPECT_EQ(CanonicalAddress("192.168.001.010"), "192.168.1.10");
    EXPECT_EQ(CanonicalAddress("0.0.0.0"), "0.0.0.0");
    for (const char* bad : {"1.2.3.255", "1.2.3", "1..2.3", "1.2.3.4.", "-1.2.3.4", "1.2.3.4444", "+1.2.3.4"})
        EXPECT_EQ(CanonicalAddress(bad), "") << bad;
}

} // namespace

namespace {

// The entry point runs the dialog modally on DevConfig.ini of the data folder (created on OK) and copies
// what the user entered into the entry; Cancel leaves the entry as it was.
TEST(RunNewDeviceDialog, FillsTheEntryOnOkOnly)
{
    // Round one cancels and round two accepts, with the same input in both, so only the button
    // explains the different outcome.
    for (const char* button : {"2", "1"}) {
        // RunNewDeviceDialog blocks until the dialog closes, so the clicks must be queued
        // beforehand; the timer fires inside the dialog's own event loop, when the modal widget
        // exists.
        QTimer::singleShot(0, [button] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            modal->findChild<QComboBox*>("1019")->setCurrentIndex(9); // QW41H
            modal->findChild<QLineEdit*>("40007")->setText("127.0.0.3");
            modal->findChild<QPushButton*>(button)->click();
        });
        DeviceEntry entry;
        // The marker 77 shows whether the entry was touched: it survives Cancel and becomes 5025
        // on OK.
        entry.port = 77;
        int type = -1;
        const bool ok = RunNewDeviceDialog(nullptr, entry, &type);
        if (std::string(button) == "2") {
            EXPECT_FALSE(ok);
            EXPECT_EQ(entry.port, 77);
            continue;
        }
        ASSERT_TRUE(ok);
        EXPECT_EQ(type, 9);
        EXPECT_EQ(entry.type, L"QW41H");
        EXPECT_STREQ(entry.ip, "127.0.0.3");
        EXPECT_EQ(entry.port, 5025);
        EXPECT_EQ(DevConfigPath(), Utility::GetConfigFolder() + "/DevConfig.ini");
        EXPECT_EQ(GetPrivateProfileInt("Dev", "DevType", -1, DevConfigPath().c_str()), 9u);
    }
}

} // namespace
