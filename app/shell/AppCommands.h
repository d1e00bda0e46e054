#pragma once

#include <string>

class QWidget;

namespace shell {

class CMainFrame;

// The application's three commands, with their command ids.
constexpr int kCommandNewChild = 57600;   // "&New\tCtrl+N": an empty child window
constexpr int kCommandAbout = 57664;      // "&About Orvix...": the about box
constexpr int kCommandUserManual = 56567; // "软件使用手册": the user manual

// Runs one of the commands; false for any other id.
bool RunAppCommand(int id, CMainFrame& frame);

// The about box: the program's icon, "软件版本 : " and the version (control 1000), the legal notice and the
// maker's name (control 1030), run modally over parent.
void ShowAboutDialog(QWidget* parent, const std::wstring& version);

// Opens <program folder>/Language/UserManual.chm with the desktop's viewer; when that fails (the manual is
// missing) tells the user so. False when it could not be opened.
bool OpenUserManual(const std::string& programFolder);

} // namespace shell
