#include "remote/core/RVWOptions.h"

#include "compat/ini/PrivateProfile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>

namespace remote {

namespace {
constexpr const char* kSection = "options";

int ReadInt(const std::string& file, const char* key, int current)
{
    return static_cast<int>(GetPrivateProfileInt(kSection, key, current, file.c_str()));
}
void ReadBool(const std::string& file, const char* key, bool& value)
{
    value = ReadInt(file, key, value ? 1 : 0) != 0;
}
void WriteInt(const std::string& file, const char* key, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    WritePrivateProfileString(kSection, key, text, file.c_str());
}
} // namespace

void RVWOptions::Load(const std::string& file)
{
    char key[32];
    for (int n = 0; n < 18; ++n) {
        std::snprintf(key, sizeof key, "use_encoding_%d", n);
        bool on = use_encoding[std::size_t(n)];
        ReadBool(file, key, on);
        use_encoding[std::size_t(n)] = on;
    }
    preferred_encoding = ReadInt(file, "preferred_encoding", preferred_encoding);
    ReadBool(file, "restricted", restricted);
    ReadBool(file, "viewonly", viewonly);
    ReadBool(file, "nostatus", nostatus);
    ReadBool(file, "nohotkeys", nohotkeys);
    ReadBool(file, "showtoolbar", showtoolbar);
    ReadBool(file, "AutoScaling", AutoScaling);
    ReadBool(file, "fullscreen", fullscreen);
    ReadBool(file, "directx", directx);
    ReadBool(file, "autoDetect", autoDetect);
    eightBit = ReadInt(file, "8bit", eightBit);
    ReadBool(file, "shared", shared);
    ReadBool(file, "swapmouse", swapmouse);
    ReadBool(file, "belldeiconify", belldeiconify);
    ReadBool(file, "emulate3", emulate3);
    ReadBool(file, "JapKeyboard", JapKeyboard);
    emulate3timeout = ReadInt(file, "emulate3timeout", emulate3timeout);
    emulate3fuzz = ReadInt(file, "emulate3fuzz", emulate3fuzz);
    ReadBool(file, "disableclipboard", disableclipboard);
    localcursor = ReadInt(file, "localcursor", localcursor);
    ReadBool(file, "Scaling", Scaling);
    ReadBool(file, "AutoScaling", AutoScaling);
    scale_num = ReadInt(file, "scale_num", scale_num);
    scale_den = ReadInt(file, "scale_den", scale_den);
    ReadBool(file, "cursorshape", cursorshape);
    ReadBool(file, "noremotecursor", noremotecursor);
    const int level = ReadInt(file, "compresslevel", -1);
    if (level != -1) {
        compresslevel = level;
        usecompresslevel = true;
    }
    const int q = ReadInt(file, "quality", -1);
    if (q != -1) {
        quality = q;
        usequality = true;
    }
    ServerScale = ReadInt(file, "ServerScale", ServerScale);
    Reconnect = ReadInt(file, "Reconnect", Reconnect);
    ReadBool(file, "EnableCache", EnableCache);
    QuickOption = ReadInt(file, "QuickOption", QuickOption);
    ReadBool(file, "UseQSXPlugin", UseQSXPlugin);
    ReadBool(file, "UseProxy", UseProxy);
    selectedscreen = ReadInt(file, "selectedscreen", selectedscreen);
    QSXPlugin = compat::GetProfileText(kSection, "QSXPlugin", "NoPlugin", file).substr(0, 259);
    AutoReconnect = ReadInt(file, "AutoReconnect", AutoReconnect);
    ReadBool(file, "ExitCheck", ExitCheck);
    FileTransferTimeout = ReadInt(file, "FileTransferTimeout", FileTransferTimeout);
    if (FileTransferTimeout > 60)
        FileTransferTimeout = 60;
    KeepAliveInterval = ReadInt(file, "KeepAliveInterval", KeepAliveInterval);
    if (KeepAliveInterval >= FileTransferTimeout - 1)
        KeepAliveInterval = FileTransferTimeout - 1;
    SocketKeepAliveTimeout = ReadInt(file, "SocketKeepAliveTimeout", SocketKeepAliveTimeout);
    if (SocketKeepAliveTimeout < 0)
        SocketKeepAliveTimeout = 0;
    ThrottleMouse = ReadInt(file, "ThrottleMouse", ThrottleMouse);
    ReadBool(file, "AutoAcceptIncoming", AutoAcceptIncoming);
    ReadBool(file, "AutoAcceptNoQSX", AutoAcceptNoQSX);
    ReadBool(file, "RequireEncryption", RequireEncryption);
    ReadBool(file, "PreemptiveUpdates", PreemptiveUpdates);
}

void RVWOptions::Save(const std::string& file) const
{
    char key[32];
    for (int n = 0; n < 18; ++n) {
        std::snprintf(key, sizeof key, "use_encoding_%d", n);
        WriteInt(file, key, use_encoding[std::size_t(n)] ? 1 : 0);
    }
    WriteInt(file, "preferred_encoding", preferred_encoding);
    WriteInt(file, "restricted", restricted);
    WriteInt(file, "viewonly", viewonly);
    WriteInt(file, "nostatus", nostatus);
    WriteInt(file, "nohotkeys", nohotkeys);
    WriteInt(file, "showtoolbar", showtoolbar);
    WriteInt(file, "AutoScaling", AutoScaling);
    WriteInt(file, "fullscreen", fullscreen);
    WriteInt(file, "directx", directx);
    WriteInt(file, "autoDetect", autoDetect);
    WriteInt(file, "8bit", eightBit);
    WriteInt(file, "shared", shared);
    WriteInt(file, "swapmouse", swapmouse);
    WriteInt(file, "belldeiconify", belldeiconify);
    WriteInt(file, "emulate3", emulate3);
    WriteInt(file, "JapKeyboard", JapKeyboard);
    WriteInt(file, "emulate3timeout", emulate3timeout);
    WriteInt(file, "emulate3fuzz", emulate3fuzz);
    WriteInt(file, "disableclipboard", disableclipboard);
    WriteInt(file, "localcursor", localcursor);
    WriteInt(file, "Scaling", Scaling);
    WriteInt(file, "AutoScaling", AutoScaling);
    WriteInt(file, "scale_num", scale_num);
    WriteInt(file, "scale_den", scale_den);
    WriteInt(file, "cursorshape", cursorshape);
    WriteInt(file, "noremotecursor", noremotecursor);
    if (usecompresslevel)
        WriteInt(file, "compresslevel", compresslevel);
    if (usequality)
        WriteInt(file, "quality", quality);
    WriteInt(file, "ServerScale", ServerScale);
    WriteInt(file, "Reconnect", Reconnect);
    WriteInt(file, "EnableCache", EnableCache);
    WriteInt(file, "QuickOption", QuickOption);
    WriteInt(file, "UseQSXPlugin", UseQSXPlugin);
    WriteInt(file, "UseProxy", UseProxy);
    WriteInt(file, "selectedscreen", selectedscreen);
    WritePrivateProfileString(kSection, "QSXPlugin", QSXPlugin.c_str(), file.c_str());
    WriteInt(file, "AutoReconnect", AutoReconnect);
    WriteInt(file, "ExitCheck", ExitCheck);
    WriteInt(file, "FileTransferTimeout", FileTransferTimeout);
    WriteInt(file, "KeepAliveInterval", KeepAliveInterval);
    WriteInt(file, "SocketKeepAliveTimeout", SocketKeepAliveTimeout);
    WriteInt(file, "ThrottleMouse", ThrottleMouse);
    WriteInt(file, "AutoAcceptIncoming", AutoAcceptIncoming);
    WriteInt(file, "AutoAcceptNoQSX", AutoAcceptNoQSX);
    WriteInt(file, "RequireEncryption", RequireEncryption);
    WriteInt(file, "PreemptiveUpdates", PreemptiveUpdates);
}

bool RVWOptions::NormalizeScale()
{
    bool ok = true;
    if (scale_num <= 0 || scale_den <= 0 || scale_num > 400 || scale_den > 100) {
        scale_num = scale_den = 1;
        Scaling = false;
        ok = false;
    }
    const int g = std::gcd(scale_num, scale_den);
    scale_num /= g;
    scale_den /= g;
    if (ServerScale < 1 || ServerScale > 9)
        ServerScale = 1;
    return ok;
}

std::string RVWOptions::GetDefaultOptionsFile()
{
    std::string folder;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        folder = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::string(home) + "/.config";
    if (!folder.empty()) {
        folder += "/Skyvane";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        return folder + "/options.rvw";
    }
    if (const char* temp = std::getenv("TEMP"); temp && *temp)
        return std::string(temp) + "/options.rvw";
    return "options.rvw";
}

} // namespace remote
