// The demo hosts' step list under the offscreen platform: steps play in their order, a call that opens a
// modal dialog lets the next steps act inside it while the next call waits for it to return, and a press
// reaches a dialog that opened while the press waited for its button; a step waits for a loop that is no
// dialog's.
#include "tests/support/OffscreenQt.h"
#include "views/host/HostSteps.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const auto* const kEnvironment =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("HostStepsTests"));

using views::steps::StepRunner;

// A modal dialog with one button "ok" that accepts it.
int RunDialog(QWidget* parent, std::vector<std::string>& events, const std::string& name)
{
    QDialog dialog(parent);
    dialog.setObjectName(QString::fromStdString(name));
    auto* layout = new QVBoxLayout(&dialog);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("ok"));
    layout->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        events.push_back(name + " ok");
        dialog.accept();
    });
    events.push_back(name + " open");
    const int result = dialog.exec();
    events.push_back(name + " closed");
    return result;
}

struct Fixture {
    QWidget root;
    std::vector<std::string> events, lines;
    StepRunner::Settings settings;
    std::unique_ptr<StepRunner> runner;

    Fixture()
    {
        settings.controlWaitMs = 5000;
        settings.shownControls = true;
        settings.firstDelayMs = 10;
        settings.passMs = 10;
        root.show();
        runner = std::make_unique<StepRunner>(
            &root, [this](const std::string& l) { lines.push_back(l); }, settings);
        // call:<name> opens a dialog named so and returns when it closes.
        runner->AddVerb(
            "call",
            [this](const std::string& name) {
                events.push_back("call " + name);
                RunDialog(&root, events, name);
                events.push_back("return " + name);
            },
            true);
        runner->AddVerb("note", [this](const std::string& text) { events.push_back("note " + text); });
    }
    bool Play(std::deque<std::string> steps)
    {
        runner->Start(std::move(steps));
        return views::steps::WaitFor([this] { return runner->Done() && !QApplication::activeModalWidget(); },
                                     20000);
    }
};

TEST(HostSteps, StepsActInsideTheDialogOfACallAndTheNextCallWaitsForIt)
{
    Fixture f;
    ASSERT_TRUE(f.Play({"note:first", "call:a", "note:in a", "click:ok", "call:b", "click:ok", "note:last"}));
    EXPECT_EQ(f.events, (std::vector<std::string>{"note first", "call a", "a open", "note in a", "a ok",
                                                  "a closed", "return a", "call b", "b open", "b ok",
                                                  "b closed", "return b", "note last"}));
    EXPECT_EQ(f.runner->Code(), 0);
}

TEST(HostSteps, APressReachesADialogThatOpenedWhileItWaited)
{
    // The dialog opens from a timer after the click step has begun to wait for its button: the dialog's
    // loop runs above the wait, and the click must still land in it.
    Fixture f;
    QTimer::singleShot(300, &f.root, [&f] { RunDialog(&f.root, f.events, "late"); });
    ASSERT_TRUE(f.Play({"click:ok", "note:after"}));
    EXPECT_EQ(f.events, (std::vector<std::string>{"late open", "late ok", "late closed", "note after"}));
}

TEST(HostSteps, AStepWaitsForALoopThatIsNoDialogOfItsOwn)
{
    // A button whose work waits in an event loop of its own (as a view waits for its instrument), then asks
    // in a dialog: the steps after the press play in that dialog, not inside the wait, which they would
    // hold until they returned.
    Fixture f;
    auto* busy = new QPushButton(QStringLiteral("busy"), &f.root);
    busy->setObjectName(QStringLiteral("busy"));
    busy->show();
    QObject::connect(busy, &QPushButton::clicked, &f.root, [&f] {
        f.events.push_back("work begins");
        views::steps::WaitFor([] { return false; }, 400);
        f.events.push_back("work waited");
        // A run whose steps went astray leaves the dialog unanswered: it is closed, so that the run ends.
        QTimer::singleShot(12000, &f.root, [] {
            if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                open->reject();
        });
        RunDialog(&f.root, f.events, "asked");
        f.events.push_back("work ends");
    });
    ASSERT_TRUE(f.Play({"click:busy", "note:in asked", "click:ok", "note:after"}));
    EXPECT_EQ(f.events, (std::vector<std::string>{"work begins", "work waited", "asked open", "note in asked",
                                                  "asked ok", "asked closed", "work ends", "note after"}));
    EXPECT_EQ(f.runner->Code(), 0);
}

// A popup of pictures that chooses one when the mouse is released over it (as a wiring chooser does).
struct PictureChooser : QDialog {
    std::vector<std::string>& events;
    explicit PictureChooser(QWidget* parent, std::vector<std::string>& e)
        : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint), events(e)
    {
        auto* layout = new QVBoxLayout(this);
        for (const char* name : {"left", "right"}) {
            auto* picture = new QLabel(QString::fromLatin1(name), this);
            picture->setObjectName(QString::fromLatin1(name));
            picture->setFixedSize(60, 40);
            picture->installEventFilter(this);
            layout->addWidget(picture);
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            events.push_back(watched->objectName().toStdString() +
                             (event->type() == QEvent::MouseButtonPress ? " press " : " release ") +
                             std::to_string(mouse->position().toPoint().x()) + "," +
                             std::to_string(mouse->position().toPoint().y()));
            if (event->type() == QEvent::MouseButtonRelease)
                accept();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
};

TEST(HostSteps, AClickOnAControlThatIsNoButtonPressesAndReleasesTheMouseAtItsCentre)
{
    Fixture f;
    f.runner->AddVerb(
        "choose",
        [&f](const std::string&) {
            PictureChooser chooser(&f.root, f.events);
            // A click that never lands leaves the chooser open: it is closed after the click's wait, so
            // that the run ends.
            QTimer::singleShot(8000, &chooser, &QDialog::reject);
            f.events.push_back(chooser.exec() == QDialog::Accepted ? "chosen" : "not chosen");
        },
        true);
    ASSERT_TRUE(f.Play({"choose:", "click:right", "note:after"}));
    // 60 x 40 pictures: the centre is (30, 20) in the picture's own coordinates.
    EXPECT_EQ(f.events,
              (std::vector<std::string>{"right press 30,20", "right release 30,20", "chosen", "note after"}));
    EXPECT_EQ(f.runner->Code(), 0);
}

TEST(HostSteps, AMissingControlOrVerbFailsTheRunAndTheNextStepsStillPlay)
{
    Fixture f;
    f.settings.controlWaitMs = 200;
    f.runner = std::make_unique<StepRunner>(
        &f.root, [&f](const std::string& l) { f.lines.push_back(l); }, f.settings);
    f.runner->AddVerb("note", [&f](const std::string& text) { f.events.push_back("note " + text); });
    ASSERT_TRUE(f.Play({"click:nothing", "frobnicate", "note:still"}));
    EXPECT_EQ(f.runner->Code(), 4);
    EXPECT_EQ(f.lines, (std::vector<std::string>{"step click:nothing", "no button nothing", "step frobnicate",
                                                 "unknown step frobnicate", "step note:still"}));
    EXPECT_EQ(f.events, (std::vector<std::string>{"note still"}));
}

// An edit that tells when it loses the focus.
struct LeftEdit : QLineEdit {
    std::vector<std::string>& events;
    LeftEdit(QWidget* parent, std::vector<std::string>& e) : QLineEdit(parent), events(e) {}
    void focusOutEvent(QFocusEvent* event) override
    {
        events.push_back("edit left");
        QLineEdit::focusOutEvent(event);
    }
};

// As a user: a press takes the focus from the edit before it lands, so the edit's end comes first; a press
// on a shut button or a choice in a shut list fails the run and does nothing.
TEST(HostSteps, AsAUserPressesTakeTheFocusAndShutControlsFail)
{
    Fixture f;
    f.settings.controlWaitMs = 300;
    f.settings.asUser = true;
    f.runner = std::make_unique<StepRunner>(
        &f.root, [&f](const std::string& l) { f.lines.push_back(l); }, f.settings);
    auto* layout = new QVBoxLayout(&f.root);
    auto* edit = new LeftEdit(&f.root, f.events);
    edit->setObjectName(QStringLiteral("edit"));
    f.runner->AddVerb("focus", [edit](const std::string&) { edit->setFocus(); });
    f.runner->AddVerb("note", [&f](const std::string& text) { f.events.push_back("note " + text); });
    for (const char* name : {"apply", "shut"}) {
        auto* button = new QPushButton(QString::fromLatin1(name), &f.root);
        button->setObjectName(QString::fromLatin1(name));
        QObject::connect(button, &QPushButton::clicked, &f.root,
                         [&f, name] { f.events.push_back(std::string(name) + " pressed"); });
        layout->addWidget(button);
    }
    auto* off = new QComboBox(&f.root);
    off->setObjectName(QStringLiteral("off"));
    off->addItems({QStringLiteral("a"), QStringLiteral("b")});
    layout->addWidget(edit);
    layout->addWidget(off);
    f.root.findChild<QPushButton*>(QStringLiteral("shut"))->setEnabled(false);
    off->setEnabled(false);
    f.root.activateWindow();
    ASSERT_TRUE(views::steps::WaitFor([&f] { return f.root.isActiveWindow(); }, 5000));

    ASSERT_TRUE(
        f.Play({"focus:", "click:apply", "note:between", "type:edit=7", "click:shut", "select:off=b"}));
    // Typing is left by Tab: its end comes at the step, before anything after it.
    EXPECT_EQ(f.events,
              (std::vector<std::string>{"edit left", "apply pressed", "note between", "edit left"}));
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
    EXPECT_EQ(off->currentIndex(), 0);
    EXPECT_EQ(f.runner->Code(), 4);
    EXPECT_NE(std::find(f.lines.begin(), f.lines.end(), "no button shut: it is not usable"), f.lines.end());
    EXPECT_NE(std::find(f.lines.begin(), f.lines.end(), "list off is not usable"), f.lines.end());
}

} // namespace
