// SnapDemo [--picture <file>] [--alpha <a>] [--color <r>,<g>,<b>] [--snaps <n>] [--save <path>]
//
// A window titled "SnapDemo" at (60, 50) of the screen holding, 40 pixels from its left and 30 from its
// top, a chart-like child that shows the picture (a drawn colour ramp without --picture); Stillframe snaps
// that child n times (1 without --snaps), with the dimming and rectangle colour given (the library's own
// without them). The file question is Qt's file dialog, or answered with path when --save is given. Prints
// "target <x> <y> <width> <height>" (the child on the screen) once it shows, "snap <i>" before each snapshot,
// "file question: <filter>" when one is asked, "box <caption>: <text>" for each message box and "snap <i>
// ended" after it; exit status 0, 2 for a bad command line.
#include "compat/winmsg/WinMsg.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "report/snapshot/Stillframe.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr char kUsage[] =
    "usage: SnapDemo [--picture <file>] [--alpha <a>] [--color <r>,<g>,<b>] [--snaps <n>] "
    "[--save <path>]\n";

struct Options {
    std::string picture;
    std::optional<double> alpha;
    std::optional<COLORREF> color;
    int snaps = 1;
    std::string save;
};

std::optional<Options> ParseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return std::nullopt;
        const std::string value = argv[++i];
        char* end = nullptr;
        if (arg == "--picture") {
            o.picture = value;
        } else if (arg == "--alpha") {
            o.alpha = std::strtod(value.c_str(), &end);
            if (*end != '\0')
                return std::nullopt;
        } else if (arg == "--color") {
            unsigned r = 0, g = 0, b = 0;
            if (std::sscanf(value.c_str(), "%u,%u,%u", &r, &g, &b) != 3)
                return std::nullopt;
            o.color = RGB(r, g, b);
        } else if (arg == "--snaps") {
            o.snaps = static_cast<int>(std::strtol(value.c_str(), &end, 10));
            if (*end != '\0' || o.snaps < 1)
                return std::nullopt;
        } else if (arg == "--save") {
            o.save = value;
        } else {
            return std::nullopt;
        }
    }
    return o;
}

void Say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The target: a child window that only paints its picture.
class PictureWidget : public QWidget {
public:
    PictureWidget(QImage picture, QWidget* parent) : QWidget(parent), m_picture(std::move(picture))
    {
        setObjectName(QStringLiteral("chart"));
        setFixedSize(m_picture.size());
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, m_picture); }

private:
    QImage m_picture;
};

QImage Ramp()
{
    QImage image(480, 320, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / 479, y * 255 / 319, 128));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> parsed = ParseOptions(argc, argv);
    if (!parsed) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const Options& o = *parsed;
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    compat::winmsg::QtMessageLayer messages;

    QImage picture = o.picture.empty() ? Ramp() : QImage(QString::fromStdString(o.picture));
    if (picture.isNull()) {
        std::fprintf(stderr, "SnapDemo: cannot read the picture %s\n", o.picture.c_str());
        return 2;
    }
    compat::winmsg::SetFileAsker([&o](const compat::winmsg::FileQuestion& q) {
        Say(QStringLiteral("file question: ") + QString::fromStdWString(q.filter));
        if (!o.save.empty())
            return std::vector<std::wstring>{QString::fromStdString(o.save).toStdWString()};
        return compat::winmsg::QtMessageLayer::ShowFileDialog(q);
    });
    compat::winmsg::SetAsker([](const compat::winmsg::Question& q) {
        Say(QStringLiteral("box ") + QString::fromStdWString(q.caption) + QStringLiteral(": ") +
            QString::fromStdWString(q.text));
        return compat::winmsg::QtMessageLayer::ShowMessageBox(q);
    });

    QWidget window;
    window.setWindowTitle(QStringLiteral("SnapDemo"));
    window.setStyleSheet(QStringLiteral("background: rgb(200, 200, 200)"));
    auto* chart = new PictureWidget(std::move(picture), &window);
    chart->move(40, 30);
    window.resize(chart->width() + 80, chart->height() + 60);
    window.move(60, 50);
    window.show();

    report::ISnapShoter* snapper = GetStillframeer();
    if (o.alpha)
        snapper->SetAlpha(*o.alpha);
    if (o.color)
        snapper->SetColor(*o.color);
    snapper->SetTarget(chart);

    // Snaps once the window shows on the screen, so that the overlay lies over what the user sees.
    QTimer shown;
    shown.setInterval(20);
    QObject::connect(&shown, &QTimer::timeout, [&] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed())
            return;
        shown.stop();
        const QPoint at = chart->mapToGlobal(QPoint(0, 0));
        Say(QStringLiteral("target %1 %2 %3 %4")
                .arg(at.x())
                .arg(at.y())
                .arg(chart->width())
                .arg(chart->height()));
        for (int i = 1; i <= o.snaps; ++i) {
            Say(QStringLiteral("snap %1").arg(i));
            snapper->Snap();
            Say(QStringLiteral("snap %1 ended").arg(i));
        }
        QApplication::quit();
    });
    shown.start();
    return app.exec();
}
