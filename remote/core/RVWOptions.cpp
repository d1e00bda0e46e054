/*
 * Moves the viewer's options between memory and an INI file, brings the scale into range, and
 * registers the viewer for .rvw files on a freedesktop desktop. Load and Save use the same section
 * and key names, so an option added to one needs its line in the other. Load does not call
 * NormalizeScale, so a loaded scale stays as the file gave it until a caller does. The
 * registration stands apart from the option values: it writes a MIME description and a desktop
 * entry under the user's data folder.
 */
#include "remote/core/RVWOptions.h"

#include "compat/ini/PrivateProfile.h"
#include "remote/core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <numeric>

namespace remote {

namespace {
constexpr const char* kSection = "options";

// The current value serves as the default, so a missing key leaves the option as it was. The
// profile function returns an unsigned number; the cast brings a default such as -1 back as -1.
int ReadInt(const std::string& file, const char* key, int current)
{
    return static_cast<int>(GetPrivateProfileInt(kSection, key, current, file.c_str()));
}
void ReadBool(const std::string& file, const char* key, bool& value)
{
    // Any number other than 0 switches the option on.
    value = ReadInt(file, key, value ? 1 : 0) != 0;
}
void WriteInt(const std::string& file, const char* key, int value)
{
    // The longest int, "-2147483648", takes 12 bytes with its terminator, so 16 are enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    WritePrivateProfileString(kSection, key, text, file.c_str());
}
} // namespace

// Overlays the file on the values already in the object, so a file that holds only some keys
// changes mostly those. QSXPlugin is the exception, since it falls back to a fixed text. A few
// values are limited after reading; the others are taken as they stand.
void RVWOptions::Load(const std::string& file)
{
    char key[32];
    for (int n = 0; n < 18; ++n) {
        std::snprintf(key, sizeof key, "use_encoding_%d", n);
        // Goes through a local bool because ReadBool needs a reference to one. The 18 numbered
        // keys must match the loop in Save.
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
    // -1 marks a missing key. The level and its flag are set together only when the file has a
    // number, so a missing key leaves both unchanged and does not clear a flag set earlier.
    const int level = ReadInt(file, "compresslevel", -1);
    if (level != -1) {
        compresslevel = level;
        usecompresslevel = true;
    }
    // Handled like the compression level: the presence of the key is what switches usequality on.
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
    // A missing key gives "NoPlugin" here, not the name held before. The text is cut to 259 bytes.
    QSXPlugin = compat::GetProfileText(kSection, "QSXPlugin", "NoPlugin", file).substr(0, 259);
    AutoReconnect = ReadInt(file, "AutoReconnect", AutoReconnect);
    ReadBool(file, "ExitCheck", ExitCheck);
    FileTransferTimeout = ReadInt(file, "FileTransferTimeout", FileTransferTimeout);
    // This limit comes before the next one, because the keep-alive interval is measured against
    // the capped value.
    if (FileTransferTimeout > 60)
        FileTransferTimeout = 60;
    KeepAliveInterval = ReadInt(file, "KeepAliveInterval", KeepAliveInterval);
    // Keeps the interval at least one below the transfer timeout. With 90 and 80 in the file, the
    // timeout becomes 60 and the interval 59.
    if (KeepAliveInterval >= FileTransferTimeout - 1)
        KeepAliveInterval = FileTransferTimeout - 1;
    SocketKeepAliveTimeout = ReadInt(file, "SocketKeepAliveTimeout", SocketKeepAliveTimeout);
    // Negative values are stored as 0.
    if (SocketKeepAliveTimeout < 0)
        SocketKeepAliveTimeout = 0;
    ThrottleMouse = ReadInt(file, "ThrottleMouse", ThrottleMouse);
    ReadBool(file, "AutoAcceptIncoming", AutoAcceptIncoming);
    ReadBool(file, "AutoAcceptNoQSX", AutoAcceptNoQSX);
    ReadBool(file, "RequireEncryption", RequireEncryption);
    ReadBool(file, "PreemptiveUpdates", PreemptiveUpdates);
    FileNameEncoding = ReadInt(file, "FileNameEncoding", FileNameEncoding);
    // Only 0, 1 and 2 are accepted; any other number falls back to 0.
    if (FileNameEncoding < 0 || FileNameEncoding > 2)
        FileNameEncoding = 0;
}

// Writes each option singly into the given file through the profile functions. Flags go out as 0
// or 1, the form that ReadBool takes back.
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
    // A level's key is its flag: without the flag an earlier key goes, or the next load would set it again.
    if (usecompresslevel)
        WriteInt(file, "compresslevel", compresslevel);
    else
        WritePrivateProfileString(kSection, "compresslevel", nullptr, file.c_str());
    if (usequality)
        WriteInt(file, "quality", quality);
    else
        WritePrivateProfileString(kSection, "quality", nullptr, file.c_str());
    WriteInt(file, "ServerScale", ServerScale);
    WriteInt(file, "Reconnect", Reconnect);
    WriteInt(file, "EnableCache", EnableCache);
    WriteInt(file, "QuickOption", QuickOption);
    WriteInt(file, "UseQSXPlugin", UseQSXPlugin);
    WriteInt(file, "UseProxy", UseProxy);
    WriteInt(file, "selectedscreen", selectedscreen);
    // Stored as text, unlike the number keys around it, and therefore written without WriteInt.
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
    WriteInt(file, "FileNameEncoding", FileNameEncoding);
}

// Returns false only when the scale itself was out of range and had to be reset. A corrected
// ServerScale does not show in the result.
bool RVWOptions::NormalizeScale()
{
    bool ok = true;
    // The limits apply to the numbers as given, before they are reduced: 500/100 is reset to 1/1
    // although it equals 5/1. The reset also switches scaling off.
    if (scale_num <= 0 || scale_den <= 0 || scale_num > 400 || scale_den > 100) {
        scale_num = scale_den = 1;
        Scaling = false;
        ok = false;
    }
    // Both numbers are at least 1 by now, so the divisor is never 0. 50/100 has the divisor 50 and
    // becomes 1/2.
    const int g = std::gcd(scale_num, scale_den);
    scale_num /= g;
    scale_den /= g;
    if (ServerScale < 1 || ServerScale > 9)
        ServerScale = 1;
    return ok;
}

// Tries XDG_CONFIG_HOME, then .config under HOME, then TEMP, and at last a bare file name, which
// is relative to the working directory. A variable that is set but empty counts as unset.
std::string RVWOptions::GetDefaultOptionsFile()
{
    std::string folder;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        folder = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::string(home) + "/.config";
    if (!folder.empty()) {
        folder += "/Skyvane";
        // The error code form keeps a failure from throwing. The path is returned whether or not
        // the folder could be made, so a failure shows only when the file is used.
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        return folder + "/options.rvw";
    }
    if (const char* temp = std::getenv("TEMP"); temp && *temp)
        return std::string(temp) + "/options.rvw";
    return "options.rvw";
}

namespace {

// Writes text to path unless the file already holds exactly that text; true when the file holds it after.
bool WriteWhenDifferent(const std::filesystem::path& path, const std::string& text)
{
    {
        // Compares whole contents in binary mode, so an unchanged file is neither rewritten nor
        // given a new time. The inner block closes the reader before the file is replaced.
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream old;
            old << in.rdbuf();
            if (old.str() == text)
                return true;
        }
    }
    std::error_code ec;
    // A failure here is not tested on its own: without the folder the temporary file cannot be
    // opened, and the flush test below then returns false.
    std::filesystem::create_directories(path.parent_path(), ec);
    // The new text goes to a neighbour in the same folder, so the rename stays within one file
    // system and readers see either the old file or the complete new one.
    const std::filesystem::path temp = path.string() + ".new";
    {
        // The block ends before the rename, so the stream is closed by the time the file gets its
        // final name.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
            return false;
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        // Removes the leftover temporary file; the old target is still in place. The error code is
        // reused and its new value does not matter.
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

// A desktop entry's Exec argument: quoted with the characters the quoting reserves escaped, then every
// backslash doubled once more by the string rule that the desktop reads the value with first.
std::string QuoteExec(const std::string& path)
{
    // First pass, the quoting of the argument: a path /a$b becomes "/a\$b" with its quotes.
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        // A single percent sign starts a field code such as %f in an Exec line, so a literal one
        // is written twice.
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    // Second pass, the string rule: the one backslash before the dollar sign becomes two. A
    // backslash in the path itself ends up as four.
    for (char c : quoted) {
        if (c == '\\')
            value += '\\';
        value += c;
    }
    return value;
}

} // namespace

// An empty program means the running executable. Returns true only when both files hold the wanted
// text afterwards, whether they were written now or matched already.
bool RVWOptions::RegisterFileAssociation(const std::string& program)
{
    std::string exe = program;
    if (exe.empty()) {
        char buf[4096];
        // readlink writes no terminating zero, so the returned length is what ends the path; one
        // byte of the buffer is left unused.
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0) {
            Log(0, "Error getting rvwviewer filename\n");
            return false;
        }
        exe.assign(buf, std::size_t(n));
    }
    // A line break in the path would end the Exec line early and turn the rest into lines of their
    // own, so such a path is refused before anything is written.
    if (exe.find_first_of("\r\n") != std::string::npos) {
        Log(0, "Error getting rvwviewer filename\n"); // a line break cannot stand in a desktop entry
        return false;
    }
    Log(2, "Viewer is %s\n", exe.c_str());
    // Looks for the user's data folder as GetDefaultOptionsFile does for the configuration, but
    // has no temporary folder to fall back on: without XDG_DATA_HOME and HOME nothing is
    // registered.
    std::string folder;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        folder = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::string(home) + "/.local/share";
    if (folder.empty()) {
        Log(0, "Failed to register .rvw extension\n");
        return false;
    }
    // Ties the *.rvw pattern to a MIME type. The type name must stay the same as in the MimeType
    // line of the desktop entry, or the files no longer lead to the viewer.
    const std::string mime = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "  <mime-type type=\"application/x-rvwviewer-config\">\n"
                             "    <comment>RVWviewer Config File</comment>\n"
                             "    <glob pattern=\"*.rvw\"/>\n"
                             "  </mime-type>\n"
                             "</mime-info>\n";
    // The desktop puts the opened file in place of %f, so the viewer is started with -config and
    // that path. The %f is added after QuoteExec, which would have doubled its percent sign.
    // NoDisplay keeps the entry out of the menus while it still serves the file type.
    const std::string entry = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Farglass\n"
                              "Comment=RVWviewer Config File\n"
                              "Exec=" +
                              QuoteExec(exe) +
                              " -config %f\n"
                              "MimeType=application/x-rvwviewer-config;\n"
                              "NoDisplay=true\n"
                              "Terminal=false\n";
    bool ok = WriteWhenDifferent(std::filesystem::path(folder) / "mime/packages/farglass-rvw.xml", mime);
    if (!ok)
        Log(0, "Failed to register .rvw extension\n");
    // The call stands before "&& ok" so that the desktop entry is written even when the MIME file
    // failed.
    ok = WriteWhenDifferent(std::filesystem::path(folder) / "applications/farglass-rvw.desktop", entry) && ok;
    return ok;
}

} // namespace remote
