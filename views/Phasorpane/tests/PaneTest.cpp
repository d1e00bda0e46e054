// The vector view's implementation pane and control pane with the module's settings channel replaced by a
// recorder: which settings each change writes and applies, the scalings shown, and the refresh one second
// after a change.
#include "tests/support/OffscreenQt.h"
#include "views/Phasorpane/VectorCtrlView.h"
#include "views/Phasorpane/VectorInvokeView.h"

#include "compat/ui/CRecordItemCheck.h"
#include "compat/ui/CRecordItemEdit.h"
#include "compat/ui/CRecordPropertyGroup.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace phasorpane;

namespace {

// The variable is there for its initialiser, which registers the environment before main runs; the
// framework then owns the object and sets it up before the first test.
const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("PhasorpaneTests"));

// The module's side of the channel: keeps the settings it is given per addressed diagram and logs every
// write and apply as "code=value".
struct Module {
    std::vector<std::string> log;
    // The diagram last addressed with 262. Scaling reads and writes use it as their key, as the
    // panes expect of the module.
    int current = 0;
    std::map<int, float> uScale{{0, 1.0f}, {1, 1.0f}}, iScale{{0, 1.0f}, {1, 1.0f}};

    // Stands in for the channel: data is the buffer for both directions, and 1 is returned for
    // every code.
    std::uint32_t operator()(std::uint32_t code, void* data, std::uint32_t* size)
    {
        const auto asInt = [&] {
            std::int32_t v = 0;
            std::memcpy(&v, data, sizeof v);
            return v;
        };
        const auto asFloat = [&] {
            float v = 0;
            std::memcpy(&v, data, sizeof v);
            return v;
        };
        switch (code) {
        case 3:
            std::memcpy(data, &uScale[current], sizeof(float));
            return 1;
        case 4:
            std::memcpy(data, &iScale[current], sizeof(float));
            return 1;
        case 6:
            std::memcpy(data, &current, sizeof current);
            return 1;
        case 256: {
            std::int32_t pair[2];
            std::memcpy(pair, data, sizeof pair);
            // Only the setting number of the pair is logged, so Apply(kFormat) appears as
            // "apply=5".
            log.push_back("apply=" + std::to_string(pair[0]));
            return 1;
        }
        case 259:
            // Stored at the write, not at the apply, so a read-back sees it at once. The log has
            // six decimals: 2.5 becomes "259=2.500000".
            uScale[current] = asFloat();
            log.push_back("259=" + std::to_string(uScale[current]));
            return 1;
        case 260:
            iScale[current] = asFloat();
            log.push_back("260=" + std::to_string(iScale[current]));
            return 1;
        case 262:
            current = asInt();
            log.push_back("262=" + std::to_string(current));
            return 1;
        default:
            // Logs the four-byte writes without a case of their own, such as 257 and 261. The size
            // test keeps asInt from reading past the one-byte numeric setting, so a 258 write
            // leaves no trace in the log.
            if (code > 256 && *size == sizeof(std::int32_t))
                log.push_back(std::to_string(code) + "=" + std::to_string(asInt()));
            return 1;
        }
    }
};

// The pane is declared before the control pane, which takes its address, and the module before
// both, as the channel calls into it. Attach is not run, so each test starts with an empty log,
// diagram 0 addressed and the constructor's captions.
struct Panes {
    Module module;
    CVectorInvokeView pane;
    VectorCtrlView ctrl{&pane};
    Panes()
    {
        pane.SetControlPane(&ctrl);
        pane.Invoker().Bind([this](std::uint32_t c, void* d, std::uint32_t* s) { return module(c, d, s); });
    }
};

template <class Done> bool ServeUntil(Done done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so one that already holds succeeds without serving
    // events. Events are served in short turns to keep the limit checked.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

using Log = std::vector<std::string>;

} // namespace

TEST(VectorPanes, TheDiagramTicksAndGroupRowsWriteTheirSettings)
{
    struct Case {
        const char* name;
        compat::ui::ItemChangeInfo change;
        Log expected;
    };
    // A change lists its value, kind and row. For the group row, SelectGroupRow(4) addresses
    // diagram 1, writes group 1 and goes back to diagram 0, which gives the six entries.
    const Case cases[] = {
        {"second diagram off",
         {0, VectorCtrlView::kSecondGroup, 0},
         {"262=0", "apply=6", "261=1", "apply=5"}},
        {"second diagram on", {1, VectorCtrlView::kSecondGroup, 0}, {"262=1", "apply=6", "261=2", "apply=5"}},
        // Row 4 is ∑B of the second diagram; the addressed diagram is restored afterwards.
        {"group row",
         {1, VectorCtrlView::kShow, 4},
         {"262=1", "apply=6", "257=1", "apply=1", "262=0", "apply=6"}},
        {"first diagram stays", {0, VectorCtrlView::kFirstGroup, 0}, {}},
    };
    for (const Case& c : cases) {
        // Fresh panes for each case, since the addressed diagram and the armed timer would carry
        // over.
        Panes p;
        p.ctrl.OnCheckChanged(c.change);
        EXPECT_EQ(p.module.log, c.expected) << c.name;
        // The refresh is armed exactly when the change wrote something; the first group's tick
        // does neither.
        EXPECT_EQ(p.pane.RefreshArmed(), !c.expected.empty()) << c.name;
    }
    Panes p;
    p.ctrl.OnCheckChanged({1, VectorCtrlView::kShow, 4});
    EXPECT_FALSE(p.ctrl.RowAt(3).show->IsChecked());
    EXPECT_TRUE(p.ctrl.RowAt(4).show->IsChecked());
    EXPECT_TRUE(p.ctrl.RowAt(0).show->IsChecked()); // the other diagram's rows keep theirs
    // The value 0 asks for the tick to go, yet it must still be set afterwards.
    p.ctrl.OnCheckChanged({0, VectorCtrlView::kFirstGroup, 0});
    EXPECT_TRUE(p.ctrl.Group(0)->GetCheck()->IsChecked());
}

TEST(VectorPanes, AScalingWithSyncTickedChangesBothScalingsOfItsDiagram)
{
    Panes p;
    p.ctrl.RowAt(1).sync->SetChecked(true);
    EXPECT_TRUE(p.ctrl.OnTextChanged({QStringLiteral("2.5"), VectorCtrlView::kCurrentScale, 1}));
    // Address first, then current before voltage, then the read-back, which addresses the diagram
    // again. The scaling reads themselves are not logged.
    EXPECT_EQ(p.module.log, (Log{"262=0", "apply=6", "260=2.500000", "apply=4", "259=2.500000", "apply=3",
                                 "262=0", "apply=6"}));
    for (int r = 0; r < 3; ++r) {
        // "2.50" rather than the typed "2.5" shows that the captions come from the read-back, and
        // in all three rows, not just the edited one.
        EXPECT_EQ(p.ctrl.RowAt(r).current->GetCaption(), QStringLiteral("2.50"));
        EXPECT_EQ(p.ctrl.RowAt(r).voltage->GetCaption(), QStringLiteral("2.50"));
    }
    // Still the constructor's "1.0", not "1.00": diagram 1 has not been read back yet.
    EXPECT_EQ(p.ctrl.RowAt(3).current->GetCaption(), QStringLiteral("1.0")); // the other diagram's rows

    // Without the tick only the edited column changes; a text that is no number is refused.
    p.module.log.clear();
    // Row 5 belongs to diagram 1, whose sync ticks are off, so only its voltage scaling becomes 4.
    EXPECT_TRUE(p.ctrl.OnTextChanged({QStringLiteral("4"), VectorCtrlView::kVoltageScale, 5}));
    EXPECT_EQ(p.module.iScale[1], 1.0f);
    EXPECT_EQ(p.module.uScale[1], 4.0f);
    EXPECT_EQ(p.ctrl.RowAt(5).voltage->GetCaption(), QStringLiteral("4.00"));
    // The read-back covers both scalings, so the untouched current changes its text from "1.0" to
    // "1.00" though its value is the same.
    EXPECT_EQ(p.ctrl.RowAt(5).current->GetCaption(), QStringLiteral("1.00"));
    EXPECT_FALSE(p.ctrl.OnTextChanged({QStringLiteral("x"), VectorCtrlView::kVoltageScale, 5}));
}

TEST(VectorPanes, TheRefreshAppliesTheNumericSettingOnceASecondAfterAChange)
{
    Panes p;
    p.pane.resize(300, 200);
    p.pane.ArmRefresh();
    // Taken after the timer is armed, so the measured time can fall slightly short of the full
    // second; the bound of 900 ms also leaves room for a coarse timer firing early.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(ServeUntil([&] { return !p.module.log.empty(); }, std::chrono::seconds(5)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    // Exactly one apply of setting 2, and no other logged entry before it.
    EXPECT_EQ(p.module.log, Log{"apply=2"});
    EXPECT_FALSE(p.pane.RefreshArmed()); // one shot
}
