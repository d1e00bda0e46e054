#pragma once

// The application of a screenshot test's child (the test program run again on an Xvfb of its own): Qt on the
// display it was started on, with the CJK font the program's Chinese texts are shown in, so that a picture
// shows them as a person sees them.

#include <QApplication>
#include <QFont>

namespace support {

// QApplication keeps argc by reference, so the arguments live in a base made before it.
struct ScreenshotArguments {
    explicit ScreenshotArguments(const char* programName) : argv{const_cast<char*>(programName), nullptr} {}
    int argc = 1;
    char* argv[2];
};

class ScreenshotApp : private ScreenshotArguments, public QApplication {
public:
    explicit ScreenshotApp(const char* programName)
        : ScreenshotArguments(programName), QApplication(argc, argv)
    {
        QFont cjk = font();
        cjk.setFamily(QStringLiteral("Noto Sans CJK SC"));
        setFont(cjk);
    }
};

} // namespace support
