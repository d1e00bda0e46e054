#include "app/shell/DeviceHost.h"

#include "app/shell/App.h"
#include "app/shell/connect/ConnectDialogs.h"
#include "app/shell/sdk/ITraitbox.h"
#include "app/shell/services/LanguageTexts.h"
#include "app/shell/services/TinyXMLConfiger.h"
#include "compat/winmsg/Messages.h"
#include "compat/winmsg/qt/QtWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace shell {

DeviceHost::DeviceHost(App& app) : m_app(app), m_appLifetime(app.GetLifetime()) {}

void DeviceHost::PostStatusText(const std::wstring& text)
{
    const std::scoped_lock lock(m_appLifetime->lock);
    if (m_appLifetime->alive)
        m_app.PostStatusText(text);
}

void DeviceHost::AddAppLog(const std::wstring& text)
{
    const std::scoped_lock lock(m_appLifetime->lock);
    if (m_appLifetime->alive)
        m_app.AddAppLog(text);
}

void DeviceHost::SetWaitCursor(bool waiting)
{
    // Any thread: the cursor changes on the user-interface thread.
    QPointer<QCoreApplication> app(QCoreApplication::instance());
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [waiting] {
            if (waiting)
                QApplication::setOverrideCursor(Qt::WaitCursor);
            else if (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
        },
        Qt::QueuedConnection);
}

void DeviceHost::DetachFromPropertyPanel(IDevice* device)
{
    if (ITraitbox* panel = m_app.GetPropertyProvider())
        panel->DetachDevice(device);
}

std::unique_ptr<IConnectingDialog> DeviceHost::CreateConnectingDialog()
{
    return std::make_unique<ConnectingDialog>();
}

void DeviceHost::WaitForCall(const std::function<bool()>& done)
{
    if (done())
        return;
    QEventLoop loop;
    QElapsedTimer waited;
    waited.start();
    bool busy = false;
    // The wait is woken by its own short timer: the call it waits for ends on another thread, which does
    // not know this loop.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        compat::winmsg::ServePendingSends();
        if (done()) {
            loop.quit();
            return;
        }
        if (!busy && waited.elapsed() >= kBusyAfter.count()) {
            busy = true;
            QApplication::setOverrideCursor(Qt::BusyCursor);
            if (m_busy)
                m_busy(true);
        }
    });
    poll.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (busy) {
        QApplication::restoreOverrideCursor();
        if (m_busy)
            m_busy(false);
    }
}

std::shared_ptr<DisplayConfiger> DeviceHost::OpenDisplayStore(const std::string& folder,
                                                              const std::string& file, bool readOnly)
{
    return ::OpenDisplayStore(folder, file, readOnly);
}

DisplayRequestFunction DeviceHost::DisplayRequests()
{
    // The program's language document, loaded at start-up and kept until the process ends.
    return static_cast<int (*)(int, void*)>(&LookupLanguageText);
}

void ConnectingDialog::RunModal(const std::function<void(compat::winmsg::HWND window)>& start)
{
    // A dialog for each run, over the window active now: the device keeps this object for its whole life,
    // which may outlast that window.
    std::unique_ptr<IConnectingDialog> dialog = connect::CreateConnectingDialog(QApplication::activeWindow());
    dialog->RunModal(start);
}

} // namespace shell
