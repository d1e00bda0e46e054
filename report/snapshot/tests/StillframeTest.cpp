// The snapshot object through its interface on the offscreen platform: the overlay's picture (grabbed as
// it paints) for each dimming, rectangles drawn with mouse events either way and cut on a double click,
// Escape and the right button, the file question and the bitmap written; the tracker's hit test and handle
// drags; the bitmap names and a failed write.
#include "compat/winmsg/WinMsg.h"
#include "report/snapshot/CTracker.h"
#include "report/snapshot/SnapshotFile.h"
#include "report/snapshot/Stillframe.h"
#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace wm = compat::winmsg;
using report::snapshot::CTracker;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("StillframeTests"));

constexpr int kWidth = 120;
constexpr int kHeight = 80;

QRgb Pattern(int x, int y)
{
    return qRgb((x * 7 + y * 3) & 255, ((x * 5) ^ (y * 11)) & 255, (x + 2 * y + 40) & 255);
}
QRgb Dimmed(QRgb c, int grey)
{
    return qRgb(qRed(c) & grey, qGreen(c) & grey, qBlue(c) & grey);
}

class PictureWidget : public QWidget {
public:
    PictureWidget()
    {
        resize(kWidth, kHeight);
        setAttribute(Qt::WA_DontShowOnScreen);
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                painter.setPen(QColor(Pattern(x, y)));
                painter.drawPoint(x, y);
            }
    }
};

void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease
                                      ? Qt::NoButton
                                      : (type == QEvent::MouseMove ? Qt::MouseButtons(button) : button);
    QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void Drag(QWidget* w, QPoint from, QPoint to)
{
    Mouse(w, QEvent::MouseButtonPress, from);
    Mouse(w, QEvent::MouseMove, (from + to) / 2);
    Mouse(w, QEvent::MouseMove, to);
    Mouse(w, QEvent::MouseButtonRelease, to);
}

void Key(QWidget* w, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

QImage Grab(QWidget* w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Runs one Snap; work gets the overlay once it shows. An overlay work leaves open is ended with a right
// click.
void Snapping(report::ISnapShoter* snapper, const std::function<void(QWidget*)>& work)
{
    bool done = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* overlay = QApplication::activeModalWidget();
        if (done || !overlay || overlay->objectName() != QStringLiteral("Stillframe") ||
            !overlay->isVisible())
            return;
        done = true;
        work(overlay);
        if (overlay == QApplication::activeModalWidget() && overlay->isVisible())
            Mouse(overlay, QEvent::MouseButtonPress, QPoint(1, 1), Qt::RightButton);
    });
    poll.start();
    snapper->Snap();
    EXPECT_TRUE(done) << "no overlay";
}

// Answers the file questions with the next of the given paths (none: cancelled) and notes them; notes every
// message box.
struct Answers {
    std::vector<std::wstring> paths;
    std::vector<wm::FileQuestion> questions;
    std::vector<wm::Question> boxes;
    Answers()
    {
        wm::SetFileAsker([this](const wm::FileQuestion& q) {
            questions.push_back(q);
            std::vector<std::wstring> answer;
            if (questions.size() <= paths.size())
                answer.push_back(paths[questions.size() - 1]);
            return answer;
        });
        wm::SetAsker([this](const wm::Question& q) {
            boxes.push_back(q);
            return wm::IDOK;
        });
    }
    ~Answers()
    {
        wm::SetFileAsker({});
        wm::SetAsker({});
    }
};

fs::path Folder(const std::string& name)
{
    const fs::path folder = fs::path(std::getenv("ORVIX_DATA_DIR")) / name;
    fs::create_directories(folder);
    return folder;
}

// Whether image shows the picture inside r (left, top, right, bottom exclusive) shifted to dx, dy.
bool ShowsPattern(const QImage& image, int l, int t, int r, int b, int dx = 0, int dy = 0)
{
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x)
            if (image.pixel(x - dx, y - dy) != Pattern(x, y))
                return false;
    return true;
}

} // namespace

// The library hands out one object, whatever the number of calls.
TEST(Stillframe, GetStillframeerGivesOneObject)
{
    EXPECT_NE(GetStillframeer(), nullptr);
    EXPECT_EQ(GetStillframeer(), GetStillframeer());
}

// Outside the rectangle each pixel is ANDed with the grey of the dimming (held to 0 .. 1); inside it the
// picture shows as it is, the border one pixel outside it in the rectangle's colour. Before the first press
// nothing is selected, the corners too. A right click ends the overlay without a file question.
TEST(Stillframe, DimsTheOutsideByTheGreyOfSetAlpha)
{
    struct Case {
        double alpha;
        int grey;
    };
    const Case cases[] = {{1.7, 255}, {-0.2, 0}, {0.3, 76}, {0.56, 142}, {1.0, 255}, {0.0, 0}};
    PictureWidget target;
    Answers answers;
    report::ISnapShoter* snapper = GetStillframeer();
    snapper->SetColor(RGB(40, 40, 160));
    for (const Case& c : cases) {
        snapper->SetTarget(&target);
        snapper->SetAlpha(c.alpha);
        Snapping(snapper, [&](QWidget* overlay) {
            ASSERT_EQ(overlay->size(), QSize(kWidth, kHeight));
            QImage shown = Grab(overlay);
            for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {2, 1}, {60, 40}, {119, 79}})
                EXPECT_EQ(shown.pixel(x, y), Dimmed(Pattern(x, y), c.grey))
                    << c.alpha << " at " << x << "," << y;
            // Pressed at (60, 40), dragged to (20, 10): the rectangle x 20 .. 63, y 10 .. 43.
            Drag(overlay, QPoint(60, 40), QPoint(20, 10));
            shown = Grab(overlay);
            EXPECT_TRUE(ShowsPattern(shown, 20, 10, 64, 44)) << c.alpha;
            EXPECT_EQ(shown.pixel(19, 30), qRgb(40, 40, 160)) << c.alpha;
            EXPECT_EQ(shown.pixel(64, 20), qRgb(40, 40, 160)) << c.alpha;
            for (const auto& [x, y] :
                 std::vector<std::pair<int, int>>{{10, 30}, {90, 60}, {40, 50}, {119, 79}})
                EXPECT_EQ(shown.pixel(x, y), Dimmed(Pattern(x, y), c.grey))
                    << c.alpha << " at " << x << "," << y;
        });
    }
    EXPECT_TRUE(answers.questions.empty());
}

// A rectangle dragged right to left and bottom to top is cut like the same one dragged the other way; the
// file question offers the bitmap filter and does not ask about an existing file, and the cut-out is written
// under the chosen name with ".bmp" added.
TEST(Stillframe, DraggedEitherWayCutsTheSameRectangle)
{
    const fs::path folder = Folder("either-way");
    PictureWidget target;
    Answers answers;
    answers.paths = {(folder / "backwards").wstring(), (folder / "forwards.BMP").wstring()};
    report::ISnapShoter* snapper = GetStillframeer();
    snapper->SetAlpha(0.3);
    snapper->SetTarget(&target);
    // The rubber band starts four pixels right of and below the press: both give x 30 .. 89, y 12 .. 61.
    const std::pair<QPoint, QPoint> drags[] = {{QPoint(86, 58), QPoint(30, 12)},
                                               {QPoint(26, 8), QPoint(90, 62)}};
    for (const auto& drag : drags)
        Snapping(snapper, [&](QWidget* overlay) {
            const auto& [from, to] = drag;
            Mouse(overlay, QEvent::MouseButtonPress, QPoint(5, 75)); // a small rectangle away from the drag
            Mouse(overlay, QEvent::MouseButtonRelease, QPoint(5, 75));
            Drag(overlay, from, to);
            Mouse(overlay, QEvent::MouseButtonPress, QPoint(50, 30));
            Mouse(overlay, QEvent::MouseButtonRelease, QPoint(50, 30));
            Mouse(overlay, QEvent::MouseButtonDblClick, QPoint(50, 30));
            EXPECT_FALSE(overlay->isVisible());
        });
    ASSERT_EQ(answers.questions.size(), 2u);
    const wm::FileQuestion& q = answers.questions[0];
    EXPECT_EQ(q.kind, wm::FileQuestionKind::SaveFile);
    EXPECT_EQ(q.filter, L"BitMap (*bmp);;All Files (*.*)");
    EXPECT_FALSE(q.confirmOverwrite);
    EXPECT_TRUE(q.start.empty());
    EXPECT_TRUE(q.defaultSuffix.empty());
    for (const char* name : {"backwards.bmp", "forwards.BMP"}) {
        const QImage cut(QString::fromStdString((folder / name).string()));
        ASSERT_EQ(cut.size(), QSize(60, 50)) << name;
        EXPECT_TRUE(ShowsPattern(cut.convertToFormat(QImage::Format_RGB32), 30, 12, 90, 62, 30, 12)) << name;
    }
    EXPECT_FALSE(fs::exists(folder / "backwards"));
    EXPECT_FALSE(fs::exists(folder / "forwards.BMP.bmp"));
    EXPECT_TRUE(answers.boxes.empty());
}

// Escape while a handle is dragged puts the rectangle back and keeps the overlay; Escape then ends it, as a
// cancelled file question ends the snapshot: no file either way.
TEST(Stillframe, EscapeAndACancelledQuestionWriteNothing)
{
    const fs::path folder = Folder("escape");
    PictureWidget target;
    Answers answers;
    report::ISnapShoter* snapper = GetStillframeer();
    snapper->SetAlpha(0.3);
    snapper->SetTarget(&target);
    Snapping(snapper, [&](QWidget* overlay) {
        Drag(overlay, QPoint(16, 16), QPoint(60, 50)); // x 20 .. 59, y 20 .. 49
        // The bottom-right handle lies outside the corner: x 60 .. 63, y 50 .. 53.
        Mouse(overlay, QEvent::MouseButtonPress, QPoint(61, 51));
        Mouse(overlay, QEvent::MouseMove, QPoint(101, 71));
        QImage shown = Grab(overlay);
        EXPECT_TRUE(ShowsPattern(shown, 20, 20, 100, 70));
        Key(overlay, Qt::Key_Escape);
        Mouse(overlay, QEvent::MouseButtonRelease, QPoint(101, 71));
        ASSERT_TRUE(overlay->isVisible());
        shown = Grab(overlay);
        EXPECT_TRUE(ShowsPattern(shown, 20, 20, 60, 50));
        EXPECT_EQ(shown.pixel(80, 60), Dimmed(Pattern(80, 60), 76));
        Key(overlay, Qt::Key_Escape);
        EXPECT_FALSE(overlay->isVisible());
    });
    EXPECT_TRUE(answers.questions.empty());
    // Cut, then the file question is cancelled (no answer).
    Snapping(snapper, [&](QWidget* overlay) { Mouse(overlay, QEvent::MouseButtonDblClick, QPoint(30, 30)); });
    EXPECT_EQ(answers.questions.size(), 1u);
    EXPECT_TRUE(fs::is_empty(folder));
}

// A target that went away before the snapshot: nothing happens.
TEST(Stillframe, TargetGoneSnapsNothing)
{
    Answers answers;
    auto target = std::make_unique<PictureWidget>();
    report::ISnapShoter* snapper = GetStillframeer();
    snapper->SetTarget(target.get());
    target.reset();
    snapper->Snap();
    EXPECT_TRUE(answers.questions.empty());
}

TEST(SnapshotFile, BmpIsAddedOnlyWhenTheNameLacksIt)
{
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"/tmp/shot", L"/tmp/shot.bmp"},
        {L"/tmp/a.bmp", L"/tmp/a.bmp"},
        {L"/tmp/A.BMP", L"/tmp/A.BMP"},
        {L"/tmp/shot.png", L"/tmp/shot.png.bmp"},
        {L"/tmp/截图", L"/tmp/截图.bmp"},
        {L"/tmp/bmp", L"/tmp/bmp.bmp"},
        {L"/tmp/x.bmp.bak", L"/tmp/x.bmp.bak.bmp"},
    };
    for (const auto& [chosen, written] : cases)
        EXPECT_EQ(report::snapshot::BitmapPath(chosen), written);
}

// A write that fails is told to the user and leaves no file; a write over an existing file replaces it.
TEST(SnapshotFile, AFailedWriteIsReported)
{
    const fs::path folder = Folder("writes");
    Answers answers;
    QImage cut(3, 2, QImage::Format_RGB32);
    cut.fill(qRgb(10, 20, 30));
    const std::string missing = (folder / "no-such-folder" / "shot.bmp").string();
    EXPECT_FALSE(report::snapshot::WriteBitmap(cut, missing));
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0].caption, L"提示");
    EXPECT_NE(answers.boxes[0].text.find(QString::fromStdString(missing).toStdWString()), std::wstring::npos);
    EXPECT_FALSE(fs::exists(missing));
    // An empty cut-out has no bitmap.
    EXPECT_FALSE(report::snapshot::WriteBitmap(QImage(), (folder / "empty.bmp").string()));
    EXPECT_EQ(answers.boxes.size(), 2u);
    EXPECT_FALSE(fs::exists(folder / "empty.bmp"));

    const fs::path existing = folder / "existing.bmp";
    std::ofstream(existing) << "old";
    EXPECT_TRUE(report::snapshot::WriteBitmap(cut, existing.string()));
    const QImage read(QString::fromStdString(existing.string()));
    ASSERT_EQ(read.size(), QSize(3, 2));
    EXPECT_EQ(read.pixel(2, 1), qRgb(10, 20, 30));
    EXPECT_EQ(answers.boxes.size(), 2u);
}

// The rectangle x 100 .. 199, y 100 .. 159 with a solid border and 4-pixel handles outside it: the border
// lies at x 99 and 200, the handles' squares reach 4 pixels beyond the rectangle.
TEST(CTracker, HitTestFindsTheHandlesTheInsideAndNothing)
{
    CTracker tracker;
    tracker.style = CTracker::kSolidLine | CTracker::kResizeOutside;
    struct Case {
        QPoint at;
        int hit;
    };
    const Case cases[] = {
        {{97, 97}, CTracker::kHitTopLeft},     {{96, 96}, CTracker::kHitTopLeft},
        {{202, 97}, CTracker::kHitTopRight},   {{203, 163}, CTracker::kHitBottomRight},
        {{98, 162}, CTracker::kHitBottomLeft}, {{150, 97}, CTracker::kHitTop},
        {{202, 130}, CTracker::kHitRight},     {{149, 162}, CTracker::kHitBottom},
        {{97, 129}, CTracker::kHitLeft},       {{150, 130}, CTracker::kHitMiddle},
        {{99, 140}, CTracker::kHitMiddle},     {{200, 159}, CTracker::kHitMiddle},
        {{97, 110}, CTracker::kHitNothing},    {{95, 95}, CTracker::kHitNothing},
        {{204, 164}, CTracker::kHitNothing},   {{300, 300}, CTracker::kHitNothing},
    };
    for (const RECT& r : {RECT{100, 100, 200, 160}, RECT{200, 160, 100, 100}}) {
        tracker.rect = r;
        const bool inverted = r.left > r.right;
        for (const Case& c : cases) {
            // An inverted rectangle names its handles by its own edges: its top-left lies bottom-right.
            int hit = c.hit;
            if (inverted && hit >= 0 && hit < 8)
                hit = std::vector<int>{2, 3, 0, 1, 6, 7, 4, 5}[hit];
            EXPECT_EQ(tracker.HitTest(c.at), hit)
                << c.at.x() << "," << c.at.y() << (inverted ? " inverted" : "");
        }
    }
    // The middle handles of an edge show only when it is longer than three handles and four pixels.
    tracker.rect = {100, 100, 116, 110};
    EXPECT_EQ(tracker.HitTest({106, 97}), CTracker::kHitNothing);
    tracker.rect = {100, 100, 117, 110};
    EXPECT_EQ(tracker.HitTest({106, 97}), CTracker::kHitTop);
    EXPECT_EQ(CTracker::HandleSize(), 4);
}

// Dragging a handle moves the edges it carries and keeps the pointer's offset; no drag makes the rectangle
// narrower than twice the handle size, and an edge may pass its opposite one; cancelling puts it back.
TEST(CTracker, HandleDragsResizeMoveAndCancel)
{
    std::vector<RECT> repainted;
    CTracker tracker;
    tracker.style = CTracker::kSolidLine | CTracker::kResizeOutside;
    tracker.SetRepaint([&](const RECT& r) { repainted.push_back(r); });
    auto is = [&](RECT want) {
        return tracker.rect.left == want.left && tracker.rect.top == want.top &&
               tracker.rect.right == want.right && tracker.rect.bottom == want.bottom;
    };
    tracker.rect = {100, 100, 200, 160};
    tracker.BeginTrack(CTracker::kHitBottomRight, {201, 161}, true);
    tracker.TrackTo({151, 131});
    EXPECT_TRUE(is({100, 100, 150, 130}));
    tracker.TrackTo({104, 103});
    EXPECT_TRUE(is({100, 100, 108, 108})); // held at 8 x 8
    tracker.TrackTo({51, 41});
    EXPECT_TRUE(is({100, 100, 50, 40})); // inverted
    tracker.TrackTo({96, 97});
    EXPECT_TRUE(is({100, 100, 92, 92})); // held at 8 x 8 the other way
    EXPECT_FALSE(repainted.empty());
    tracker.CancelTrack();
    EXPECT_TRUE(is({100, 100, 200, 160}));
    EXPECT_FALSE(tracker.Tracking());

    tracker.BeginTrack(CTracker::kHitMiddle, {150, 130}, true);
    tracker.TrackTo({160, 125});
    tracker.EndTrack();
    EXPECT_TRUE(is({110, 95, 210, 155}));
    tracker.BeginTrack(CTracker::kHitLeft, {107, 130}, true);
    tracker.TrackTo({57, 10}); // the left handle moves only the left edge
    tracker.EndTrack();
    EXPECT_TRUE(is({60, 95, 210, 155}));
    repainted.clear();
    tracker.CancelTrack(); // nothing tracked: nothing changes
    EXPECT_TRUE(is({60, 95, 210, 155}));
    EXPECT_TRUE(repainted.empty());
}
