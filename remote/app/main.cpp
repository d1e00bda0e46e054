// Farglass, the remote front-panel viewer: shows an instrument's screen over RFB and sends it the user's
// pointer and key input.
#include "compat/winmsg/qt/QtWindow.h"
#include "remote/app/MessageBoxes.h"
#include "remote/app/RVWviewerApp.h"
#include "remote/core/panel/Discovery.h"
#include "remote/core/Log.h"
#include "remote/core/LogonArguments.h"
#include "remote/core/ParseDisplay.h"
#include "remote/texts/MessageTexts.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr const char* kSynopsis = "Farglass <address[:display | ::port]> <user> <password>";

// What "Farglass --help" prints.
void PrintUsage()
{
    std::printf("Usage: %s\n"
                "\n"
                "Shows an instrument's screen over RFB and sends it the pointer and keys of its window.\n"
                "\n"
                "  address   the instrument's host name or IPv4 address; address:n is display n (port\n"
                "            5900 + n, or port n from 100 up), address::port names the port itself;\n"
                "            port 5900 without either\n"
                "  user      the user name of the instrument's logon; \"\" for a server that asks for\n"
                "            its VNC password\n"
                "  password  its password; - reads it from the standard input (without echo on a\n"
                "            terminal), so that it does not show in the process list\n"
                "\n"
                "       Farglass -config <file.rvw>   connects as a saved connection file says.\n"
                "       Farglass [QW_IP:<address> [QW_TYPE:<type>]]   opens the logon window, which lists\n"
                "            that address and the instruments answering the discovery search.\n"
                "\n"
                "The viewer's options are read from Skyvane/options.rvw in the user's configuration folder\n"
                "($XDG_CONFIG_HOME, else ~/.config); a server saved there as the default is offered in\n"
                "the connection dialog in place of the logon. Farglass ends with 0 when its windows are\n"
                "closed (or the logon window), 1 when it could not connect or its session's link was lost,\n"
                "2 when the address or the password argument cannot be used.\n",
                kSynopsis);
}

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
    // Answered before any window exists, so that it works without a display. An instrument address never
    // starts with '-'.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage();
        return 0;
    }
    // Every numbered text is copied once at start, before the first window can show one.
    remote::text::LoadMessageTexts();
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("Farglass");
    // The file questions (Save Connection) are answered by this layer's dialogs.
    compat::winmsg::QtMessageLayer messages;
    remote::RVWviewerApp app;

    // "-config <file>" (how the desktop opens a connection file) connects as the file says.
    if (argc == 3 && std::strcmp(argv[1], "-config") == 0) {
        if (!app.OpenConnectionFile(argv[2]))
            return 1;
        const int rc = QApplication::exec();
        remote::Log(3, "Exiting\n");
        return rc;
    }
    // A server saved as the default is offered first, in the session dialog, in place of the logon.
    if (const int fromDefault = app.ConnectDefaultServer(); fromDefault >= 0) {
        if (fromDefault != 0)
            return fromDefault == 2 ? 0 : 1;
        const int rc = QApplication::exec();
        remote::Log(3, "Exiting\n");
        return rc;
    }
    // Exactly three arguments (instrument address, user name, password) log on at once, the instrument
    // being asked its type; anything else opens the logon window. The address may carry a display number
    // or a port ("host:1", "host::5901").
    if (argc != 4) {
        std::string line;
        for (int i = 1; i < argc; ++i)
            line += (i > 1 ? " " : "") + std::string(argv[i]);
        const int started = app.LogOnWithDialog(line);
        if (started != 0)
            return started == 2 ? 0 : 1;
        const int rc = QApplication::exec();
        remote::Log(3, "Exiting\n");
        return rc;
    }
    std::string host;
    int port = 5900;
    if (!remote::ParseDisplay(argv[1], host, port) || host.empty() || port <= 0 || port > 65535) {
        remote::ShowBox(nullptr, QMessageBox::Warning, "Farglass",
                        QString("\"%1\" is not an instrument address.").arg(argv[1]));
        return 2;
    }
    std::string password;
    if (!ReadPassword(argv[3], password)) {
        remote::ShowBox(nullptr, QMessageBox::Warning, "Farglass",
                        "The password \"-\" asks for it on the standard input, "
                        "but the input held no line.");
        return 2;
    }
    if (!app.NewPanelConnection(host, port, argv[2], password, remote::panel::QueryInstrumentType(host)))
        return 1;
    const int rc = QApplication::exec();
    remote::Log(3, "Exiting\n");
    return rc;
}
