// Farglass, the remote front-panel viewer: shows an instrument's screen over RFB and sends it the user's
// pointer and key input.
#include "remote/app/RVWviewerApp.h"
#include "remote/core/Log.h"
#include "remote/core/LogonArguments.h"
#include "remote/core/ParseDisplay.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace {

// The password of the command line; "-" reads it from the standard input, without echo on a terminal.
bool ReadPassword(const std::string& argument, std::string& password)
{
    const bool prompt = argument == remote::kPasswordFromInput && ::isatty(STDIN_FILENO);
    termios saved{};
    if (prompt) {
        std::fputs("Password: ", stderr);
        if (::tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios quiet = saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
    }
    const bool ok = remote::PasswordFromArgument(argument, std::cin, password);
    if (prompt) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    return ok;
}

} // namespace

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
                             "A password of - is read from the standard input, so that it does not "
                             "show in the process list.\n\n"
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
    std::string password;
    if (!ReadPassword(argv[3], password)) {
        QMessageBox::warning(nullptr, "Farglass",
                             "The password \"-\" asks for it on the standard input, "
                             "but the input held no line.");
        return 2;
    }
    if (!app.NewConnection(host, port, argv[2], password))
        return 1;
    const int rc = QApplication::exec();
    remote::Log(3, "Exiting\n");
    return rc;
}
