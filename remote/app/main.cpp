// Farglass, the remote front-panel viewer: shows an instrument's screen over RFB and sends it the user's
// pointer and key input.
#include "remote/app/RVWviewerApp.h"
#include "remote/core/Log.h"
#include "remote/core/ParseDisplay.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char** argv)
{
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("Farglass");
    remote::RVWviewerApp app;

    // Exactly three arguments (instrument address, user name, password) connect at once. The address may
    // carry a display number or a port ("host:1", "host::5901").
    if (argc != 4) {
        QMessageBox::warning(nullptr, "Farglass",
                             "Start Farglass with the instrument's address, user name and password:\n\n"
                             "    Farglass <address[:display | ::port]> <user> <password>\n\n"
                             "The instrument logon dialog is not part of this version.");
        return 2;
    }
    std::string host;
    int port = 5900;
    if (!remote::ParseDisplay(argv[1], host, port) || host.empty() || port <= 0 || port > 65535) {
        QMessageBox::warning(nullptr, "Farglass",
                             QString("\"%1\" is not an instrument address.").arg(argv[1]));
        return 2;
    }
    if (!app.NewConnection(host, port))
        return 1;
    const int rc = QApplication::exec();
    remote::Log(3, "Exiting\n");
    return rc;
}
