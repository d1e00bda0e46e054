// The download's progress window as the download reports to it: a finished download shows its full bar
// and where the files are; a failed one shows why in place of the progress, under the caption 下载失败,
// with the local file's reason in the suite's language. Offscreen; the failed window goes to the build
// folder's screenshots/download-failed.png.
#include "views/host/AnalysisProg.h"
#include "views/host/Download.h"

#include "base/ProgramFolder.h"
#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

namespace {

const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("DownloadProgressTests"));

// The window as it stands once the download's reports (given to report while it is up) have ended it.
struct Ended {
    QString caption, edit;
    bool barShown = false, doneShown = false, percentShown = false;
    int bar = 0, barMaximum = 0;
    QString button;
};

Ended RunProgress(const std::function<void(views::CAnalysisProg&)>& report, const std::string& shot = {})
{
    views::CAnalysisProg dialog;
    dialog.SetMessage(L"文件位于/data/run 目录下");
    dialog.startAction = [&dialog, report] { report(dialog); };
    Ended seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!dialog.Ended())
            return;
        watch.stop();
        seen.caption = dialog.windowTitle();
        seen.edit = dialog.findChild<QLineEdit*>("2012")->text();
        const auto* bar = dialog.findChild<QProgressBar*>("4036");
        seen.barShown = bar->isVisible();
        seen.bar = bar->value();
        seen.barMaximum = bar->maximum();
        seen.doneShown = dialog.findChild<QLabel*>("-1")->isVisible();
        seen.percentShown = dialog.findChild<QLabel*>("4037")->isVisible();
        auto* button = dialog.findChild<QPushButton*>("2");
        seen.button = button->text();
        if (!shot.empty()) {
            const std::filesystem::path shots =
                std::filesystem::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
            std::filesystem::create_directories(shots);
            dialog.grab().save(QString::fromStdString((shots / shot).string()));
        }
        button->click();
    });
    watch.start(10);
    dialog.exec();
    return seen;
}

} // namespace

TEST(DownloadProgress, AFinishedDownloadShowsItsFullBarAndWhereTheFilesAre)
{
    const Ended seen = RunProgress([](views::CAnalysisProg& d) {
        d.OnStart(100);
        d.OnProgress(40);
        d.OnProgress(100);
    });
    EXPECT_EQ(seen.caption, QString::fromUtf8("下载中..."));
    EXPECT_TRUE(seen.barShown);
    EXPECT_EQ(seen.bar, seen.barMaximum);
    EXPECT_EQ(seen.edit, QString::fromUtf8("文件位于/data/run 目录下"));
    EXPECT_EQ(seen.button, QString::fromUtf8("确定"));
}

// A download into a full folder, 40 % of the way: no bar, no 已完成：, the reason in Chinese.
TEST(DownloadProgress, AFailedDownloadShowsWhyInPlaceOfTheProgress)
{
    const std::wstring text = views::CDownload::LocalFailedText(L"/data/run/run_0001.qwd", ENOSPC);
    EXPECT_EQ(text, L"下载失败: 无法写入本地文件 /data/run/run_0001.qwd (磁盘空间已满)!");
    const Ended seen = RunProgress(
        [text](views::CAnalysisProg& d) {
            d.OnStart(100);
            d.OnProgress(40);
            d.OnFinish(text);
        },
        "download-failed.png");
    EXPECT_EQ(seen.caption, QString::fromUtf8("下载失败"));
    EXPECT_FALSE(seen.barShown);
    EXPECT_FALSE(seen.doneShown);
    EXPECT_FALSE(seen.percentShown);
    EXPECT_EQ(seen.edit.toStdWString(), text);
    EXPECT_EQ(seen.button, QString::fromUtf8("确定"));
}

TEST(DownloadProgress, ALocalFileThatCannotBeWrittenIsToldInTheSuitesLanguage)
{
    const struct {
        int error;
        const wchar_t* reason;
    } cases[] = {
        {ENOSPC, L"磁盘空间已满"},  {EDQUOT, L"超出磁盘配额"}, {EACCES, L"没有写入权限"},
        {EROFS, L"文件系统为只读"}, {ENOENT, L"文件夹不存在"}, {EIO, L"磁盘读写错误"},
        {12345, L"系统错误12345"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(views::CDownload::LocalFailedText(L"/d/f.qwd", c.error),
                  std::wstring(L"下载失败: 无法写入本地文件 /d/f.qwd (") + c.reason + L")!")
            << c.error;
}
