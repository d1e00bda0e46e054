// The terminal widget set driven by terminal keys: the dialog's focus grid, the combo box's cancel and
// commit, the button's pressed look, the number edit's digit stepping, modes and its one change notice, and
// the mini keyboard's keys and lifetime.
#include "terminal/widgets/QwButton.h"
#include "terminal/widgets/QwComboBox.h"
#include "terminal/widgets/QwDialog.h"
#include "terminal/widgets/QwEdit.h"
#include "terminal/widgets/QwMiniKeyboard.h"

#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace {

// GoogleTest takes ownership of the environment and sets it up before the first test runs.
// Initialising a namespace variable registers it without a main of its own here.
const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("TerminalWidgetTests"));

using namespace terminal::key;

// Runs the event loop until done() holds, at most limitMs; whether it came true.
bool WaitFor(const std::function<bool()>& done, int limitMs = 5000)
{
    // The condition is tested before the clock, so one that already holds succeeds at once, even
    // with a limit of 0.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        // A short nested loop lets timers and posted events run, then control returns so that
        // done() is asked again about every 5 ms. Sleeping instead would keep the awaited timers
        // from firing.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void FlushDeletes()
{
    // Objects given to deleteLater() wait for an event loop to delete them, and a test body runs
    // none between its steps. The null receiver stands for all objects of this thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A dialog whose focus grid has one row of buttons per given length. The window is a member and
// owns the dialog, which owns the buttons, so the raw pointers stay valid as long as the Grid
// does. An empty list gives a dialog without controls or row ends.
struct Grid {
    QWidget window;
    CQwDialog* dialog;
    std::vector<std::vector<CQwButton*>> rows;
    explicit Grid(std::vector<int> lengths)
    {
        window.resize(800, 600);
        dialog = new CQwDialog(&window, true);
        dialog->resize(400, 300);
        for (int n : lengths) {
            rows.emplace_back();
            for (int c = 0; c < n; ++c) {
                auto* b = new CQwButton(20, QStringLiteral("微软雅黑"), 400, dialog);
                // The new row is already counted in rows.size(), so the first row stands at y = 50
                // and the second at 90.
                b->setGeometry(10 + c * 60, 10 + static_cast<int>(rows.size()) * 40, 50, 30);
                rows.back().push_back(b);
                dialog->AddFocusCtrl(b);
            }
            // A null control ends the current row; without it all buttons would land in a single
            // row.
            dialog->AddFocusCtrl(nullptr);
        }
        // The controls are added before the dialog is shown because showing it puts the highlight
        // on the first one.
        window.show();
        dialog->show();
    }
    // The column comes first, then the row: {1, 2} is the second control of the third row.
    std::pair<unsigned, unsigned> At() const { return {dialog->CurrentColumn(), dialog->CurrentRow()}; }
};

// The rows have unequal lengths on purpose, so that vertical moves meet rows without the current
// column. The steps build on each other: each move starts where the one before it ended.
TEST(QwDialog, FocusGridMoves)
{
    Grid g({3, 1, 2});
    EXPECT_EQ(g.At(), std::make_pair(0u, 0u)) << "showing highlights the first control";
    EXPECT_TRUE(g.rows[0][0]->IsHighlighted());
    g.dialog->SetFocusCtrl(g.rows[0][2]);
    EXPECT_FALSE(g.rows[0][0]->IsHighlighted());
    EXPECT_EQ(g.dialog->OnTerminalKey(kArrowRight), 1);
    EXPECT_EQ(g.At(), std::make_pair(0u, 1u)) << "next in row from the row's end: the next row's first";
    g.dialog->SetFocusCtrl(g.rows[0][2]);
    EXPECT_EQ(g.dialog->OnTerminalKey(kArrowDown), 1);
    EXPECT_EQ(g.At(), std::make_pair(0u, 0u)) << "rows 1 and 2 have no column 2; wraps to column 0";
    EXPECT_EQ(g.dialog->OnTerminalKey(kArrowLeft), 1);
    EXPECT_EQ(g.At(), std::make_pair(1u, 2u)) << "previous in row from the first: the last row's end";
    EXPECT_EQ(g.dialog->OnTerminalKey(kArrowUp), 1);
    EXPECT_EQ(g.At(), std::make_pair(1u, 0u)) << "previous row from row 2 column 1 skips row 1";
    EXPECT_EQ(g.dialog->OnTerminalKey(kHelp), 2) << "no help id";
    // The highlight now stands at column 1 of row 0, so this is the control whose help the key
    // asks for.
    g.dialog->SetCtrlHelpId(g.rows[0][1], 12001);
    EXPECT_EQ(g.dialog->OnTerminalKey(kHelp), 1);
    EXPECT_TRUE(g.dialog->HelpShown());
    g.dialog->OnTerminalKey(kArrowUp);
    EXPECT_FALSE(g.dialog->HelpShown()) << "the next key withdraws the help (dropped on the PC)";
    // 99 is no key the dialog or the button acts on, so the answer is that it was not used.
    EXPECT_EQ(g.dialog->OnTerminalKey(99), 2);
}

// Each block builds its own grid, so no highlight or closed state carries over to the next shape.
TEST(QwDialog, SingleRowSingleColumnHiddenAndEmpty)
{
    {
        Grid row({3});
        EXPECT_EQ(row.dialog->OnTerminalKey(kUp), 1);
        EXPECT_EQ(row.At(), std::make_pair(1u, 0u)) << "key 7 moves right in a single row";
        EXPECT_EQ(row.dialog->OnTerminalKey(kDown), 1);
        EXPECT_EQ(row.At(), std::make_pair(0u, 0u));
    }
    {
        Grid column({1, 1, 1});
        EXPECT_EQ(column.dialog->OnTerminalKey(kLeft), 1);
        EXPECT_EQ(column.At(), std::make_pair(0u, 1u)) << "key 9 moves down in a single column";
        EXPECT_EQ(column.dialog->OnTerminalKey(kRight), 1);
        EXPECT_EQ(column.At(), std::make_pair(0u, 0u));
    }
    {
        Grid hidden({2});
        hidden.rows[0][1]->hide();
        // With its only neighbour hidden, a move in any direction ends on the control it started
        // from, and the key still counts as used.
        for (int key : {kArrowRight, kArrowLeft, kArrowDown, kArrowUp}) {
            EXPECT_EQ(hidden.dialog->OnTerminalKey(key), 1);
            EXPECT_EQ(hidden.At(), std::make_pair(0u, 0u)) << key;
        }
        // A control that uses the key: the dialog does not move.
        EXPECT_EQ(hidden.dialog->OnTerminalKey(kEnter), 1);
        EXPECT_EQ(hidden.At(), std::make_pair(0u, 0u));
    }
    {
        Grid empty({});
        int closes = 0;
        // With no control to hand keys to, an arrow is not used, while the leave key still works:
        // the dialog hides, answers 3 and signals the close exactly once.
        QObject::connect(empty.dialog, &CQwDialog::closeRequested, [&closes] { ++closes; });
        EXPECT_EQ(empty.dialog->OnTerminalKey(kArrowDown), 2);
        EXPECT_EQ(empty.dialog->OnTerminalKey(kLeave), 3);
        EXPECT_TRUE(empty.dialog->isHidden());
        EXPECT_EQ(closes, 1);
    }
}

TEST(QwDialog, BalloonStandsLeftOfTheAnchorAndEndsAtTheParentsBottom)
{
    QWidget parent;
    parent.resize(800, 480);
    CQwDialog dialog(&parent, false);
    dialog.resize(300, 200);
    dialog.ShowCallout(QRect(QPoint(700, 100), QPoint(779, 159)));
    // The expected left edge is 425: the parent's 800 less the dialog's 300 and the anchor's 80
    // (700 to 779 inclusive), plus 5. The top is the anchor's own.
    EXPECT_EQ(dialog.pos(), QPoint(800 - 300 - 80 + 5, 100));
    // The anchor's middle, about 130 in the parent, is 30 in the dialog. Two pixels in from the
    // right edge, the mask holds only the pointer, so the same column at height 10 lies outside
    // it.
    EXPECT_TRUE(dialog.mask().contains(QPoint(299 - 2, 130 - 100))) << "the pointer's tip at mid height";
    EXPECT_FALSE(dialog.mask().contains(QPoint(299 - 2, 10)));
    dialog.ShowCallout(QRect(QPoint(700, 400), QPoint(779, 459)));
    EXPECT_EQ(dialog.geometry().bottom(), 479) << "a dialog taller than the space below ends at the bottom";
}

TEST(QwComboBox, CancelRestoresAndCommitTakes)
{
    Grid g({});
    auto* combo = new CQwComboBox(g.dialog);
    combo->addItems({QStringLiteral("ΣA"), QStringLiteral("ΣB"), QStringLiteral("ΣC")});
    combo->SetCurSel(0);
    g.dialog->AddFocusCtrl(combo);
    // The grid was empty when the dialog was shown, so nothing is highlighted until this call.
    g.dialog->SetFocusCtrl(combo);
    int closes = 0;
    QObject::connect(combo, &CQwComboBox::closedUp, [&closes] { ++closes; });
    for (int key : {kUp, kDown, kLeft, kRight, kArrowUp, kArrowDown})
        EXPECT_EQ(terminal::SendTerminalKey(combo, key), 2) << "closed list leaves key " << key;

    struct Case {
        std::vector<int> keys;
        int closeKey;
        int closeResult;
        int committed;
    };
    // The cases share one combo box and must run in this order, since each starts from the item
    // the one before committed. From 0, two downs and back leave 0; down and Enter commit 1; from
    // 1, three downs stop at 2 and one up gives 1; from 1, up and leave commit 0.
    const Case cases[] = {
        {{kDown, kArrowDown}, kBack, 1, 0}, // moved two down, back: the item shown before
        {{kDown}, kEnter, 1, 1},
        {{kDown, kDown, kDown, kUp}, kEnter, 1, 1}, // clamped at the end, then one up
        {{kArrowUp}, kLeave, 2, 0},                 // leave commits and lets the dialog close too
    };
    // The list signals its closing once per case, whether the choice was taken or cancelled.
    int expectedCloses = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(terminal::SendTerminalKey(combo, kEnter), 1);
        ASSERT_TRUE(combo->IsDropped());
        const int before = combo->CommittedIndex();
        for (int key : c.keys)
            EXPECT_EQ(terminal::SendTerminalKey(combo, key), 1);
        EXPECT_EQ(combo->CommittedIndex(), before) << "the field shows the old item while open";
        EXPECT_EQ(terminal::SendTerminalKey(combo, c.closeKey), c.closeResult);
        EXPECT_FALSE(combo->IsDropped());
        EXPECT_EQ(combo->CommittedIndex(), c.committed);
        EXPECT_EQ(combo->currentIndex(), c.committed);
        EXPECT_EQ(closes, ++expectedCloses);
    }
    combo->setEnabled(false);
    // The key is still answered as used, so the dialog does not act on it in the combo box's
    // place.
    EXPECT_EQ(terminal::SendTerminalKey(combo, kEnter), 1);
    EXPECT_FALSE(combo->IsDropped()) << "a disabled combo does not open";
}

TEST(QwButton, EnterShowsThePressedLookForAtLeast25ms)
{
    Grid g({1});
    CQwButton* button = g.rows[0][0];
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    QElapsedTimer since;
    // The -1 makes the later comparison fail if the end of the pressed look was never signalled.
    qint64 endedAfter = -1;
    QObject::connect(button, &CQwButton::pressLookChanged, [&](bool pressed) {
        if (!pressed)
            endedAfter = since.elapsed();
    });
    // The clock starts before the key is sent, so the measured time cannot come out shorter than
    // the look really lasted.
    since.start();
    EXPECT_EQ(g.dialog->OnTerminalKey(kEnter), 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(button->ShowsPressed()) << "released at once, still shown pressed";
    ASSERT_TRUE(WaitFor([&] { return !button->ShowsPressed(); }));
    EXPECT_GE(endedAfter, CQwButton::kPressLook);
    EXPECT_EQ(terminal::SendTerminalKey(button, kArrowDown), 2);
}

TEST(QwRadioBox, CheckExclusiveLeavesOneChecked)
{
    // The group is declared first and so destroyed last; each button leaves its parent in its own
    // destructor, and the group never deletes an object that lives on the stack.
    QWidget group;
    CQwRadioBox a(&group), b(&group), c(&group);
    CQwCheckBox check(&group);
    check.SetCheck(2);
    check.click();
    EXPECT_EQ(check.GetCheck(), 0) << "a check box with state 2 clicks to 0";
    // Checking b first gives the Enter key on c something to clear. A sum of 1 together with c
    // checked shows that b went off.
    b.CheckExclusive();
    EXPECT_EQ(terminal::SendTerminalKey(&c, kEnter), 1);
    EXPECT_EQ(a.GetCheck() + b.GetCheck() + c.GetCheck(), 1);
    EXPECT_EQ(c.GetCheck(), 1);
}

// A number edit in a dialog, with or without its mini keyboard.
struct NumberFixture {
    QWidget window;
    CQwDialog* dialog;
    CQwNumberEdit* edit;
    // The argument goes to the number edit's constructor; by default it is 0, and the mini
    // keyboard tests pass 2023.
    explicit NumberFixture(int keyboard = 0)
    {
        // The window is larger than the 502 x 352 mini keyboard, which becomes its child when it
        // opens.
        window.resize(1000, 800);
        dialog = new CQwDialog(&window, true);
        dialog->setGeometry(300, 50, 400, 200);
        edit = new CQwNumberEdit(keyboard, dialog);
        edit->setGeometry(20, 20, 120, 30);
        dialog->AddFocusCtrl(edit);
        window.show();
        dialog->show();
    }
};

TEST(QwNumberEdit, DigitStepping)
{
    struct Case {
        int digits, decimals;
        double max, min;
        bool loneMinus;
        const char* text;
        int position;
        bool up;
        const char* expected;
        int expectedPosition;
    };
    // Positions index the formatted text, point included. "12" with four digits becomes "0012",
    // where position 1 is the hundreds, so up gives "0112". "12.5" with two decimals becomes
    // "0012.50", where position 5 is the tenths, so down gives "0012.40". "95" becomes "095.0",
    // and a step up in the tens would give 105, which stops at 100.
    const Case cases[] = {
        {4, 0, 9999, 0, false, "12", 1, true, "0112", 1},
        {4, 0, 9999, 1, false, "1", 3, false, "0001", 3}, // from 0001 down: below the minimum stays 1
        {4, 2, 9999, 0, false, "12.5", 3, true, "0013.50", 3},
        {4, 2, 9999, 0, false, "12.5", 5, false, "0012.40", 5},
        {3, 1, 100, 1, false, "95", 1, true, "100.0", 1},   // past the maximum: exactly the maximum
        {3, 1, 100, 1, false, "1.5", 2, false, "001.0", 2}, // below the minimum: exactly the minimum
        {1, 2, 99, 0, false, "9.99", 0, true, "10.99", 1},  // longer: the same digit stays selected
        {1, 2, 99, 0, true, "0.5", 0, false, "-", 0},       // below the minimum with a lone minus
    };
    for (const Case& c : cases) {
        NumberFixture f;
        // The range takes the maximum first. It is set before the text because setText clamps to
        // the range in force.
        f.edit->SetRange(c.max, c.min);
        f.edit->setText(QString::fromUtf8(c.text));
        f.edit->SetAllowLoneMinus(c.loneMinus);
        f.edit->SetDigits(c.digits, c.decimals);
        f.edit->SetWholeFieldMode(false);
        // Selecting comes after SetDigits, since the added zeros shift the position of each digit.
        f.edit->SelectDigit(c.position);
        f.edit->StepDigit(c.up);
        EXPECT_EQ(f.edit->text().toStdString(), c.expected) << c.text << " at " << c.position;
        EXPECT_EQ(f.edit->GetDigitPos(), c.expectedPosition) << c.text;
    }
}

TEST(QwNumberEdit, ModesByTerminalKeys)
{
    NumberFixture f;
    f.edit->SetRange(100, 1);
    f.edit->setText(QStringLiteral("2"));
    f.edit->SetDigits(3, 1);
    EXPECT_EQ(f.edit->text(), QStringLiteral("002.0"));
    // Here the maximum would be 1 and the minimum 2, so the whole call is dropped and 100 stays.
    f.edit->SetRange(1.0, 2.0);
    EXPECT_EQ(f.edit->Maximum(), 100.0) << "a minimum above the maximum is refused";
    // The answer 1 comes from the dialog, which uses the arrow for its own highlight move after
    // the edit has left it.
    EXPECT_EQ(f.dialog->OnTerminalKey(kArrowUp), 1) << "display mode leaves the arrows to the dialog";
    int enters = 0;
    QObject::connect(f.edit, &CQwNumberEdit::enterPressed, [&enters] { ++enters; });
    EXPECT_EQ(f.dialog->OnTerminalKey(kEnter), 1);
    EXPECT_TRUE(f.edit->IsDigitEditing());
    EXPECT_EQ(f.edit->GetSel(), std::make_pair(4, 5)) << "digit mode starts on the last character";
    // The selection moves from index 4 of "002.0" past the point at 3 to the units digit at 2.
    EXPECT_EQ(f.dialog->OnTerminalKey(kLeft), 1);
    EXPECT_EQ(f.edit->GetDigitPos(), 2) << "the point is stepped over";
    EXPECT_EQ(f.dialog->OnTerminalKey(kDigit0 + 7), 1);
    EXPECT_EQ(f.edit->text(), QStringLiteral("007.0")) << "a digit replaces the selected one";
    EXPECT_EQ(f.dialog->OnTerminalKey(kEnter), 1);
    EXPECT_FALSE(f.edit->IsDigitEditing());
    // Both Enter keys are signalled, the one that starts digit mode and the one that ends it.
    EXPECT_EQ(enters, 2);
    // Display mode, digit 5: the typing field opens with the prepared text selected, which the 5 replaces.
    EXPECT_EQ(f.dialog->OnTerminalKey(kDigit0 + 5), 1);
    ASSERT_TRUE(f.edit->InputEdit());
    EXPECT_EQ(f.edit->InputEdit()->text(), QStringLiteral("5"));
    f.edit->InputEdit()->InputChar(u'-');
    EXPECT_EQ(f.edit->InputEdit()->text(), QStringLiteral("5")) << "a minus in the middle is ignored";
    f.edit->InputEdit()->InputChar(u'.');
    f.edit->InputEdit()->InputChar(u'.');
    EXPECT_EQ(f.edit->InputEdit()->text(), QStringLiteral("5.")) << "a second point is ignored";
    // Enter takes the unfinished "5." as 5 and writes it back with three digits and one decimal.
    EXPECT_EQ(f.dialog->OnTerminalKey(kEnter), 1);
    EXPECT_FALSE(f.edit->IsKeyboardMode());
    EXPECT_EQ(f.edit->text(), QStringLiteral("005.0"));
    f.edit->setText(QStringLiteral("250"));
    EXPECT_EQ(f.edit->text(), QStringLiteral("100.0")) << "clamped and formatted at once";
}

TEST(QwNumberEdit, OneChangeNotice500msAfterTheLastChange)
{
    NumberFixture f;
    f.edit->SetRange(100, 1);
    f.edit->SetDigits(3, 1);
    // Setting up the edit may itself have started the delay. Waiting it out before connecting
    // keeps that notice out of the count.
    WaitFor([&] { return !f.edit->ChangePending(); });
    int notices = 0;
    QElapsedTimer sinceLast;
    qint64 noticeAfter = -1;
    QObject::connect(f.edit, &CQwNumberEdit::valueChanged, [&] {
        ++notices;
        noticeAfter = sinceLast.elapsed();
    });
    // Three changes 200 ms apart.
    int changes = 0;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        // The values 10, 11 and 12 differ and lie within the range, so each call is a real change.
        f.edit->setText(QString::number(10 + changes));
        // Restarted at each change, the clock measures from the last one when the notice comes.
        sinceLast.start();
        if (++changes == 3)
            steps.stop();
    });
    // The 200 ms between changes is shorter than the delay, so each change comes while the
    // previous one is still pending and must start the wait again.
    steps.start(200);
    ASSERT_TRUE(WaitFor([&] { return notices > 0; }));
    // A notice sent after the first or second change would end the wait early and leave this count
    // below 3.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(notices, 1);
    EXPECT_GE(noticeAfter, CQwNumberEdit::kChangeDelay);
    EXPECT_FALSE(f.edit->ChangePending());
}

TEST(QwMiniKeyboard, KeysAndLayout)
{
    EXPECT_EQ(CQwMiniKeyboard::KeyboardWidth(), 502);
    // Index 13 is the "5" key and index 24 Enter. Enter starts at 10 + 180 + 156 = 346 and 66 * 4
    // + 16 = 280, and with its width of 146 it ends at 491.
    const QRect five = CQwMiniKeyboard::KeyRect(13);
    EXPECT_EQ(five, QRect(QPoint(268, 148), QPoint(335, 203)));
    const QRect enter = CQwMiniKeyboard::KeyRect(24);
    EXPECT_EQ(enter, QRect(QPoint(346, 280), QPoint(491, 335)));
    // The space below the last row equals the 16 pixels above the first.
    EXPECT_EQ(enter.bottom() + 1, CQwMiniKeyboard::KeyboardHeight() - 16);

    NumberFixture f(2023);
    f.edit->SetRange(100000, -100000);
    f.edit->SetDecimals(0);
    f.edit->SetKeyboardMode(true);
    CQwMiniKeyboard* keyboard = f.edit->Keyboard();
    ASSERT_TRUE(keyboard);
    // Qt clips a child to its parent, so as a child of the 400 x 200 dialog the keyboard would be
    // cut off; it belongs to the window instead.
    EXPECT_EQ(keyboard->parentWidget(), &f.window);
    EXPECT_EQ(keyboard->findChildren<CQwButton*>().size(), 25);
    // The terminal's font heights are the heights of the fonts' cells (ascent and descent): so the keys'
    // captions (font height 30) fit the faces the key table gives them.
    for (const CQwButton* key : keyboard->findChildren<CQwButton*>()) {
        const QFontMetricsF metrics(key->font());
        EXPECT_NEAR(metrics.ascent() + metrics.descent(), 30.0, 1.0) << key->text().toStdString();
        EXPECT_LE(metrics.horizontalAdvance(key->text()), key->width() - 3 - 4) << key->text().toStdString();
    }
    // The id must be one from the key table, because KeyButton gives null for any other.
    const auto press = [&](int id) { keyboard->KeyButton(id)->click(); };
    CQwNumberInputEdit* input = f.edit->InputEdit();
    // The typing field opens with the edit's value in it, so it is emptied to start from a known
    // text.
    input->setText(QString());
    press(103); // "-"
    // A step key keeps a lone minus already typed but replaces digits: "-" becomes "-1000" here,
    // and "12" becomes "1000" below.
    press(301); // "1000"
    EXPECT_EQ(input->text(), QStringLiteral("-1000"));
    input->setText(QString());
    press(201);
    press(202);
    EXPECT_EQ(input->text(), QStringLiteral("12"));
    press(301);
    EXPECT_EQ(input->text(), QStringLiteral("1000"));
    press(200);
    EXPECT_EQ(input->text(), QStringLiteral("10000")) << "the 0 key inserts 0";
    press(102);
    EXPECT_EQ(input->text(), QStringLiteral("1000"));
    // Enter ends keyboard mode, so neither input nor keyboard is used after this press.
    press(106); // Enter
    EXPECT_FALSE(f.edit->IsKeyboardMode());
    EXPECT_EQ(f.edit->Value(), 1000.0);
}

TEST(QwMiniKeyboard, OpeningAndClosingLeavesNoWidgetsBehind)
{
    NumberFixture f(2023);
    const auto cycle = [&] {
        f.edit->SetKeyboardMode(true);
        EXPECT_TRUE(f.edit->Keyboard());
        EXPECT_FALSE(f.dialog->OwnsMouseHook()) << "the keyboard owns the hook while it is shown";
        f.edit->SetKeyboardMode(false);
        // A widget waiting for its deferred deletion is still a child of its parent. Without this
        // flush the widget count would include it.
        FlushDeletes();
        EXPECT_TRUE(f.dialog->OwnsMouseHook()) << "and gives it back to the dialog";
    };
    cycle();
    // The count to compare with is taken after a first full cycle, so a widget made once and then
    // kept is not mistaken for a leak. The search is recursive and covers the dialog, the edit and
    // the keyboard.
    const auto after = f.window.findChildren<QWidget*>().size();
    for (int i = 1; i < 50; ++i)
        cycle();
    EXPECT_EQ(f.window.findChildren<QWidget*>().size(), after);
}

} // namespace
