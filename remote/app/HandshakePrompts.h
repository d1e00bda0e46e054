#pragma once

#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace remote {

// The handshake's dialogs, each shown modally over parent on the window thread. Their control ids are the
// widgets' objectNames. Each returns what the user gave; false (0 for the session list) for Cancel.
// The password alone (dialog 1043): at most 8 characters, 128 in passphrase mode.
bool RunPasswordDialog(QWidget* parent, bool passphrase, std::string& password);
// User name and password (dialog 138; 1148 with the warning that the password is not protected).
bool RunLogonDialog(QWidget* parent, bool unsecure, std::string& user, std::string& password);
// The server's sessions (dialog 209): the chosen index + 1, or 0.
int RunSessionSelector(QWidget* parent, const std::vector<std::string>& names);

} // namespace remote
