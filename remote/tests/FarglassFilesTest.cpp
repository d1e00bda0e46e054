// Farglass's file-transfer and chat windows on a real X display (Xvfb), against the Python peer's file and
// chat server: both sides listed, a file received with its progress and history, then a chat both ways;
// written as farglass_filetransfer.png and farglass_chat.png into the build's screenshots folder. The test
// runs itself a second time as the child that has the display (QT_QPA_PLATFORM=xcb).
#include "remote/app/ChatDialog.h"
#include "remote/app/ExtensionWindows.h"
#include "remote/app/FileTransferDialog.h"
#include "remote/app/FrameWindow.h"
#include "remote/app/RVWviewerApp.h"
#include "base/ProgramFolder.h"
#include "remote/tests/X11Peer.h"
#include "remote/tests/FrameWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace remote::test {
namespace {

namespace fs = std::filesystem;

bool HasItem(QTreeWidget* list, const QString& text)
{
    return !list->findItems(text, Qt::MatchExactly, 0).isEmpty();
}

TEST(FarglassFiles, WindowsChild)
{
    if (!std::getenv("FARGLASS_FILES_CHILD"))
        GTEST_SKIP() << "run by FarglassFiles.FileTransferAndChatWindows";
    int argc = 1;
    char name[] = "FarglassFilesTests";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    const fs::path base = fs::path(std::getenv("ORVIX_DATA_DIR")) / "farglass-files";
    fs::remove_all(base);
    const fs::path served = base / "served" / "data";
    const fs::path local = base / "local";
    fs::create_directories(served / "logs");
    fs::create_directories(local / "reports");
    {
        std::mt19937 gen(5);
        std::string bytes(3 * 1000 * 1000, '\0');
        for (char& c : bytes)
            c = char(gen());
        std::ofstream(served / "capture.bin", std::ios::binary) << bytes;
    }
    std::ofstream(served / "setup.txt") << "range 300 V\n";
    std::ofstream(local / "notes.txt") << "bench notes\n";

    const std::string script =
        R"js({"width": 640, "height": 400, "name": "Bench analyser (QW760)", "files": {"root": ")js" +
        (base / "served").string() + R"js("}, "chat": {"answer": "Measuring: U1 229.8 V, I1 4.91 A\n"}})js";
    ChildProcess peer({"/usr/bin/python3", RFB_PEER, "--script", script}, {}, true);
    const int port = ReadPeerPort(peer);
    ASSERT_NE(port, 0);

    RVWviewerApp viewer;
    viewer.Options().QuickOption = 8;
    viewer.Options().autoDetect = false;
    viewer.Options().AutoReconnect = 0;
    viewer.Options().preferred_encoding = 0;
    ASSERT_TRUE(viewer.NewConnection("127.0.0.1", port));
    FrameWindow* frame = OnlyFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(ProcessEventsUntil([&] { return frame->Connection().Running(); }));
    ASSERT_TRUE(ProcessEventsUntil([&] { return frame->Connection().RectanglesDecoded(0) > 0; }));

    const std::string folder = ShotFolder();
    frame->SysCommand(50100);
    FileTransferDialog* files = frame->Extensions().FileTransferWindow();
    ASSERT_NE(files, nullptr);
    // The access request a second after opening, then the drive list.
    ASSERT_TRUE(ProcessEventsUntil([&] { return HasItem(files->RemoteList(), "[ C: ]"); }));
    EXPECT_TRUE(frame->Connection().UpdatesPaused());
    files->ListLocal(local.string() + "/");
    files->ListRemote("C:\\data\\");
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return HasItem(files->RemoteList(), "capture.bin") && !frame->Extensions().Files().Busy(); }));
    files->Select(false, {"capture.bin"});
    files->Receive();
    // The window's own close box does nothing while a transfer runs (its Close button is hidden then).
    files->close();
    EXPECT_TRUE(files->isVisible());
    EXPECT_TRUE(frame->Connection().UpdatesPaused());
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return !frame->Extensions().Files().Transferring() && HasItem(files->LocalList(), "capture.bin");
    }));
    EXPECT_EQ(fs::file_size(local / "capture.bin"), 3u * 1000 * 1000);
    EXPECT_TRUE(files->findChild<QLabel*>("1075")->text() == "File 1/1");
    EXPECT_TRUE(files->findChild<QLabel*>("1129")->text().startsWith("100%"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(files->grab().save(QString::fromStdString(folder + "/farglass_filetransfer.png")));
    // The history holds the whole transfer.
    QComboBox* history = files->findChild<QComboBox*>("1077");
    QStringList lines;
    for (int i = 0; i < history->count(); ++i)
        lines << history->itemText(i);
    EXPECT_TRUE(lines.join("\n").contains("Transfer completed")) << lines.join("\n").toStdString();
    // Sorting by size: the first click descending, the second ascending with the folders first.
    QTreeWidget* remoteList = files->RemoteList();
    emit remoteList->header()->sectionClicked(1);
    EXPECT_EQ(remoteList->topLevelItem(0)->text(0), "capture.bin");
    emit remoteList->header()->sectionClicked(1);
    EXPECT_EQ(remoteList->topLevelItem(0)->text(1), "Folder");
    EXPECT_EQ(remoteList->topLevelItem(remoteList->topLevelItemCount() - 1)->text(0), "capture.bin");
    // A remote folder made, a local file renamed.
    files->Select(false, {});
    files->NewFolder("made");
    EXPECT_TRUE(ProcessEventsUntil([&] { return HasItem(files->RemoteList(), "[ made ]"); }));
    EXPECT_TRUE(fs::is_directory(served / "made"));
    files->Select(true, {"notes.txt"});
    files->RenameSelected("notes-old.txt");
    EXPECT_TRUE(HasItem(files->LocalList(), "notes-old.txt"));
    files->close();
    EXPECT_FALSE(frame->Connection().UpdatesPaused());

    frame->SysCommand(50112);
    ChatDialog* chat = frame->Extensions().ChatWindow();
    ASSERT_NE(chat, nullptr);
    chat->Input()->setPlainText("Which ranges are set?\n");
    ASSERT_TRUE(ProcessEventsUntil([&] { return chat->Conversation()->toPlainText().contains("229.8 V"); }));
    const QString all = chat->Conversation()->toPlainText();
    EXPECT_TRUE(all.startsWith("WARNING: By default, this session does not use any encryption"));
    EXPECT_TRUE(all.contains("<Bench analyser>: Measuring")) << all.toStdString();
    QCoreApplication::processEvents();
    ASSERT_TRUE(chat->grab().save(QString::fromStdString(folder + "/farglass_chat.png")));
    // Shown, the chat holds the screen; minimised it lets the updates go on; restored it holds them again.
    EXPECT_TRUE(frame->Connection().UpdatesPaused());
    chat->findChild<QPushButton*>("1124")->click();
    EXPECT_TRUE(ProcessEventsUntil([&] { return !frame->Connection().UpdatesPaused(); }));
    chat->showNormal();
    EXPECT_TRUE(ProcessEventsUntil([&] { return frame->Connection().UpdatesPaused(); }));
    chat->close();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !frame->Extensions().Chat().Open(); }));
    EXPECT_FALSE(frame->Connection().UpdatesPaused());

    frame->close();
    EXPECT_TRUE(WaitForNoConnections(viewer));
}

TEST(FarglassFiles, FileTransferAndChatWindows)
{
    if (std::getenv("FARGLASS_FILES_CHILD"))
        GTEST_SKIP();
    const std::string self = Utility::JoinPath(Utility::GetProgramFolder(), "FarglassFilesTests");
    std::string out;
    ASSERT_TRUE(
        RunOnOwnDisplay(self, "FarglassFiles.WindowsChild", {"FARGLASS_FILES_CHILD=1"}, "1024x768x24", out))
        << "Xvfb did not start";
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    for (const char* png : {"farglass_filetransfer.png", "farglass_chat.png"})
        EXPECT_TRUE(fs::exists(ShotFolder() + "/" + png)) << png;
}

} // namespace
} // namespace remote::test
