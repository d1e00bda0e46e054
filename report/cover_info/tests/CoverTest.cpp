// The cover dialog offscreen, with the registry stand-in of the test's data folder (ORVIX_DATA_DIR) emptied
// for each test and the user's registry in a temporary folder that must stay untouched: the first start, the
// stored value read back by python's struct module, the field checks, and values too long for the stored 8192
// bytes. Writes the build folder's screenshots/report-cover.png.
#include "report/cover_info/CoverInfoValue.h"
#include "report/cover_info/DossierDlg.h"
#include "report/cover_info/IReportBase.h"

#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
namespace winmsg = compat::winmsg;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("DossierTests"));

// A registry of the test's own, and the boxes the dialog shows.
struct Rig {
    Rig()
    {
        std::string pattern = (fs::temp_directory_path() / "dossier-XXXXXX").string();
        folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        fs::remove(registry);
        winmsg::SetAsker([this](const winmsg::Question& q) {
            boxes.push_back(q.text);
            captions.push_back(q.caption);
            return winmsg::IDOK;
        });
        parent.resize(460, 560);
    }
    ~Rig()
    {
        winmsg::SetAsker({});
        std::error_code ec;
        fs::remove_all(folder, ec);
        fs::remove(registry, ec);
    }
    struct Release {
        void operator()(IReportBase* r) const { r->Release(); }
    };
    using Dialog = std::unique_ptr<IReportBase, Release>;
    Dialog Open()
    {
        Dialog d(GetDlgObjInterface());
        EXPECT_NE(d->Create(&parent), nullptr);
        return d;
    }
    static QString Text(IReportBase& d, int id)
    {
        auto* edit = d.GetHwnd()->findChild<QLineEdit*>(QString::number(id));
        return edit ? edit->text() : QStringLiteral("<none>");
    }
    static void Type(IReportBase& d, int id, const QString& text)
    {
        d.GetHwnd()->findChild<QLineEdit*>(QString::number(id))->setText(text);
    }
    // What read_cover_value.py prints.
    std::vector<std::string> Stored() const
    {
        const std::string command = std::string("/usr/bin/python3 ") + DOSSIER_VALUE_SCRIPT + " " + registry;
        std::vector<std::string> lines;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buffer[16384];
            while (std::fgets(buffer, sizeof buffer, p)) {
                std::string line(buffer);
                if (!line.empty() && line.back() == '\n')
                    line.pop_back();
                lines.push_back(line);
            }
            ::pclose(p);
        }
        return lines;
    }

    std::string folder;
    // The registry of the data folder the test program runs with.
    const std::string registry = std::string(std::getenv("ORVIX_DATA_DIR")) + "/Config/registry.ini";
    std::vector<std::wstring> boxes, captions;
    QWidget parent;
};

TEST(CoverDialog, FirstStartShowsTheDefaultsAndThePreviewText)
{
    Rig rig;
    Rig::Dialog d(GetDlgObjInterface());
    ReportCoverInfo info;
    info.labName = L"untouched";
    EXPECT_EQ(d->GetHwnd(), nullptr);
    EXPECT_FALSE(d->GetInfo(&info));
    EXPECT_EQ(info.labName, L"untouched");
    QWidget* window = d->Create(&rig.parent);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(d->Create(&rig.parent), window);
    EXPECT_EQ(window->objectName(), QStringLiteral("7000"));
    const std::pair<int, const char*> expected[] = {
        {7001, "未加载LOGO图片"}, {5026, "未填写"}, {5029, "QW"},     {5006, "35"},    {5009, "25"},
        {5012, "0.15"},           {5015, "未填写"}, {5014, "未填写"}, {5016, "未填写"}};
    for (const auto& [id, text] : expected)
        EXPECT_EQ(Rig::Text(*d, id), QString::fromUtf8(text)) << id;
    // The hidden test time reads the local time, two blanks between date and time.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d  \\d\\d:\\d\\d:\\d\\d$"))
                    .match(Rig::Text(*d, 5008))
                    .hasMatch())
        << Rig::Text(*d, 5008).toStdString();

    rig.parent.show();
    d->Show(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.parent));
    const QImage shot = rig.parent.grab().toImage();
    // The preview is black with the white text in its middle.
    QWidget* preview = window->findChild<QWidget*>(QStringLiteral("7002"));
    ASSERT_NE(preview, nullptr);
    const QImage box = preview->grab().toImage();
    EXPECT_EQ(box.pixelColor(3, 3), QColor(0, 0, 0));
    int white = 0;
    for (int x = 0; x < box.width(); ++x)
        white += box.pixelColor(x, box.height() / 2).lightness() > 200 ? 1 : 0;
    EXPECT_GT(white, 3);
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    EXPECT_TRUE(shot.save(QString::fromStdString((shots / "report-cover.png").string())));
}

TEST(CoverDialog, TheStoredValueIsReadBackByStructAndRestoredEvenWithAnEmptyField)
{
    Rig rig;
    {
        Rig::Dialog d = rig.Open();
        Rig::Type(*d, 5003, QStringLiteral("计量院"));
        Rig::Type(*d, 5005, QString());
        Rig::Type(*d, 5026, QStringLiteral("张三, 李四"));
        Rig::Type(*d, 5006, QStringLiteral("120.5"));
        Rig::Type(*d, 5009, QStringLiteral("-5.5"));
        Rig::Type(*d, 5016, QStringLiteral("某厂"));
        ReportCoverInfo info;
        ASSERT_TRUE(d->GetInfo(&info));
        EXPECT_EQ(info.labPosition, L"");
        EXPECT_DOUBLE_EQ(info.temperature, -5.5);
        EXPECT_EQ(info.testTime, Rig::Text(*d, 5008).toStdWString());
    }
    const std::vector<std::string> stored = rig.Stored();
    const std::vector<std::string> expected = {
        "8192",      "未加载LOGO图片", "计量院",  "",       "张三, 李四", "QW",
        "120.50000", "-5.50000",       "0.15000", "未填写", "未填写",     "某厂"};
    EXPECT_EQ(stored, expected);
    // Kept with the data folder: the user's own registry holds nothing of this run.
    EXPECT_FALSE(fs::exists(rig.folder + "/Orvix/registry.ini"));

    // The next start takes every field by its position: the empty place and the fields after it too.
    Rig::Dialog again = rig.Open();
    EXPECT_EQ(Rig::Text(*again, 5003), QStringLiteral("计量院"));
    EXPECT_EQ(Rig::Text(*again, 5005), QString());
    EXPECT_EQ(Rig::Text(*again, 5026), QStringLiteral("张三, 李四"));
    EXPECT_EQ(Rig::Text(*again, 5006), QStringLiteral("120.5"));
    EXPECT_EQ(Rig::Text(*again, 5009), QStringLiteral("-5.5"));
    EXPECT_EQ(Rig::Text(*again, 5016), QStringLiteral("某厂"));
}

TEST(CoverDialog, FieldChecksShowTheirMessageAndKeepTheText)
{
    const std::wstring hundred(100, L'测'), more(101, L'测');
    struct Case {
        int id;
        std::wstring text;
        const wchar_t* message; // null: passes
    } cases[] = {
        {5009, L"-5.5", nullptr},
        {5009, L"5-", nullptr},
        {5009, L"--5", L"含无效符号,请正确设置温度(仅数字或可为小数)!"},
        {5009, L"5.5.5", L"含无效符号,请正确设置温度(仅数字或可为小数)!"},
        {5006, L"-5", L"含无效符号,请正确设置光照强度(仅数字或可为小数)!"},
        {5006, L"", nullptr},
        {5012, L"0.15", nullptr},
        {5012, L"1e3", L"含无效符号,请正确设置实验室风速(仅数字或可为小数)!"},
        {5003, hundred, nullptr},
        {5003, more, L"设置单位名称过长,请不要超过100字!"},
        {5026, more, L"设置测试人员过长,请不要超过100字!\n(若有多个测试人员可用空格\" \"或逗号\",\"分割) "},
        {5016, more, L"设置被测设备制造商过长,请不要超过100字!"},
        // Two code units a character: 51 of them are 102 units.
        {5029, std::wstring(51, L'\U0001F600'), L"设置测试仪器过长,请不要超过100字!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dossier::CheckCoverField(c.id, c.text), c.message ? c.message : L"") << c.id;

    // In the window: leaving the field shows the message; the text stays and the focus comes back.
    Rig rig;
    Rig::Dialog d = rig.Open();
    rig.parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.parent));
    auto* temperature = d->GetHwnd()->findChild<QLineEdit*>(QStringLiteral("5009"));
    auto* other = d->GetHwnd()->findChild<QLineEdit*>(QStringLiteral("5003"));
    temperature->setFocus();
    temperature->setText(QStringLiteral("--5"));
    other->setFocus();
    ASSERT_EQ(rig.boxes.size(), 1u);
    EXPECT_EQ(rig.boxes[0], L"含无效符号,请正确设置温度(仅数字或可为小数)!");
    EXPECT_EQ(rig.captions[0], L"设置提示");
    EXPECT_EQ(temperature->text(), QStringLiteral("--5"));
    EXPECT_TRUE(temperature->hasFocus());
}

TEST(CoverValue, ATextLongerThanTheValueIsCutAtACharacterAndTheLaterFieldsStay)
{
    ReportCoverInfo info = dossier::DefaultCoverInfo("/opt/program");
    info.mdevManufacturer = L"厂家";
    // The value holds 4096 units. The logo path "/opt/program/Config/report_logo.png" takes 35 + 1, the
    // closing terminator 1 and labName's own 1; the fields after it need 51 whole (检测单位地址 7, 未填写 4,
    // QW 3, 35.00000 9, 25.00000 9, 0.15000 8, 未填写 4 twice, 厂家 3): 4007 units are left for labName,
    // and the two-unit character at 4006 does not fit.
    info.labName = std::wstring(4006, L'a') + L"\U0001F600" + std::wstring(40, L'b');
    const dossier::CoverValue value = dossier::BuildCoverInfoValue(info);
    ASSERT_EQ(value.bytes.size(), 8192u);
    EXPECT_EQ(value.cutFields, std::vector<std::string>{"labName"});

    ReportCoverInfo back;
    EXPECT_EQ(dossier::ParseCoverInfoValue(value.bytes, back), 11);
    EXPECT_EQ(back.logoPath, info.logoPath);
    EXPECT_EQ(back.labName, std::wstring(4006, L'a'));
    EXPECT_EQ(back.labPosition, info.labPosition);
    EXPECT_EQ(back.person, info.person);
    EXPECT_DOUBLE_EQ(back.airSpeed, 0.15);
    EXPECT_EQ(back.mdevManufacturer, L"厂家");

    // A later field too long for what is left is cut in its turn, never past the buffer's end.
    info.labName = L"lab";
    info.mdevManufacturer = std::wstring(9000, L'm');
    const dossier::CoverValue tail = dossier::BuildCoverInfoValue(info);
    ASSERT_EQ(tail.bytes.size(), 8192u);
    EXPECT_EQ(tail.cutFields, std::vector<std::string>{"mdevManufacturer"});
    EXPECT_EQ(dossier::ParseCoverInfoValue(tail.bytes, back), 11);
    EXPECT_EQ(back.labName, L"lab");
    // 4096 units less the 88 before it, its terminator and the closing one: it fills up to unit 4093.
    EXPECT_EQ(back.mdevManufacturer, std::wstring(4006, L'm'));
    EXPECT_EQ(tail.bytes[8186], 'm');
    for (size_t i = 8188; i < 8192; ++i)
        EXPECT_EQ(tail.bytes[i], 0) << i;

    // Data that ends inside a field leaves it and the later fields as they were.
    ReportCoverInfo shortInfo = dossier::DefaultCoverInfo("/p");
    shortInfo.labName = L"lab";
    const std::vector<uint8_t> all = dossier::BuildCoverInfoValue(shortInfo).bytes;
    std::vector<uint8_t> head(all.begin(),
                              all.begin() + 2 * static_cast<long>(shortInfo.logoPath.size() + 3));
    ReportCoverInfo partial;
    partial.labName = L"kept";
    EXPECT_EQ(dossier::ParseCoverInfoValue(head, partial), 1);
    EXPECT_EQ(partial.logoPath, shortInfo.logoPath);
    EXPECT_EQ(partial.labName, L"kept");
}

} // namespace

TEST(CoverDialog, AWindowItsParentDestroyedFirstIsReleasedWithoutTouchingIt)
{
    // A report view's export dialog may go (and its children with it) before the view releases the cover.
    Rig rig;
    IReportBase* d = GetDlgObjInterface();
    auto* parent = new QWidget;
    ASSERT_NE(d->Create(parent), nullptr);
    delete parent;
    EXPECT_EQ(d->GetHwnd(), nullptr);
    ReportCoverInfo info;
    info.labName = L"untouched";
    EXPECT_FALSE(d->GetInfo(&info));
    EXPECT_EQ(info.labName, L"untouched");
    d->Show(1);
    d->Release();
}
