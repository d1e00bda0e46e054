// The FFT display's soft-key menus and configuration dialogs, on a window of its own: which keys each menu
// shows with which values, the dialogs the keys open and what they write; and the on-screen keyboard's
// text field, keys and completion.
#include "app/shell/services/TinyXMLConfiger.h"
#include "base/records/QwInfo.h"
#include "terminal/HostWindow.h"
#include "terminal/Specula/FftDisplay.h"
#include "terminal/widgets/QwButton.h"
#include "terminal/widgets/QwEdit.h"
#include "terminal/widgets/QwKeyboard.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// The program's Qt application is DisplayTest's.

namespace fs = std::filesystem;

// What the display wrote on the soft keys, by index; a clear empties it.
std::map<int, std::pair<std::string, int>> g_keys;
// The menus refill g_keys right after a clear, so the map alone can't tell that one took place;
// this count can. The fixture sets it back to 0 for each test.
int g_clears = 0;

// Stands in for the host's soft-key call. It gets no context argument, so what it records has to
// live in globals. Index -1 empties the whole column and other negative indexes are ignored. A
// null text is stored as an empty one, so the key still counts in g_keys.size() and keeps its
// flags.
void RecordSoftKey(std::int32_t index, const char* text, std::int32_t flags)
{
    if (index == -1) {
        g_keys.clear();
        ++g_clears;
        return;
    }
    if (index >= 0)
        g_keys[index] = {text ? text : "", flags};
}

// Keys lie at a pitch of 60 and are 50 tall, in the strip from x 700 to 800: index 2 gets top 120
// and bottom 170.
void SoftKeyRect(std::int32_t index, RECT* out)
{
    *out = RECT{700, 60 * index, 800, 60 * index + 50};
}

// A host without texts: every name stays unanswered.
std::int32_t NoText(std::int32_t, void*)
{
    return 0;
}

// One display on a real window, with a settings file of its own and a host table that answers from
// the functions above. Tests press keys through Key() and read the result from g_keys, Labels() or
// the display's settings. As g_keys and g_clears are shared by the whole file, two fixtures must
// not be alive at once.
class Fixture {
public:
    explicit Fixture(std::uint32_t elements = 2)
    {
        std::string pattern = (fs::temp_directory_path() / "speculamenuXXXXXX").string();
        // mkdtemp puts the real folder name in place of the six X in the string itself, so pattern
        // is the path to keep afterwards.
        m_folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
        store = std::make_unique<TinyXMLConfiger>(m_folder + "/display.xml");
        window.resize(800, 600);
        record = *QwInfo::Create(elements, 1);
        record.set(qwinfo::client_width, 700u);
        // The client area ends at 700 in a window 800 wide; the remaining 100 is the column that
        // SoftKeyRect hands out.
        record.set(qwinfo::client_height, 600u);
        record.set(qwinfo::main_wnd_handle, terminal::HostWindowNumber(&window));
        host.currentSettings = store.get();
        host.SetSoftKey = &RecordSoftKey;
        host.GetSoftKeyRect = &SoftKeyRect;
        host.Request = &NoText;
        // Emptied before the display exists, so that keys left by the test before are gone while
        // whatever this display writes from its construction on is kept.
        g_keys.clear();
        g_clears = 0;
        display = std::make_unique<CFftSubDisplayImpl>(&host, &record);
        dlg = display->Dialog();
        EXPECT_EQ(display->Show(&record), 0);
    }
    ~Fixture()
    {
        // The display goes first because the host table it was given points to the store. The
        // folder goes last, so nothing the other two do while ending can meet a folder already
        // removed.
        display.reset();
        store.reset();
        fs::remove_all(m_folder);
    }
    int Key(int key)
    {
        const int answer = display->OnKey(key);
        // Without this a test would read g_keys before queued notices had rewritten the key texts.
        // The answer is taken beforehand, so it is the key's own.
        QCoreApplication::processEvents(); // the change notices
        return answer;
    }
    std::vector<std::string> Labels() const
    {
        // The map is sorted, so the texts come out in key order. Keys with an empty text are
        // skipped, so a position in this list need not be the key's index.
        std::vector<std::string> out;
        for (const auto& [index, key] : g_keys)
            if (!key.first.empty())
                out.push_back(key.first);
        return out;
    }

    std::string m_folder;
    std::unique_ptr<TinyXMLConfiger> store;
    QWidget window;
    // A placeholder of two elements; the constructor replaces it with a record of the asked
    // element count before the display sees it.
    QwInfo record = *QwInfo::Create(2, 1);
    DisplayHostTable host;
    std::unique_ptr<CFftSubDisplayImpl> display;
    // Borrowed from display, which the destructor ends; it must not be deleted here.
    CFftDisplayDlg* dlg = nullptr;
};

} // namespace

TEST(FftMenus, FormatMenuListsItsSettingsWithTheirValuesAndTheDisplaySettingsPage)
{
    Fixture f;
    // Key 24 brings up the format menu. The soft keys below it arrive as codes from 49 on: 49 is
    // g_keys[0], 50 is g_keys[1] and 51 is g_keys[2].
    EXPECT_EQ(f.Key(24), 1);
    // Without host texts a key shows its value alone; the sub-menu key shows nothing but is there.
    ASSERT_EQ(g_keys.size(), 9u);
    // The value stands in brackets after a line break, where a host text would come before it.
    // Flag 1 marks a key that opens a dialog, flag 2 one that leads to another page.
    EXPECT_EQ(g_keys[0], std::make_pair(std::string("\r\n(Single)"), 1));
    EXPECT_EQ(g_keys[1], std::make_pair(std::string("\r\n(20K)"), 1));
    EXPECT_EQ(g_keys[2].second, 2) << "DisplaySetting opens a page";
    EXPECT_EQ(g_keys[3].first, "\r\n(FftWndRect)");
    EXPECT_EQ(g_keys[4].second, 1) << "the display range";
    EXPECT_EQ(g_keys[5].first, "\r\n(SpeculaLiner)");

    // The display settings: graticule, scale values, spectrum type and, for a line spectrum only,
    // the interpolation. (The menu answers a sub-menu key as not handled, as the page it shows reports.)
    f.Key(51);
    EXPECT_EQ(f.Labels(),
              (std::vector<std::string>{"\r\n(Grid)", "\r\n(Off)", "\r\n(SpecLine)", "\r\n(Line)"}));
    // The same code 51 now means the third key of the page on show, no longer the format menu's.
    EXPECT_EQ(f.Key(51), 1); // the spectrum type's dialog
    auto* types = dynamic_cast<CRadioBoxDlg*>(f.dlg->OpenDialog());
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->GetKind(), fftdlg::kSpectrumType);
    types->Button(1)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.dlg->Settings().GetSpectrumType(), 1);
    // Back undoes one level at a time, and the answer tells which: 3 when a dialog closed, 1 when
    // the menu went up a page.
    EXPECT_EQ(f.Key(0), 3) << "back closes the dialog";
    EXPECT_EQ(f.dlg->OpenDialog(), nullptr);
    EXPECT_EQ(f.Key(0), 1) << "back to the format page";
    // The page is entered afresh with spectrum type 1 set, so its fourth key, the interpolation,
    // is gone.
    f.Key(51);
    EXPECT_EQ(f.Labels(), (std::vector<std::string>{"\r\n(Grid)", "\r\n(Off)", "\r\n(SpecBar)"}));
}

TEST(FftMenus, PointsDialogStepsOnItsOwnKeyAndTheDisplayTakesTheOtherUpdates)
{
    Fixture f;
    f.Key(24);
    EXPECT_EQ(f.Key(50), 1);
    auto* points = dynamic_cast<CRadioBoxDlg*>(f.dlg->OpenDialog());
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->Buttons(), 2);
    EXPECT_EQ(points->Selected(), 0);
    // The dialog stays the same object while it steps from choice 0 to 1, which is why the pointer
    // taken above still serves on the next lines.
    EXPECT_EQ(f.Key(50), 1) << "its own key again takes the next choice";
    EXPECT_EQ(points->Selected(), 1);
    EXPECT_EQ(f.dlg->Settings().GetPoints(), 1);
    EXPECT_EQ(g_keys[1].first, "\r\n(200K)") << "the key shows the new value";
    // Another soft key ends the dialog and the menu acts on it.
    EXPECT_EQ(f.Key(49), 1);
    // The points dialog has ended here, so its pointer must not be used from now on.
    ASSERT_NE(f.dlg->OpenDialog(), nullptr);
    EXPECT_EQ(f.dlg->OpenDialog()->GetKind(), fftdlg::kLayout);
}

TEST(FftMenus, ItemAndCursorMenusAndTheActivateAndLeaveKeys)
{
    Fixture f;
    EXPECT_EQ(f.Key(240), 3);
    // The column is cleared a single time before the four trace keys are written; the filled map
    // could not show that.
    EXPECT_EQ(g_clears, 1);
    EXPECT_EQ(f.Labels(), (std::vector<std::string>{"FFT1 ", "FFT2 ", "FFT3 ", "FFT4 "}));
    EXPECT_EQ(f.Key(50), 1);
    ASSERT_NE(f.dlg->OpenDialog(), nullptr);
    EXPECT_EQ(f.dlg->OpenDialog()->GetKind(), fftdlg::kTraceItems);
    EXPECT_EQ(f.dlg->OpenDialog()->GetTrace(), 1);
    // Changing the menu also ends the open dialog, so no dialog stays behind that belongs to a key
    // no longer shown.
    EXPECT_EQ(f.Key(61), 1) << "the cursor menu replaces it";
    EXPECT_EQ(f.dlg->OpenDialog(), nullptr);
    EXPECT_EQ(f.Labels(), (std::vector<std::string>{"\r\n(Off)", "\r\n(FFT1)", "\r\n(FFT1)"}))
        << "cursor shown and the traces of C1 and C2; the positions have no value to show";
    EXPECT_EQ(f.Key(241), 2);
    EXPECT_EQ(f.dlg->CurrentMenu(), nullptr);
    EXPECT_EQ(f.Key(49), 2) << "no menu takes soft keys now";
}

TEST(FftDialogs, TriggerSourcesAndTheirStoredCodes)
{
    Fixture f(3);
    EXPECT_EQ(fftdlg::TriggerSourceChoices(3),
              (std::vector<std::string>{"U1", "I1", "U2", "I2", "U3", "I3", "Trig In"}));
    // Made straight from the factory, with no key pressed, so the test owns the dialog and calls
    // Build itself. Being declared after the fixture, it is destroyed before the display it works
    // on.
    std::unique_ptr<CCfgDlgBase> dialog(f.dlg->Factory().CreateDlg(fftdlg::kTriggerSource, f.dlg, 0, -1));
    ASSERT_NE(dialog, nullptr);
    dialog->Build();
    auto* list = dynamic_cast<CRadioBoxDlg*>(dialog.get());
    ASSERT_EQ(list->Buttons(), 7);
    list->Button(6)->click();
    // The external input is stored as -1 and not as its index 6, so its code doesn't depend on the
    // element count. The other choices tested store their index.
    EXPECT_EQ(f.dlg->Settings().GetTriggerSource(), -1);
    list->Button(3)->click();
    EXPECT_EQ(f.dlg->Settings().GetTriggerSource(), 3) << "I2";
    std::string suffix;
    EXPECT_TRUE(f.dlg->Factory().GetKeyLabelSuffix(fftdlg::kTriggerSource, suffix, -1));
    EXPECT_EQ(suffix, "\r\n(I2)");
}

TEST(FftDialogs, DisplayRangeKeepsTenLinesAndCursorPositionFollowsThePoints)
{
    Fixture f;
    CFftConfiger& s = f.dlg->Settings();
    s.SetDisplayRange(0, 10000);
    std::unique_ptr<CCfgDlgBase> dialog(f.dlg->Factory().CreateDlg(fftdlg::kRange, f.dlg, 4, -1));
    dialog->Build();
    auto* range = dynamic_cast<CDispPeriodDlg*>(dialog.get());
    ASSERT_NE(range, nullptr);
    struct Case {
        bool start;
        std::uint32_t typed, wantStart, wantEnd;
    };
    // The cases run in this order on the same settings, each starting from the range the one
    // before left. The edited side gives way: a start of 9995 against the end 10000 falls back to
    // 9990, and an end of 5 against the start 0 rises to 10.
    const Case cases[] = {
        {true, 9995, 9990, 10000}, {true, 0, 0, 10000}, {false, 5, 0, 10}, {false, 500, 0, 500}};
    for (const Case& c : cases) {
        c.start ? range->StartEdited(c.typed) : range->EndEdited(c.typed);
        std::uint32_t a = 0, b = 0;
        s.GetDisplayRange(&a, &b);
        EXPECT_EQ(a, c.wantStart) << c.typed;
        EXPECT_EQ(b, c.wantEnd) << c.typed;
    }
    EXPECT_EQ(range->EndEdit()->Maximum(), 10000);

    // Set before the cursor dialog is made, so that its field takes its limit from the new
    // setting.
    s.SetPoints(1);
    std::unique_ptr<CCfgDlgBase> cursor(f.dlg->Factory().CreateDlg(fftdlg::kCursorPosition, f.dlg, 3, 1));
    cursor->Build();
    auto* position = dynamic_cast<CCursorXPosDlg*>(cursor.get());
    ASSERT_NE(position, nullptr);
    // The limit is the number of spectrum lines, half the figure on the points key: 100000 for
    // 200K, as 10000 for 20K above.
    EXPECT_EQ(position->Edit()->Maximum(), 100000) << "200K points";
}

TEST(FftDialogs, ItemDialogOffersThePeakListOnlyToATraceAloneInItsGraph)
{
    Fixture f;
    CFftConfiger& s = f.dlg->Settings();
    s.SetFormat(1); // two graphs
    for (std::uint32_t t = 0; t < 4; ++t) {
        s.SetTraceShown(t, 1);
        s.SetTraceGraph(t, t < 2 ? 0 : 1);
    }
    // Leaves traces 0, 1 and 3 in graph index 0 and trace 2 alone in index 1. The messages count
    // graphs from one.
    s.SetTraceGraph(3, 0);
    std::unique_ptr<CCfgDlgBase> shared(f.dlg->Factory().CreateDlg(fftdlg::kTraceItems, f.dlg, 0, 0));
    shared->Build();
    EXPECT_FALSE(dynamic_cast<CFftItemDlg*>(shared.get())->ChartRowShown()) << "three traces in graph 1";
    std::unique_ptr<CCfgDlgBase> alone(f.dlg->Factory().CreateDlg(fftdlg::kTraceItems, f.dlg, 2, 2));
    alone->Build();
    auto* item = dynamic_cast<CFftItemDlg*>(alone.get());
    EXPECT_TRUE(item->ChartRowShown());
    const int tall = item->height();
    // Row 1 chooses the graph, and its choice 0 is graph index 0. Trace 2 is then no longer alone,
    // so the open dialog must drop its chart row at once and shrink by that row's 30 pixels.
    item->Choice(1, 0)->click(); // into graph 1 with the others
    EXPECT_FALSE(item->ChartRowShown());
    EXPECT_EQ(item->height(), tall - 30);
    std::int32_t graph = -1;
    s.GetTraceGraph(2, &graph);
    EXPECT_EQ(graph, 0);
}

// ---- the keyboard and its text field ----

TEST(FftKeyboard, TextFieldCellsCaretAndLimit)
{
    QWidget parent;
    CQwStringEdit edit(19, &parent);
    // Lets the caret stand one place behind the last cell, where SetText leaves it: position 4 for
    // "abcd".
    edit.SetCaretPastEnd(true);
    // Every character is a cell, also those no key types, which stay.
    struct Opened {
        const char* text;
        int cells;
    };
    for (const Opened& o : {Opened{"a?b", 3}, Opened{"a#b", 3}, Opened{"电压 A", 4}, Opened{"a\tb", 3}}) {
        edit.SetText(QString::fromUtf8(o.text));
        // Cells count characters and not bytes: the Chinese sample takes 8 bytes in UTF-8 but 4
        // cells.
        EXPECT_EQ(edit.CellCount(), o.cells) << o.text;
        EXPECT_EQ(edit.GetText(), QString::fromUtf8(o.text));
    }
    // Backspace on cell 2 of abcd, then after the text.
    edit.SetText("abcd");
    edit.CaretLeft();
    edit.CaretLeft();
    edit.CaretLeft(); // caret from after the text to cell 1 ("b"); one more to "c" is cell 2
    edit.CaretRight();
    ASSERT_EQ(edit.Caret(), 2);
    // Removes the cell under the caret, here "c", and steps back to 1. Behind the text it removes
    // the last cell instead, and the caret stays behind what is left.
    edit.Backspace();
    EXPECT_EQ(edit.GetText(), "abd");
    EXPECT_EQ(edit.Caret(), 1);
    edit.SetText("abcd");
    edit.Backspace();
    EXPECT_EQ(edit.GetText(), "abc");
    EXPECT_EQ(edit.Caret(), 3);
    // INS before b keeps the caret on b.
    edit.SetText("abc");
    edit.CaretLeft();
    edit.CaretLeft();
    edit.InsertCell(" ");
    EXPECT_EQ(edit.GetText(), "a bc");
    // A full field: typing after the text does nothing, on a cell replaces it.
    edit.SetText(QString(24, u'x'));
    EXPECT_EQ(edit.TypeCell("y"), 0);
    EXPECT_EQ(edit.GetText(), QString(24, u'x'));
    // From behind the 24 cells onto the last one, index 23, so the next character replaces it and
    // the length stays 24.
    edit.CaretLeft();
    edit.TypeCell("y");
    EXPECT_EQ(edit.GetText(), QString(23, u'x') + "y");
    edit.SetText(QString(30, u'z'));
    EXPECT_EQ(edit.CellCount(), 24) << "beyond the maximum is dropped";
}

TEST(FftKeyboard, KeypadKeysTypeTheirOwnText)
{
    EXPECT_EQ(PcKeyText(257), "1");
    EXPECT_EQ(PcKeyText(256), "0");
    EXPECT_EQ(PcKeyText(270), ".");
    EXPECT_EQ(PcKeyText(static_cast<int>(0x80000000u | 'A')), "a");
    // With the top bit set, the low part is a virtual key code and not a character: 0x61 is the
    // keypad's 1, although the same number is "a" in ASCII.
    EXPECT_EQ(PcKeyText(static_cast<int>(0x80000000u | 0x61)), "1") << "the keypad's 1 by its virtual key";

    QWidget parent;
    CQwStringEdit edit(19, &parent);
    edit.SetCaretPastEnd(true);
    edit.SetText("FFT");
    EXPECT_EQ(terminal::SendTerminalKey(&edit, 257), 1);
    EXPECT_TRUE(edit.IsNativeMode()) << "the first PC key opens the native edit only";
    EXPECT_EQ(edit.GetText(), "FFT");
    // The key is sent twice but the text gains one "1", since the first press went into opening
    // the native edit. Enter closes that edit and takes its text over.
    terminal::SendTerminalKey(&edit, 257);
    terminal::SendTerminalKey(&edit, terminal::key::kEnter);
    EXPECT_FALSE(edit.IsNativeMode());
    EXPECT_EQ(edit.GetText(), "FFT1");
}

TEST(FftKeyboard, LayersCapsAndCompletion)
{
    QWidget parent;
    parent.resize(1000, 600);
    CQwKeyboard keyboard(&parent);
    keyboard.SetText(QString::fromUtf8("电压"));
    keyboard.Open();
    EXPECT_EQ(keyboard.size(), QSize(870, 450));
    EXPECT_EQ(keyboard.Edit()->GetText(), QString::fromUtf8("电压"));
    EXPECT_EQ(keyboard.CharKey(0)->text(), "Q");
    // The keyboard opens in capitals, so the first press of caps lock turns them off.
    keyboard.OnFunctionKey(2); // caps lock
    EXPECT_EQ(keyboard.CharKey(0)->text(), "q");
    keyboard.OnFunctionKey(6); // #+=
    EXPECT_EQ(keyboard.GetLayer(), CQwKeyboard::kSymbols);
    EXPECT_EQ(keyboard.CharKey(0)->text(), "[");
    // Caps is already off from the press in the letters; were this one to count, it would come on
    // again.
    keyboard.OnFunctionKey(2);
    EXPECT_FALSE(keyboard.GetCaps()) << "caps lock only in the letters";
    keyboard.OnFunctionKey(3); // .?123 from the symbols goes to the digits
    EXPECT_EQ(keyboard.GetLayer(), CQwKeyboard::kDigits);
    keyboard.OnFunctionKey(6);
    EXPECT_EQ(keyboard.GetLayer(), CQwKeyboard::kSymbols);
    // Key rectangles: row 0 from x 23 at a pitch of 76; the last row's space bar 372 wide.
    EXPECT_EQ(CQwKeyboard::KeyRect(false, 1), QRect(99, 154, 67, 55));
    EXPECT_EQ(CQwKeyboard::KeyRect(true, 5), QRect(255, 340, 372, 55));

    // Gathers each completion in order, so the checks below see both flags and that one Enter
    // reports once.
    std::vector<std::pair<bool, bool>> done;
    QObject::connect(&keyboard, &CQwKeyboard::completed,
                     [&done](bool changed, bool enter) { done.emplace_back(changed, enter); });
    keyboard.OnFunctionKey(1); // Enter without a change
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done[0], std::make_pair(false, true));
    // The symbols layer is still on, so this key types "]" and not a letter.
    keyboard.OnCharKey(1); // "]" after the text
    keyboard.OnFunctionKey(1);
    EXPECT_EQ(done[1], std::make_pair(true, true));
    EXPECT_EQ(keyboard.GetText(), QString::fromUtf8("电压]"));
    // Back reports neither a change nor Enter; the "]" was already taken over by the Enter before
    // it.
    EXPECT_EQ(keyboard.OnKey(0), 3);
    EXPECT_EQ(done[2], std::make_pair(false, false));
}

TEST(FftDialogs, LabelTypedOnTheKeyboardReachesTheTraceWithItsChineseText)
{
    Fixture f;
    CFftConfiger& s = f.dlg->Settings();
    s.SetTraceLabel(0, "电压 A");
    std::unique_ptr<CCfgDlgBase> dialog(f.dlg->Factory().CreateDlg(fftdlg::kTraceLabel, f.dlg, 0, 0));
    dialog->Build();
    auto* label = dynamic_cast<CFftLableSetting*>(dialog.get());
    ASSERT_NE(label, nullptr);
    // Enter on the label field opens its keyboard, which starts with the label's present text.
    EXPECT_EQ(terminal::SendTerminalKey(label->Edit(), terminal::key::kEnter), 1);
    CQwKeyboard* keyboard = label->Edit()->Keyboard();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->Edit()->GetText(), QString::fromUtf8("电压 A"));
    keyboard->OnCharKey(0);                       // Q after the text
    // Sent to the label field and not to the keyboard: while it is open, the field passes keys on.
    // The keyboard is gone afterwards, so the pointer above must not be used again.
    terminal::SendTerminalKey(label->Edit(), 54); // soft key 6 of the keyboard's column: Enter
    EXPECT_EQ(label->Edit()->Keyboard(), nullptr);
    std::string stored;
    // Read from the settings and not from the field, so the check covers the whole way from UTF-8
    // to the field's text and back.
    s.GetTraceLabel(0, &stored);
    EXPECT_EQ(stored, "电压 AQ");
}
