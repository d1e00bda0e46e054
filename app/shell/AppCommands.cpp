/*
 * Carries out the application's commands. RunAppCommand picks the action by id, and its result
 * says only whether the id was handled here: a manual that fails to open still gives true. The
 * about box holds the caller until it is closed, whereas a new child window is shown and control
 * returns at once.
 */
#include "app/shell/AppCommands.h"

#include "app/shell/App.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ViewRegistry.h"
#include "base/ProgramFolder.h"
#include "compat/winmsg/WinMsg.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace shell {

namespace {

constexpr const char16_t* kMakerName = u"塔维电子";

} // namespace

void ShowAboutDialog(QWidget* parent, const std::wstring& version)
{
    // The dialog lives on the stack and owns its layout, labels and button box through Qt's parent
    // links, so the plain new calls need no delete. exec runs a nested event loop until the dialog
    // closes.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("100"));
    dialog.setWindowTitle(QStringLiteral("关于 Orvix 3.0"));
    dialog.setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(&dialog);
    auto* product = new QLabel(QStringLiteral("Orvix 3.0"), &dialog);
    product->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    layout->addWidget(product);
    auto* versionText = new QLabel(QStringLiteral("软件版本 : ") + QString::fromStdWString(version), &dialog);
    versionText->setObjectName(QStringLiteral("1000"));
    layout->addWidget(versionText);
    layout->addWidget(new QLabel(
        QStringLiteral("本软件受著作权法保护。未经许可，不得复制、修改或分发本软件的全部或部分。"), &dialog));
    layout->addWidget(new QLabel(QStringLiteral("想了解更多的产品信息,请访问我们的官网:"), &dialog));
    auto* maker = new QLabel(QString::fromUtf16(kMakerName), &dialog);
    maker->setObjectName(QStringLiteral("1030"));
    layout->addWidget(maker);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("确 定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.exec();
}

bool OpenUserManual(const std::string& programFolder)
{
    QString path = QString::fromStdString(Utility::JoinPath(programFolder, "Language/UserManual.chm"));
    // The file test comes first, so a missing manual or a folder of that name is never handed to
    // the desktop. A refusal by openUrl ends in the same message.
    if (QFileInfo(path).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return true;
    compat::winmsg::MessageBox(nullptr, L"软件使用手册缺失,请保证安装文件的完整性!", L"帮助提示",
                               compat::winmsg::MB_ICONINFORMATION);
    return false;
}

bool RunAppCommand(int id, CMainFrame& frame)
{
    switch (id) {
    case kCommandNewChild: {
        auto* child = new ChildFrame();
        // The MDI area takes ownership of the child, so nothing here deletes it; it still needs
        // its own show call to appear.
        frame.mdiArea()->addSubWindow(child);
        child->show();
        return true;
    }
    case kCommandAbout:
        ShowAboutDialog(&frame, frame.app().GetVersion());
        return true;
    case kCommandUserManual:
        OpenUserManual(Utility::GetProgramFolder());
        return true;
    default:
        return false;
    }
}

} // namespace shell
