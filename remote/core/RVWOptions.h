#pragma once

#include <array>
#include <string>

namespace remote {

// Every setting of a viewer session, named after its key in the "options" section of an options file.
// The application holds the defaults; each connection works on its own full copy.
struct RVWOptions {
    int QuickOption = 1;
    bool restricted = false;
    bool viewonly = false;
    bool nostatus = false;
    bool nohotkeys = false;
    bool fullscreen = false;
    bool directx = false;
    bool showtoolbar = false;
    bool autoDetect = true;
    int eightBit = 0; // key "8bit": colour level 0..6
    int preferred_encoding = 16;
    bool swapmouse = false;
    bool emulate3 = true;
    bool JapKeyboard = false;
    int emulate3timeout = 100;
    int emulate3fuzz = 4;
    bool shared = true;
    bool belldeiconify = false;
    bool disableclipboard = false;
    int localcursor = 1;
    int ThrottleMouse = 0;
    bool Scaling = false;
    bool AutoScaling = false;
    int scale_num = 100;
    int scale_den = 100;
    bool usecompresslevel = true;
    int compresslevel = 6;
    bool usequality = true;
    int quality = 6;
    bool cursorshape = true;
    bool noremotecursor = false;
    int ServerScale = 1;
    int Reconnect = 0;
    bool EnableCache = false;
    bool UseQSXPlugin = false;
    std::string QSXPlugin;
    bool oldplugin = false;
    std::array<bool, 18> use_encoding{true, true, true,  false, true,  true,  true,  true, true,
                                      true, true, false, false, false, false, false, true, true};
    int saved_scale_num = 100;
    int saved_scale_den = 100;
    bool saved_scaling = false;
    bool UseProxy = false;
    int selectedscreen = 1;
    int AutoReconnect = 3;
    bool ExitCheck = false;
    int FileTransferTimeout = 30;
    int KeepAliveInterval = 5;
    int SocketKeepAliveTimeout = 10000;
    bool AutoAcceptIncoming = false;
    bool AutoAcceptNoQSX = false;
    bool RequireEncryption = false;
    bool PreemptiveUpdates = false;
    // How the file transfer names files on the wire: 0 as the server's kind says (the 8-bit code page with a
    // server of the viewer's own family, the instrument's among them; UTF-8 with any other, such as x11vnc),
    // 1 UTF-8, 2 the code page. Any other value reads as 0.
    int FileNameEncoding = 0;

    // Reads the "options" section; missing keys keep their current value.
    void Load(const std::string& file);
    // Writes the "options" section.
    void Save(const std::string& file) const;
    // Validates and reduces the scale; returns false when it had to reset an invalid one to 1/1.
    bool NormalizeScale();

    // "<user config folder>/Skyvane/options.rvw" (XDG_CONFIG_HOME, else ~/.config), folder created;
    // when neither can be named, the TEMP folder, else the bare file name.
    static std::string GetDefaultOptionsFile();
    // Makes the desktop open connection files (*.rvw, "RVWviewer Config File") with this program: a MIME
    // type under <XDG data>/mime/packages and a desktop entry under <XDG data>/applications running
    // "<program> -config <file>" (XDG_DATA_HOME, else ~/.local/share). Each file is written only when its
    // text differs, beside and renamed, so that a desktop reading it never sees half a file. False when
    // the folder cannot be named or a file cannot be written (logged; nothing is shown).
    static bool RegisterFileAssociation(const std::string& program = {});
};

} // namespace remote
