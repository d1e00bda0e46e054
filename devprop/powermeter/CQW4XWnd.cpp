#include "devprop/powermeter/CQW4XWnd.h"

#include "app/sdk/IPMDevController.h"
#include "base/ProgramFolder.h"
#include "compat/winmsg/WinMsg.h"
#include "devprop/ListFill.h"
#include "devprop/PanelHelpers.h"
#include "devprop/dialogs/CDevIPAddress.h"
#include "devprop/dialogs/CIntegSet.h"
#include "devprop/powermeter/CConfigeration.h"
#include "devprop/powermeter/CStorageSetting.h"
#include "devprop/powermeter/RangeSteps.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace devprop {

namespace winmsg = compat::winmsg;

namespace {

QString L1(const char* text)
{
    return QString::fromLatin1(text);
}

QString U8(const char* text)
{
    return QString::fromUtf8(text);
}

QIcon Picture(const char* file)
{
    return QIcon(QString::fromStdString(Utility::GetProgramFolder()) + QStringLiteral("/skin/Property/") +
                 L1(file));
}

// Sends a list's change of focus and its end to the window.
class EditWatch : public QObject {
public:
    EditWatch(QLineEdit* edit, CQW4XWnd* window) : QObject(edit), m_window(window)
    {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, this,
                [this, edit] { m_window->OnTextChanged(edit->objectName()); });
        connect(edit, &QLineEdit::returnPressed, this,
                [this, edit] { m_window->OnEditFinished(edit->objectName()); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            m_window->OnEditFinished(watched->objectName());
        return QObject::eventFilter(watched, event);
    }

private:
    CQW4XWnd* m_window;
};

const char* const kRangeDisplays[] = {"vdisplay", "vunit", "cdisplay", "aunit"};

const char* const kEnableButtons[] = {
    "rms",          "vmean",       "dc",          "vmax",         "vmin",       "vup",       "vdown",
    "ccurrent",     "vcurrent",    "cmax",        "cmin",         "cup",        "cdown",     "cconfig",
    "vconfig",      "vauto",       "extsensor",   "cauto",        "maxholdoff", "maxholdon", "avgoff",
    "avgon",        "lineoff",     "lineon",      "freoff",       "freon",      "scaloff",   "scalon",
    "startstorage", "stopstorage", "storageset",  "storagereset", "cf3",        "cf6",       "paramsave",
    "start_integ",  "stop_integ",  "reset_integ", "set_integ"};
const char* const kEnableLists[] = {"wiringtype", "updaterate", "synsrc", "math", "avgtype", "avgcount",
                                    "linefilter", "maxorder",   "pll",    "thd",  "filesave"};
const char* const kEnableCaptions[] = {
    "rmsl",        "vmeanl",  "dcl",      "vautol",    "extsensorl",  "cautol",     "wiringtypel",
    "updateratel", "synsrcl", "mathl",    "maxholdl",  "maxholdoffl", "maxholdonl", "avgstatu",
    "avgoffl",     "avgonl",  "avgtypel", "avgcountl", "linefilterl", "frel",       "displayl",
    "filesavel",   "cfator",  "cf3l",     "cf6l",      "maxorderl",   "plll",       "thdl",
    "freoffl",     "freonl",  "scall",    "scaloffl",  "scalonl",     "vtl",        "ctl",
    "sfl",         "hgl"};
const char* const kIntegrationLocked[] = {
    "rms",        "rmsl",        "extsensor",  "extsensorl",  "cauto",       "cautol",    "vauto",
    "vautol",     "vmean",       "vmeanl",     "dc",          "dcl",         "scall",     "scaloffl",
    "scalonl",    "cfator",      "cf3",        "cf6",         "vcurrent",    "vmax",      "vmin",
    "vup",        "vdown",       "ccurrent",   "cmax",        "cmin",        "cup",       "cdown",
    "cconfig",    "vconfig",     "scaloff",    "scalon",      "freoff",      "freon",     "freoffl",
    "freonl",     "linefilterl", "frel",       "wiringtypel", "updateratel", "synsrcl",   "maxholdl",
    "maxholdoff", "maxholdoffl", "maxholdon",  "maxholdonl",  "thdl",        "maxorderl", "plll",
    "linefilter", "wiringtype",  "updaterate", "synsrc",      "thd",         "pll",       "maxorder"};

const char* const kVoltageButtons[] = {"vmax", "vcurrent", "vmin", "vup", "vdown"};
const char* const kCurrentButtons[] = {"cmax", "ccurrent", "cmin", "cup", "cdown"};

constexpr const char* kRateTexts[] = {"100MS",  "250MS",  "500MS",   "1000MS",
                                      "2000MS", "5000MS", "10000MS", "20000MS"};
constexpr int kRateMs[] = {100, 250, 500, 1000, 2000, 5000, 10000, 20000};

// The items the storage reset stores, in the order they are sent, with their harmonic orders. The meter
// has no storage word for the distortion factors over all orders (items 34, 35, 36, which the controller
// refuses): it stores their per-order forms (45, 46, 47), so the reset leaves them out.
struct ResetItem {
    int code;
    int order;
};
constexpr ResetItem kResetItems[] = {
    {3, 0},   {5, 0},   {4, 0},   {7, 0},   {37, 0},  {9, 0},   {10, 0}, {11, 0}, {12, 0}, {13, 0},
    {14, 0},  {22, 0},  {23, 0},  {6, 0},   {15, 0},  {16, 0},  {17, 0}, {18, 0}, {19, 0}, {20, 0},
    {21, 0},  {27, 1},  {29, 0},  {30, 0},  {40, 0},  {41, 0},  {1, 0},  {2, 0},  {24, 0}, {42, 50},
    {43, 50}, {44, 50}, {45, 50}, {46, 50}, {47, 50}, {38, 50}, {39, 50}};
// The file size the storage reset sets: the smallest the storage dialog offers, 32 KB, in the bytes the
// meter counts its file size in.
constexpr int kResetFileSize = 32 * 1024;

} // namespace

const std::vector<CQW4XWnd::HandlerRow>& CQW4XWnd::Handlers()
{
    using W = CQW4XWnd;
    constexpr RowKind O = RowKind::Option, C = RowKind::Combo, E = RowKind::Edit;
    static const std::vector<HandlerRow> rows = {
        {"rms", O, &W::OnInputMode, 0},
        {"vmean", O, &W::OnInputMode, 1},
        {"dc", O, &W::OnInputMode, 2},
        {"wiringtype", C, &W::OnWiring, 0},
        {"synsrc", C, &W::OnSynchronize, 0},
        {"math", C, &W::OnMath, 0},
        {"maxholdoff", O, &W::OnMaxHold, 0},
        {"maxholdon", O, &W::OnMaxHold, 1},
        {"avgoff", O, &W::OnAveragingState, 0},
        {"avgon", O, &W::OnAveragingState, 1},
        {"avgtype", C, &W::OnAveragingType, 0},
        {"avgcount", C, &W::OnAveragingCount, 0},
        {"linefilter", C, &W::OnLineFilter, 0},
        {"freoff", O, &W::OnFrequencyFilter, 0},
        {"freon", O, &W::OnFrequencyFilter, 1},
        {"scaloff", O, &W::OnScalingState, 0},
        {"scalon", O, &W::OnScalingState, 1},
        {"updaterate", C, &W::OnRate, 0},
        {"paramsave", O, &W::OnParamSave, 0},
        {"startstorage", O, &W::OnStartStorage, 0},
        {"stopstorage", O, &W::OnStopStorage, 0},
        {"storageset", O, &W::OnStorageSet, 0},
        {"storagereset", O, &W::OnStorageReset, 0},
        {"cf3", O, &W::OnCrestFactor, 3},
        {"cf6", O, &W::OnCrestFactor, 6},
        {"maxorder", C, &W::OnMaxOrder, 0},
        {"pll", C, &W::OnPllSource, 0},
        {"thd", C, &W::OnThd, 0},
        {"vauto", O, &W::OnVoltageAuto, 0},
        {"extsensor", O, &W::OnExtSensor, 0},
        {"cauto", O, &W::OnCurrentAuto, 0},
        {"vmax", O, &W::OnVoltageStep, static_cast<int>(RangeStep::Largest)},
        {"vmin", O, &W::OnVoltageStep, static_cast<int>(RangeStep::Smallest)},
        {"vup", O, &W::OnVoltageStep, static_cast<int>(RangeStep::Up)},
        {"vdown", O, &W::OnVoltageStep, static_cast<int>(RangeStep::Down)},
        {"cmax", O, &W::OnCurrentStep, static_cast<int>(RangeStep::Largest)},
        {"cmin", O, &W::OnCurrentStep, static_cast<int>(RangeStep::Smallest)},
        {"cup", O, &W::OnCurrentStep, static_cast<int>(RangeStep::Up)},
        {"cdown", O, &W::OnCurrentStep, static_cast<int>(RangeStep::Down)},
        {"cconfig", O, &W::OnShowConfig, 0},
        {"node1", O, &W::OnToggleSection, 0},
        {"node2", O, &W::OnToggleSection, 0},
        {"node3", O, &W::OnToggleSection, 0},
        {"node4", O, &W::OnToggleSection, 0},
        {"node5", O, &W::OnToggleSection, 0},
        {"node6", O, &W::OnToggleSection, 0},
        {"node41", O, &W::OnToggleSection, 0},
        {"node42", O, &W::OnToggleSection, 0},
        {"node43", O, &W::OnToggleSection, 0},
        {"node44", O, &W::OnToggleSection, 0},
        {"node45", O, &W::OnToggleSection, 0},
        {"node53", O, &W::OnToggleSection, 0},
        {"node54", O, &W::OnToggleSection, 0},
        {"node55", O, &W::OnToggleSection, 0},
        {"vt_1_edit", E, &W::OnScalingEdit, 0},
        {"vt_2_edit", E, &W::OnScalingEdit, 0},
        {"vt_3_edit", E, &W::OnScalingEdit, 0},
        {"ct_1_edit", E, &W::OnScalingEdit, 0},
        {"ct_2_edit", E, &W::OnScalingEdit, 0},
        {"ct_3_edit", E, &W::OnScalingEdit, 0},
        {"sf_1_edit", E, &W::OnScalingEdit, 0},
        {"sf_2_edit", E, &W::OnScalingEdit, 0},
        {"sf_3_edit", E, &W::OnScalingEdit, 0},
        {"hg_1_eidt", E, &W::OnScalingEdit, 0},
        {"hg_2_eidt", E, &W::OnScalingEdit, 0},
        {"hg_3_eidt", E, &W::OnScalingEdit, 0},
    };
    return rows;
}

CQW4XWnd::CQW4XWnd(QWidget* panel, RangeMenus& ranges) : AnalyserWindow(panel), m_ranges(ranges)
{
    setObjectName(QStringLiteral("CQW4XWnd"));
    m_pool.setMaxThreadCount(2);
    m_config = std::make_unique<CConfigeration>(m_ranges, [this] {
        // Message 1055: the menus' marks follow the flags the dialog stored.
        QMetaObject::invokeMethod(
            this, [this] { m_ranges.SyncChecks(m_crest); }, Qt::QueuedConnection);
    });
    m_sections = {
        {L1("node1"), L1("node1outter"), L1("node1container"), {}, 60},
        {L1("node2"), L1("node2outter"), L1("node2container"), {}, 117},
        {L1("node3"), L1("node3outter"), L1("node3container"), {}, 117},
        {L1("node4"), L1("node4outter"), L1("node4container"), {}, 0},
        {L1("node5"), L1("node5outter"), L1("node5container"), {}, 0},
        {L1("node6"), L1("node6outter"), L1("node6container"), {}, 80},
        {L1("node41"), {}, L1("node41container"), L1("node4"), 105},
        {L1("node42"), {}, L1("node42container"), L1("node4"), 66},
        {L1("node43"), {}, L1("node43container"), L1("node4"), 50},
        {L1("node44"), {}, L1("node44container"), L1("node4"), 300},
        {L1("node45"), {}, L1("node45container"), L1("node4"), 76},
        {L1("node53"), {}, L1("node53container"), L1("node5"), 45},
        {L1("node54"), {}, L1("node54container"), L1("node5"), 61},
        {L1("node55"), {}, L1("node55container"), L1("node5"), 40},
    };
    Build();
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, [this] { OnRefreshTimer(); });
    m_storageFlash.setInterval(kStorageFlashMs);
    connect(&m_storageFlash, &QTimer::timeout, this, [this] {
        // The refused start: one period "失败", the next "存储" again.
        ++m_storageTicks;
        if (m_storageTicks == 1) {
            SetText("startstorage", QStringLiteral("失败"));
            Enable("startstorage", false);
        } else if (m_storageTicks >= 2) {
            SetText("startstorage", QStringLiteral("存储"));
            Enable("startstorage", true);
            m_storageFlash.stop();
            m_storageTicks = 0;
        }
    });
    m_ranges.SetDialogWindow(m_config->MessageWindow());
    ResetDisconnected();
}

CQW4XWnd::~CQW4XWnd()
{
    m_pool.waitForDone();
    m_ranges.SetDialogWindow(nullptr);
}

// --- layout ---

void CQW4XWnd::Build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("qw4xpage"));
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, QColor(191, 218, 255));
    page->setPalette(palette);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
    scroll->setWidget(page);
    outer->addWidget(scroll);

    auto label = [](QWidget* parent, const char* name, const char* text) {
        auto* l = new QLabel(U8(text), parent);
        if (name)
            l->setObjectName(L1(name));
        return l;
    };
    auto option = [this](QWidget* parent, const char* name, const char* text) {
        auto* b = new QRadioButton(U8(text), parent);
        b->setObjectName(L1(name));
        b->setAutoExclusive(false);
        connect(b, &QRadioButton::clicked, this, [this, n = b->objectName()] { OnClick(n); });
        return b;
    };
    auto button = [this](QWidget* parent, const char* name, const char* text) {
        auto* b = new QPushButton(U8(text), parent);
        b->setObjectName(L1(name));
        b->setMinimumHeight(22);
        b->setMinimumWidth(0);
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        connect(b, &QPushButton::clicked, this, [this, n = b->objectName()] { OnClick(n); });
        return b;
    };
    auto list = [this](QWidget* parent, const char* name, QStringList items) {
        auto* l = new QComboBox(parent);
        l->setObjectName(L1(name));
        l->addItems(items);
        l->setCurrentIndex(-1);
        connect(l, &QComboBox::currentIndexChanged, this,
                [this, l](int position) { OnItemSelect(l->objectName(), position); });
        return l;
    };
    auto grid = [](QWidget* w) {
        auto* g = new QGridLayout(w);
        g->setContentsMargins(6, 2, 6, 2);
        g->setVerticalSpacing(2);
        return g;
    };

    // The meter's identity, above the sections.
    auto* head = new QWidget(page);
    auto* headGrid = grid(head);
    headGrid->addWidget(label(head, nullptr, "型号"), 0, 0);
    headGrid->addWidget(label(head, "qwtype", ""), 0, 1);
    headGrid->addWidget(label(head, nullptr, "名称"), 1, 0);
    headGrid->addWidget(label(head, "qwname", ""), 1, 1);
    headGrid->addWidget(label(head, nullptr, "状态"), 2, 0);
    headGrid->addWidget(label(head, "qwstatu", ""), 2, 1);
    headGrid->setColumnStretch(1, 1);
    column->addWidget(head);

    // 1: the input mode.
    auto* s1 = new QWidget(page);
    auto* g1 = grid(s1);
    g1->addWidget(option(s1, "rms", "RMS"), 0, 0);
    g1->addWidget(option(s1, "vmean", "VMEAN"), 0, 1);
    g1->addWidget(option(s1, "dc", "DC"), 0, 2);
    AddSection(column, m_sections[0], QStringLiteral("测量模式"), s1);

    QFont digits(QStringLiteral("DSEG7 Classic"));
    digits.setPointSize(14);
    auto display = [&](QWidget* parent, const char* name) {
        auto* l = label(parent, name, "0 ");
        l->setFont(digits);
        l->setMinimumWidth(70);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto rows = [](QWidget* w) {
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(6, 2, 6, 2);
        v->setSpacing(3);
        return v;
    };
    auto row = [](QVBoxLayout* into) {
        auto* h = new QHBoxLayout;
        h->setSpacing(4);
        into->addLayout(h);
        return h;
    };
    auto box = [this, &label](QWidget* parent, QHBoxLayout* into, const char* name, const char* text) {
        auto* b = new QPushButton(parent);
        b->setObjectName(L1(name));
        b->setFlat(true);
        b->setFixedSize(18, 18);
        b->setIcon(Picture("check-n.png"));
        connect(b, &QPushButton::clicked, this, [this, n = b->objectName()] { OnClick(n); });
        into->addWidget(b);
        into->addWidget(label(parent, (std::string(name) + "l").c_str(), text));
    };
    // 2: the voltage range.
    auto* s2 = new QWidget(page);
    auto* r2 = rows(s2);
    auto* r20 = row(r2);
    r20->addWidget(display(s2, "vdisplay"), 1);
    r20->addWidget(label(s2, "vunit", "V"));
    r20->addSpacing(12);
    box(s2, r20, "vauto", "自动");
    r20->addStretch(1);
    auto* r21 = row(r2);
    for (auto [name, text] :
         {std::pair{"vmax", "最大"}, {"vup", "增大"}, {"vdown", "减小"}, {"vmin", "最小"}})
        r21->addWidget(button(s2, name, text));
    auto* r22 = row(r2);
    r22->addWidget(button(s2, "vcurrent", "量程选择"));
    r22->addWidget(button(s2, "vconfig", "量程配置"));
    AddSection(column, m_sections[1], QStringLiteral("电压量程"), s2);

    // 3: the current range.
    auto* s3 = new QWidget(page);
    auto* r3 = rows(s3);
    auto* r30 = row(r3);
    r30->addWidget(display(s3, "cdisplay"), 1);
    r30->addWidget(label(s3, "aunitpre", "m"));
    r30->addWidget(label(s3, "aunit", "A"));
    r30->addSpacing(12);
    box(s3, r30, "cauto", "自动");
    box(s3, r30, "extsensor", "外部传感器");
    r30->addStretch(1);
    auto* r31 = row(r3);
    for (auto [name, text] :
         {std::pair{"cmax", "最大"}, {"cup", "增大"}, {"cdown", "减小"}, {"cmin", "最小"}})
        r31->addWidget(button(s3, name, text));
    auto* r32 = row(r3);
    r32->addWidget(button(s3, "ccurrent", "量程选择"));
    r32->addWidget(button(s3, "cconfig", "量程配置"));
    AddSection(column, m_sections[2], QStringLiteral("电流量程"), s3);

    // 4: the general settings, in five sub-sections.
    auto* s4 = new QWidget(page);
    auto* c4 = new QVBoxLayout(s4);
    c4->setContentsMargins(8, 0, 0, 0);
    c4->setSpacing(0);
    auto* s41 = new QWidget(s4);
    auto* g41 = grid(s41);
    g41->addWidget(label(s41, "wiringtypel", "接线方式"), 0, 0);
    g41->addWidget(list(s41, "wiringtype", {"P1W2", "P1W3", "P3W3", "P3W4", "V3A3", "I1O1", "I1O3"}), 0, 1);
    g41->addWidget(label(s41, "updateratel", "更新率"), 1, 0);
    g41->addWidget(
        list(s41, "updaterate", {"100ms", "250ms", "500ms", "1s", "2s", "5s", "10s", "20s", U8("自动")}), 1,
        1);
    g41->addWidget(label(s41, "synsrcl", "同步源"), 2, 0);
    g41->addWidget(list(s41, "synsrc", {U8("关闭"), U8("电压"), U8("电流")}), 2, 1);
    g41->addWidget(label(s41, "mathl", "数学运算"), 3, 0);
    g41->addWidget(list(s41, "math", {}), 3, 1);
    g41->setColumnStretch(1, 1);
    AddSection(c4, m_sections[6], QStringLiteral("接线与运算"), s41);
    auto* s42 = new QWidget(s4);
    auto* g42 = grid(s42);
    g42->addWidget(label(s42, "maxholdl", "最大值保持"), 0, 0);
    g42->addWidget(option(s42, "maxholdoff", "关闭"), 0, 1);
    g42->addWidget(option(s42, "maxholdon", "开启"), 0, 2);
    g42->addWidget(label(s42, "avgstatu", "平均"), 1, 0);
    g42->addWidget(option(s42, "avgoff", "关闭"), 1, 1);
    g42->addWidget(option(s42, "avgon", "开启"), 1, 2);
    AddSection(c4, m_sections[7], QStringLiteral("保持与平均"), s42);
    auto* s43 = new QWidget(s4);
    auto* g43 = grid(s43);
    g43->addWidget(label(s43, "avgtypel", "平均方式"), 0, 0);
    g43->addWidget(list(s43, "avgtype", {U8("指数"), U8("线性")}), 0, 1);
    g43->addWidget(label(s43, "avgcountl", "平均次数"), 1, 0);
    g43->addWidget(list(s43, "avgcount", {"8", "16", "32", "64"}), 1, 1);
    g43->setColumnStretch(1, 1);
    AddSection(c4, m_sections[8], QStringLiteral("平均设置"), s43);
    auto* s44 = new QWidget(s4);
    auto* g44 = grid(s44);
    g44->addWidget(label(s44, "scall", "缩放"), 0, 0);
    g44->addWidget(option(s44, "scaloff", "关闭"), 0, 1);
    g44->addWidget(option(s44, "scalon", "开启"), 0, 2);
    const char* kinds[] = {"vtl", "ctl", "sfl", "hgl"};
    const char* kindTexts[] = {"PT变比", "CT变比", "缩放系数", "电流传感器变比"};
    for (int kind = 0; kind < 4; ++kind) {
        g44->addWidget(label(s44, kinds[kind], kindTexts[kind]), 1 + 2 * kind, 0, 1, 3);
        for (int e = 1; e <= 3; ++e) {
            auto* cell = new QWidget(s44);
            auto* row = new QHBoxLayout(cell);
            row->setContentsMargins(0, 0, 0, 0);
            auto* caption = new QLabel(QStringLiteral("%1").arg(e), cell);
            caption->setObjectName(ScalingCaptionName(kind, e));
            auto* edit = new QLineEdit(cell);
            edit->setObjectName(ScalingEditName(kind, e));
            new EditWatch(edit, this);
            row->addWidget(caption);
            row->addWidget(edit, 1);
            g44->addWidget(cell, 2 + 2 * kind, e - 1);
        }
    }
    AddSection(c4, m_sections[9], QStringLiteral("缩放设置"), s44);
    auto* s45 = new QWidget(s4);
    auto* g45 = grid(s45);
    g45->addWidget(label(s45, "linefilterl", "线路滤波"), 0, 0);
    g45->addWidget(list(s45, "linefilter", {}), 0, 1, 1, 2);
    g45->addWidget(label(s45, "frel", "频率滤波"), 1, 0);
    g45->addWidget(option(s45, "freoff", "关闭"), 1, 1);
    g45->addWidget(option(s45, "freon", "开启"), 1, 2);
    g45->addWidget(label(s45, "cfator", "峰值因数"), 2, 0);
    g45->addWidget(option(s45, "cf3", "3"), 2, 1);
    g45->addWidget(option(s45, "cf6", "6"), 2, 2);
    AddSection(c4, m_sections[10], QStringLiteral("滤波与峰值因数"), s45);
    AddSection(column, m_sections[3], QStringLiteral("常规设置"), s4);

    // 5: the harmonics and the meter's storage.
    auto* s5 = new QWidget(page);
    auto* c5 = new QVBoxLayout(s5);
    c5->setContentsMargins(8, 0, 0, 0);
    c5->setSpacing(0);
    auto* s53 = new QWidget(s5);
    auto* g53 = grid(s53);
    QStringList orders;
    for (int k = 1; k <= 50; ++k)
        orders << QString::number(k);
    g53->addWidget(label(s53, "maxorderl", "最大次数"), 0, 0);
    g53->addWidget(list(s53, "maxorder", orders), 0, 1);
    g53->addWidget(label(s53, "plll", "PLL源"), 0, 2);
    g53->addWidget(list(s53, "pll", {}), 0, 3);
    g53->addWidget(label(s53, "thdl", "THD公式"), 1, 0);
    g53->addWidget(list(s53, "thd", {U8("基波"), U8("总谐波")}), 1, 1);
    AddSection(c5, m_sections[11], QStringLiteral("谐波设置"), s53);
    auto* s54 = new QWidget(s5);
    auto* g54 = grid(s54);
    g54->addWidget(button(s54, "startstorage", "存储"), 0, 0);
    g54->addWidget(button(s54, "stopstorage", "停止"), 0, 1);
    g54->addWidget(button(s54, "storageset", "存储设置"), 1, 0);
    g54->addWidget(button(s54, "storagereset", "存储复位"), 1, 1);
    AddSection(c5, m_sections[12], QStringLiteral("终端存储"), s54);
    auto* s55 = new QWidget(s5);
    auto* g55 = grid(s55);
    g55->addWidget(label(s55, "filesavel", "面板"), 0, 0);
    g55->addWidget(list(s55, "filesave", {U8("面板1"), U8("面板2"), U8("面板3"), U8("面板4")}), 0, 1);
    g55->addWidget(button(s55, "paramsave", "保存设置"), 0, 2);
    AddSection(c5, m_sections[13], QStringLiteral("参数保存"), s55);
    AddSection(column, m_sections[4], QStringLiteral("谐波与存储"), s5);

    // 6: the integration and the connection.
    auto* s6 = new QWidget(page);
    auto* g6 = grid(s6);
    g6->addWidget(button(s6, "start_integ", "开始"), 0, 0);
    g6->addWidget(button(s6, "stop_integ", "停止"), 0, 1);
    g6->addWidget(button(s6, "reset_integ", "复位"), 0, 2);
    g6->addWidget(button(s6, "set_integ", "积分设置"), 0, 3);
    g6->addWidget(button(s6, "connect_dev", "连接"), 1, 0);
    g6->addWidget(button(s6, "disconnect_dev", "断开"), 1, 1);
    g6->addWidget(button(s6, "connect_set", "连接参数"), 1, 2, 1, 2);
    AddSection(column, m_sections[5], QStringLiteral("积分与连接"), s6);
    column->addStretch(1);
}

QWidget* CQW4XWnd::AddSection(QVBoxLayout* into, const Section& section, const QString& title,
                              QWidget* content)
{
    QWidget* parent = into->parentWidget();
    auto* outer = new QWidget(parent);
    const bool sub = !section.parent.isEmpty();
    if (!sub)
        outer->setObjectName(section.outer);
    auto* box = new QVBoxLayout(outer);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto* header = new QWidget(outer);
    header->setFixedHeight(sub ? 16 : 20);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* toggle = new QPushButton(header);
    toggle->setObjectName(section.toggle);
    toggle->setFlat(true);
    toggle->setFixedSize(16, 16);
    toggle->setIcon(Picture("-n.png"));
    connect(toggle, &QPushButton::clicked, this, [this, n = section.toggle] { OnClick(n); });
    auto* caption = new QLabel(title, header);
    QFont bold = caption->font();
    bold.setBold(!sub);
    caption->setFont(bold);
    row->addWidget(toggle);
    row->addWidget(caption, 1);
    box->addWidget(header);
    content->setParent(outer);
    content->setObjectName(section.inner);
    box->addWidget(content, 1);
    if (sub)
        content->setFixedHeight(section.expanded);
    else if (section.expanded > 0)
        outer->setFixedHeight(section.expanded);
    else
        outer->setFixedHeight(section.toggle == QLatin1String("node4") ? m_height4 : m_height5);
    into->addWidget(outer);
    m_collapsed[section.toggle] = false;
    return outer;
}

bool CQW4XWnd::IsCollapsed(const QString& toggle) const
{
    const auto found = m_collapsed.find(toggle);
    return found != m_collapsed.end() && found->second;
}

int CQW4XWnd::SectionHeight(const QString& toggle) const
{
    if (toggle == QLatin1String("node4"))
        return m_height4;
    if (toggle == QLatin1String("node5"))
        return m_height5;
    for (const Section& s : m_sections)
        if (s.toggle == toggle && !s.outer.isEmpty())
            if (auto* outer = findChild<QWidget*>(s.outer))
                return outer->height();
    return 0;
}

void CQW4XWnd::SetSectionCollapsed(const QString& toggle, bool collapsed)
{
    for (const Section& s : m_sections) {
        if (s.toggle != toggle)
            continue;
        if (IsCollapsed(toggle) == collapsed)
            return;
        m_collapsed[toggle] = collapsed;
        if (auto* button = findChild<QPushButton*>(toggle))
            button->setIcon(Picture(collapsed ? "+n.png" : "-n.png"));
        if (auto* inner = findChild<QWidget*>(s.inner))
            inner->setVisible(!collapsed);
        if (s.parent.isEmpty()) {
            int expanded = s.expanded;
            if (toggle == QLatin1String("node4"))
                expanded = m_height4;
            else if (toggle == QLatin1String("node5"))
                expanded = m_height5;
            if (auto* outer = findChild<QWidget*>(s.outer))
                outer->setFixedHeight(collapsed ? 20 : expanded);
        } else {
            // A sub-section changes its section's running height, and its outer height while expanded.
            int& running = s.parent == QLatin1String("node4") ? m_height4 : m_height5;
            running += collapsed ? -s.expanded : s.expanded;
            const Section* parent = nullptr;
            for (const Section& p : m_sections)
                if (p.toggle == s.parent)
                    parent = &p;
            if (auto* outer = parent ? findChild<QWidget*>(parent->outer) : nullptr)
                if (!IsCollapsed(s.parent))
                    outer->setFixedHeight(running);
        }
        return;
    }
}

void CQW4XWnd::ExpandAll()
{
    for (const Section& s : m_sections)
        SetSectionCollapsed(s.toggle, false);
}

void CQW4XWnd::CollapseSubSections()
{
    for (const char* name : {"node42", "node43", "node44", "node45", "node53", "node54"})
        SetSectionCollapsed(L1(name), true);
}

void CQW4XWnd::OnToggleSection(int, int)
{
    // The sender is the toggle being dispatched.
}

// --- controls ---

QWidget* CQW4XWnd::Control(const QString& name) const
{
    return findChild<QWidget*>(name);
}

void CQW4XWnd::SetText(const char* name, const QString& text)
{
    QWidget* control = Control(L1(name));
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
}

void CQW4XWnd::Enable(const char* name, bool enable)
{
    if (QWidget* control = Control(L1(name)))
        control->setEnabled(enable);
}

void CQW4XWnd::SelectOption(std::initializer_list<const char*> names, int value)
{
    // -1: nothing was read, so none is selected; a value outside the group changes nothing.
    if (value != -1 && (value < 0 || value >= static_cast<int>(names.size())))
        return;
    int i = 0;
    for (const char* name : names) {
        if (auto* option = Find<QAbstractButton>(name))
            option->setChecked(i == value);
        ++i;
    }
}

void CQW4XWnd::SelectList(const char* name, int position)
{
    // The window's own selection never reaches the instrument.
    SelectQuietly(Find<QComboBox>(name), position);
}

void CQW4XWnd::SetCheck(const char* name, bool checked)
{
    m_checks[L1(name)] = checked;
    if (auto* box = Find<QPushButton>(name))
        box->setIcon(Picture(checked ? "checked-n.png" : "check-n.png"));
}

const Qw4XModel* CQW4XWnd::Model() const
{
    return Device() ? CreateModelDescription(Device()->GetModel()) : nullptr;
}

// --- device ---

void CQW4XWnd::AttachDevice(IDevice* device)
{
    WaitForJobs();
    if (!AttachTo(device, {DevEvent::Connected, DevEvent::Disconnected}))
        return;
    m_pm = sdk::QueryAs<IPMDevController>(device, IID_DEV_CONTROLLER);
    Enable("connect_set", ConnectionType() != 3);
    SetText("qwtype", QString::fromStdWString(device->GetModel()));
    SetText("qwname", QString::fromStdWString(device->GetName()));
    if (!m_pm)
        return;
    m_config->SetController(m_pm);
    if (device->IsConnected())
        PostConnectionReport(true);
    else
        PostConnectionReport(false);
}

void CQW4XWnd::ClearDevice()
{
    m_pool.waitForDone();
    m_refresh.stop();
    m_storageFlash.stop();
    m_storageTicks = 0;
    AnalyserWindow::ClearDevice();
    m_pm = nullptr;
    m_config->SetController(nullptr);
}

void CQW4XWnd::OnConnectionReport(bool connected)
{
    // Event 7 and 8 of the shown device only (the base drops the others).
    if (!Device())
        return;
    m_pm = sdk::QueryAs<IPMDevController>(Device(), IID_DEV_CONTROLLER);
    m_config->SetController(m_pm);
    SetText("qwstatu", connected ? QStringLiteral("在线") : QStringLiteral("离线"));
    if (!m_pm)
        return;
    if (connected) {
        int crest = m_crest;
        if (m_pm->GetInputCrestFactor(crest) == 0)
            m_crest = crest;
        if (!m_refresh.isActive())
            m_refresh.start();
        FullRefresh();
    } else {
        m_refresh.stop();
        ResetDisconnected();
    }
    Enable("connect_set", ConnectionType() != 3);
}

void CQW4XWnd::OnRefreshTimer()
{
    if (!m_pm || !Connected())
        return;
    int ms = 0;
    if (m_pm->GetRate(&ms) == 0)
        ShowRate(ms, false);
}

void CQW4XWnd::FullRefresh()
{
    if (!m_pm)
        return;
    ExpandAll();
    ApplyEnableRules(true, false);
    ShowInputMode();
    ShowRangesAndAuto();
    ShowGeneralSettings();
    ShowHarmonicStorageCrest();
    CollapseSubSections();
    if (Connected()) {
        Enable("connect_dev", false);
        Enable("disconnect_dev", true);
        const std::wstring model = Device()->GetModel();
        if (model.find(L"QW41") != std::wstring::npos)
            if (auto* rates = Find<QComboBox>("updaterate")) {
                const QSignalBlocker quiet(rates);
                while (rates->count() > 6)
                    rates->removeItem(rates->count() - 1);
            }
        ApplyEnableRules(true, false);
        // The range buttons follow the auto states, but an integration holds them locked like the
        // other range controls: the lock comes last.
        if (m_voltagePending)
            SetRangeButtons(true, *m_voltagePending);
        if (m_currentPending)
            SetRangeButtons(false, *m_currentPending);
        int state = 0;
        m_pm->GetIntegrateState(state);
        if (state == 1 || state == 2)
            IntegrationLock(false);
        ShowIntegrationState(state);
    } else {
        Enable("connect_dev", true);
        Enable("disconnect_dev", false);
        ApplyEnableRules(false, false);
    }
    m_voltagePending.reset();
    m_currentPending.reset();
}

void CQW4XWnd::ResetDisconnected()
{
    ExpandAll();
    Enable("connect_dev", true);
    Enable("disconnect_dev", false);
    SelectOption({"rms", "vmean", "dc"}, -1);
    SetText("aunitpre", QStringLiteral("m"));
    SetText("aunit", QStringLiteral("A"));
    SetText("vdisplay", QStringLiteral("0 "));
    SetText("cdisplay", QStringLiteral("0 "));
    SetCheck("vauto", false);
    SetCheck("extsensor", false);
    SetCheck("cauto", false);
    m_external = false;
    m_currentAuto = false;
    for (const char* list : {"wiringtype", "updaterate", "synsrc", "math", "avgtype", "avgcount",
                             "linefilter", "maxorder", "pll", "thd"})
        SelectList(list, -1);
    SelectList("filesave", 0);
    SelectOption({"maxholdoff", "maxholdon"}, -1);
    SelectOption({"avgoff", "avgon"}, -1);
    SelectOption({"freoff", "freon"}, -1);
    SelectOption({"scaloff", "scalon"}, -1);
    SelectOption({"cf3", "cf6"}, -1);
    SetText("startstorage", QStringLiteral("存储"));
    CollapseSubSections();
    ApplyEnableRules(false, false);
}

void CQW4XWnd::ApplyEnableRules(bool enable, bool keep)
{
    Enable("disconnect_dev", enable);
    Enable("connect_dev", !enable);
    for (const char* name : kEnableButtons)
        Enable(name, enable);
    for (const char* name : kEnableLists)
        Enable(name, enable);
    for (const char* name : kEnableCaptions)
        Enable(name, enable);
    for (int kind = 0; kind < 4; ++kind)
        for (int e = 1; e <= 3; ++e) {
            if (QWidget* edit = Control(ScalingEditName(kind, e)))
                edit->setEnabled(enable);
            if (QWidget* caption = Control(ScalingCaptionName(kind, e)))
                caption->setEnabled(enable);
        }
    for (const char* name : kRangeDisplays)
        Enable(name, enable || keep);
    Enable("aunitpre", !enable && !keep ? false : m_current < 1);
    if (enable && !keep)
        if (const Qw4XModel* model = Model())
            ShowScaling(*model, this, m_pm);
}

void CQW4XWnd::IntegrationLock(bool enable)
{
    for (const char* name : kIntegrationLocked)
        Enable(name, enable);
}

// --- shows of the full refresh ---

void CQW4XWnd::ShowInputMode()
{
    int mode = -1;
    m_pm->GetInputMode(mode);
    if (mode >= 0 && mode <= 2)
        SelectOption({"rms", "vmean", "dc"}, mode);
}

void CQW4XWnd::ShowRangesAndAuto()
{
    double voltage = 0, current = 0;
    bool external = false;
    int vauto = 0, cauto = 0;
    m_pm->GetInputVoltageRange(voltage);
    m_pm->GetInputCurrentRange(&current, &external);
    m_pm->GetInputVoltageAuto(vauto);
    m_pm->GetInputCurrentAuto(cauto);
    m_currentAuto = cauto == 1;
    m_voltage = voltage;
    (external ? m_sensor : m_current) = current;
    SetText("aunit", external ? QStringLiteral("V") : QStringLiteral("A"));
    m_external = external;
    SetText("vdisplay", QString::fromStdString(VoltageRangeText(m_voltage)));
    SetText("cdisplay", QString::fromStdString(CurrentRangeText(current, nullptr)));
    if (vauto == 0) {
        SetCheck("vauto", false);
        m_voltagePending = true;
    } else if (vauto == 1) {
        SetCheck("vauto", true);
        SetText("vdisplay", QStringLiteral("AUTO"));
        SetText("vunit", QString());
        m_voltagePending = false;
    }
    SetCheck("extsensor", external);
    if (cauto == 0) {
        SetCheck("cauto", false);
        ShowCurrentReadWithRatio();
        m_currentPending = true;
    } else if (cauto == 1) {
        SetCheck("cauto", true);
        m_currentAuto = true;
        SetText("cdisplay", QStringLiteral("AUTO"));
        SetText("aunitpre", QString());
        SetText("aunit", QString());
        m_currentPending = false;
    }
}

void CQW4XWnd::ShowGeneralSettings()
{
    int wiring = 0, ms = 0, sync = 0, math = 0, hold = 0, avgState = -1, avgType = 0, avgCount = 0,
        lineFilter = 0, frequency = 0, scaling = 0;
    m_pm->GetInputWiring(wiring);
    m_pm->GetRate(&ms);
    m_pm->GetInputSynchronize(sync);
    m_pm->GetMath(math);
    m_pm->GetMeasureMaxHold(hold);
    m_pm->GetMeasureAveragingState(avgState);
    m_pm->GetMeasureAveragingType(avgType);
    m_pm->GetMeasureAveragingCount(avgCount);
    m_pm->GetInputFilterLine(lineFilter);
    m_pm->GetInputFilterFrequency(frequency);
    m_pm->GetInputScalingState(scaling);
    if (wiring >= 0 && wiring <= 6)
        SelectList("wiringtype", wiring);
    SelectList("filesave", 0);
    ShowRate(ms, false);
    if (sync >= 0 && sync <= 2)
        SelectList("synsrc", sync);
    const Qw4XModel* model = Model();
    if (model) {
        FillMathList(*model, Find<QComboBox>("math"));
        SelectList("math", MathCodeToIndex(*model, math));
    }
    auto pair = [this](const char* off, const char* on, int value) {
        if (value == 0 || value == 1)
            SelectOption({off, on}, value);
    };
    pair("maxholdoff", "maxholdon", hold);
    pair("avgoff", "avgon", avgState);
    if (avgType == 0 || avgType == 1)
        SelectList("avgtype", avgType);
    for (int p = 0; p < 4; ++p)
        if (avgCount == 8 << p)
            SelectList("avgcount", p);
    pair("freoff", "freon", frequency);
    if (model) {
        FillLineFilterList(*model, Find<QComboBox>("linefilter"));
        SelectList("linefilter", LineFilterValueToIndex(*model, lineFilter));
    }
    pair("scaloff", "scalon", scaling);
}

void CQW4XWnd::ShowHarmonicStorageCrest()
{
    ShowStorageState();
    int crest = 0;
    m_pm->GetInputCrestFactor(crest);
    m_crest = crest;
    m_ranges.SetCrestFactor(m_crest);
    m_config->UpdateRangeLabels(m_crest);
    if (crest == 3 || crest == 6)
        SelectOption({"cf3", "cf6"}, crest == 3 ? 0 : 1);
    int order = 0;
    m_pm->GetHarmonicsOrder(&order);
    SelectList("maxorder", order - 1);
    int source = 0;
    m_pm->GetHarmonicsPllSource(source);
    if (const Qw4XModel* model = Model()) {
        FillPllSourceList(*model, Find<QComboBox>("pll"));
        SelectList("pll", PllCodeToIndex(*model, source));
    }
    int thd = 0;
    m_pm->GetHarmonicsThd(thd);
    SelectList("thd", thd);
}

void CQW4XWnd::ShowStorageState()
{
    int state = 0;
    m_pm->GetStoreState(state);
    if (state == 1) {
        SetText("startstorage", QStringLiteral("存储中"));
        Enable("startstorage", false);
        Enable("stopstorage", true);
        Enable("storageset", false);
        Enable("storagereset", false);
    } else {
        Enable("stopstorage", false);
        Enable("storageset", true);
        Enable("storagereset", true);
    }
}

void CQW4XWnd::ShowRate(int milliseconds, bool clearOther)
{
    for (int p = 0; p < 8; ++p)
        if (kRateMs[p] == milliseconds) {
            SelectList("updaterate", p);
            return;
        }
    if (clearOther)
        SelectList("updaterate", -1);
}

void CQW4XWnd::ShowIntegrationState(int state)
{
    struct Buttons {
        bool start, stop, reset, set;
    };
    Buttons b{};
    switch (state) {
    case 1:
        b = {false, true, false, true};
        IntegrationLock(false);
        break;
    case 2:
        b = {true, false, true, true};
        break;
    case 3:
        b = {true, false, false, true};
        IntegrationLock(true);
        break;
    default:
        b = {false, false, true, false};
        break;
    }
    Enable("start_integ", b.start);
    Enable("stop_integ", b.stop);
    Enable("reset_integ", b.reset);
    Enable("set_integ", b.set);
}

// --- notifications ---

void CQW4XWnd::OnClick(const QString& name)
{
    if (name == QLatin1String("vconfig") || name == QLatin1String("cconfig")) {
        OnShowConfig(0, 0);
        return;
    }
    if (name == QLatin1String("vcurrent") || name == QLatin1String("ccurrent")) {
        OpenRangeMenu(name == QLatin1String("vcurrent"));
        return;
    }
    if (name == QLatin1String("start_integ"))
        OnIntegrateCommand(1);
    else if (name == QLatin1String("stop_integ"))
        OnIntegrateCommand(2);
    else if (name == QLatin1String("reset_integ"))
        OnIntegrateCommand(3);
    else if (name == QLatin1String("set_integ"))
        OnIntegrationSettings();
    else if (name == QLatin1String("connect_set")) {
        if (ConnectionType() != 3)
            OnConnectionSettings();
    } else if (name == QLatin1String("connect_dev"))
        ConnectDevice();
    else if (name == QLatin1String("disconnect_dev"))
        DisconnectDevice();
    if (name.startsWith(QLatin1String("node"))) {
        SetSectionCollapsed(name, !IsCollapsed(name));
        return;
    }
    for (const HandlerRow& row : Handlers())
        if (name == QLatin1String(row.name)) {
            if (row.kind == RowKind::Option && m_pm)
                (this->*row.run)(row.arg, 0);
            return;
        }
}

void CQW4XWnd::OnItemSelect(const QString& name, int position)
{
    // Only the user's choices arrive here: the window selects with the list's signals blocked.
    for (const HandlerRow& row : Handlers())
        if (name == QLatin1String(row.name)) {
            if (row.kind == RowKind::Combo && m_pm)
                (this->*row.run)(row.arg, position);
            return;
        }
}

namespace {

// The kind (0 VT, 1 CT, 2 SF, 3 sensor ratio) and element of a scaling edit; false for another name.
bool ScalingEditOf(const QString& name, int* kind, int* element)
{
    for (int k = 0; k < 4; ++k)
        for (int e = 1; e <= 3; ++e)
            if (name == ScalingEditName(k, e)) {
                *kind = k;
                *element = e;
                return true;
            }
    return false;
}

} // namespace

void CQW4XWnd::OnTextChanged(const QString& name)
{
    int kind = 0, element = 0;
    auto* edit = findChild<QLineEdit*>(name);
    if (!edit || !ScalingEditOf(name, &kind, &element) || !m_pm)
        return;
    m_editing[name] = true;
    bool number = false;
    const double value = edit->text().trimmed().toDouble(&number);
    if (!number || !std::isfinite(value))
        return; // nothing to send ("inf" and "nan" are no ratios); the edit's end shows the meter's value
    if (kind < 3)
        m_pm->SetInputScaling(kind, element, value);
    else
        m_pm->SetInputCurrentSensorRatio(element, value);
    // The read-back is not written over the text being typed ("1." stays): the edit's end shows it.
}

void CQW4XWnd::OnEditFinished(const QString& name)
{
    int kind = 0, element = 0;
    auto* edit = findChild<QLineEdit*>(name);
    if (!edit || !ScalingEditOf(name, &kind, &element) || !m_pm || !Connected())
        return;
    const bool edited = m_editing[name];
    m_editing[name] = false;
    bool number = false;
    const double typed = edit->text().trimmed().toDouble(&number);
    if (edited && number && std::isfinite(typed)) {
        if (kind < 3)
            m_pm->SetInputScaling(kind, element, typed);
        else
            m_pm->SetInputCurrentSensorRatio(element, typed);
    }
    double value = 0;
    const int result = kind < 3 ? m_pm->GetInputScaling(kind, element, &value)
                                : m_pm->GetInputCurrentSensorRatio(element, &value);
    if (result == 0 && ScalingText(value) != edit->text())
        edit->setText(ScalingText(value));
}

// --- the setting handlers ---

void CQW4XWnd::ReadBackOption(std::function<int(IPMDevController*, int&)> get, std::function<void(int)> show)
{
    IPMDevController* pm = m_pm;
    QPointer<CQW4XWnd> self(this);
    m_pool.start([pm, self, get = std::move(get), show = std::move(show)] {
        int value = -1;
        get(pm, value);
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, show, value] {
                if (self)
                    show(value);
            },
            Qt::QueuedConnection);
    });
}

void CQW4XWnd::OnInputMode(int value, int)
{
    m_pm->SetInputMode(value);
    ReadBackOption([](IPMDevController* pm, int& v) { return pm->GetInputMode(v); },
                   [this](int v) {
                       SelectOption({"rms", "vmean", "dc"}, v);
                   });
}

void CQW4XWnd::OnMaxHold(int value, int)
{
    m_pm->SetMeasureMaxHold(value);
    ReadBackOption([](IPMDevController* pm, int& v) { return pm->GetMeasureMaxHold(v); },
                   [this](int v) {
                       SelectOption({"maxholdoff", "maxholdon"}, v);
                   });
}

void CQW4XWnd::OnAveragingState(int value, int)
{
    m_pm->SetMeasureAveragingState(value);
    ReadBackOption([](IPMDevController* pm, int& v) { return pm->GetMeasureAveragingState(v); },
                   [this](int v) {
                       SelectOption({"avgoff", "avgon"}, v);
                   });
}

void CQW4XWnd::OnFrequencyFilter(int value, int)
{
    m_pm->SetInputFilterFrequency(value);
    ReadBackOption([](IPMDevController* pm, int& v) { return pm->GetInputFilterFrequency(v); },
                   [this](int v) {
                       SelectOption({"freoff", "freon"}, v);
                   });
}

void CQW4XWnd::OnScalingState(int value, int)
{
    m_pm->SetInputScalingState(value);
    ReadBackOption([](IPMDevController* pm, int& v) { return pm->GetInputScalingState(v); },
                   [this](int v) {
                       SelectOption({"scaloff", "scalon"}, v);
                   });
}

void CQW4XWnd::OnCrestFactor(int value, int)
{
    m_pm->SetInputCrestFactor(value);
    ReadBackOption([](IPMDevController* pm, int& v) { return pm->GetInputCrestFactor(v); },
                   [this](int v) {
                       if (v == -1) {
                           SelectOption({"cf3", "cf6"}, -1);
                           return;
                       }
                       m_crest = v;
                       m_ranges.SetCrestFactor(v);
                       if (v == 3 || v == 6) {
                           SelectOption({"cf3", "cf6"}, v == 3 ? 0 : 1);
                           m_config->UpdateRangeLabels(v);
                       }
                   });
}

void CQW4XWnd::OnWiring(int, int position)
{
    m_pm->SetInputWiring(position);
    int v = -1;
    m_pm->GetInputWiring(v);
    SelectList("wiringtype", v);
}

void CQW4XWnd::OnSynchronize(int, int position)
{
    m_pm->SetInputSynchronize(position);
    int v = -1;
    m_pm->GetInputSynchronize(v);
    SelectList("synsrc", v);
}

void CQW4XWnd::OnMath(int, int position)
{
    const Qw4XModel* model = Model();
    if (!model)
        return;
    m_pm->SetMath(MathIndexToCode(*model, position));
    int v = -1;
    m_pm->GetMath(v);
    SelectList("math", MathCodeToIndex(*model, v));
}

void CQW4XWnd::OnAveragingType(int, int position)
{
    m_pm->SetMeasureAveragingType(position);
    int v = -1;
    m_pm->GetMeasureAveragingType(v);
    SelectList("avgtype", v);
}

void CQW4XWnd::OnAveragingCount(int, int position)
{
    if (position < 0 || position > 3)
        return;
    m_pm->SetMeasureAveragingCount(8 << position);
    int v = -1;
    m_pm->GetMeasureAveragingCount(v);
    int shown = -1;
    for (int p = 0; p < 4; ++p)
        if (v == 8 << p)
            shown = p;
    SelectList("avgcount", shown);
}

void CQW4XWnd::OnLineFilter(int, int position)
{
    const Qw4XModel* model = Model();
    if (!model)
        return;
    m_pm->SetInputFilterLine(LineFilterIndexToCode(*model, position));
    int v = -1;
    m_pm->GetInputFilterLine(v);
    SelectList("linefilter", v == -1 ? -1 : LineFilterValueToIndex(*model, v));
}

void CQW4XWnd::OnRate(int, int position)
{
    if (position >= 0 && position < 8) {
        const int capacity = static_cast<int>(std::strlen(kRateTexts[position])) + 1;
        m_pm->SetRate(kRateTexts[position], &capacity);
    } else if (position == 8) {
        m_pm->SetRateAuto(1);
    }
    int ms = -1;
    m_pm->GetRate(&ms);
    ShowRate(ms, true);
}

void CQW4XWnd::OnMaxOrder(int, int position)
{
    m_pm->SetHarmonicsOrder(position + 1);
    int v = -1;
    m_pm->GetHarmonicsOrder(&v);
    SelectList("maxorder", v == -1 ? -1 : v - 1);
}

void CQW4XWnd::OnPllSource(int, int position)
{
    const Qw4XModel* model = Model();
    if (!model)
        return;
    m_pm->SetHarmonicsPllSource(PllIndexToCode(*model, position));
    int v = -1;
    m_pm->GetHarmonicsPllSource(v);
    SelectList("pll", PllCodeToIndex(*model, v));
}

void CQW4XWnd::OnThd(int, int position)
{
    m_pm->SetHarmonicsThd(position);
    int v = -1;
    m_pm->GetHarmonicsThd(v);
    SelectList("thd", v);
}

void CQW4XWnd::OnParamSave(int, int)
{
    auto* panels = Find<QComboBox>("filesave");
    m_pm->SetStorePanel((panels ? std::max(0, panels->currentIndex()) : 0) + 1);
}

void CQW4XWnd::OnStartStorage(int, int)
{
    if (m_storageFlash.isActive())
        return;
    m_pm->SetStoreState(1);
    int state = 0;
    m_pm->GetStoreState(state);
    if (state == 1) {
        SetText("startstorage", QStringLiteral("存储中"));
        Enable("startstorage", false);
        Enable("stopstorage", true);
        Enable("storageset", false);
        Enable("storagereset", false);
    } else {
        m_storageTicks = 0;
        m_storageFlash.start();
    }
}

void CQW4XWnd::OnStopStorage(int, int)
{
    int state = 0;
    m_pm->GetStoreState(state);
    if (state != 1)
        return;
    m_pm->SetStoreState(0);
    SetText("startstorage", QStringLiteral("存储"));
    Enable("startstorage", true);
    Enable("stopstorage", false);
    Enable("storageset", true);
    Enable("storagereset", true);
}

void CQW4XWnd::OnStorageSet(int, int)
{
    CStorageSetting dialog(m_pm, parentWidget());
    RunDeviceDialog(dialog);
}

void CQW4XWnd::OnStorageReset(int, int)
{
    m_pm->StoreRawStop();
    for (const ResetItem& item : kResetItems)
        m_pm->SetStoreItem(item.code, 1, 1, {item.order});
    m_pm->SetStoreFileSize(kResetFileSize);
}

// --- ranges ---

const std::vector<RangeEntry>* CQW4XWnd::VoltageTable()
{
    if (m_crest == 3)
        return &m_ranges.Table(RangeTable::Voltage3);
    if (m_crest == 6)
        return &m_ranges.Table(RangeTable::Voltage6);
    return nullptr;
}

const std::vector<RangeEntry>* CQW4XWnd::CurrentTable(bool external)
{
    if (m_crest == 3)
        return &m_ranges.Table(external ? RangeTable::Sensor3 : RangeTable::Current3);
    if (m_crest == 6)
        return &m_ranges.Table(external ? RangeTable::Sensor6 : RangeTable::Current6);
    return nullptr;
}

void CQW4XWnd::ShowVoltageRead()
{
    double volts = 0;
    m_pm->GetInputVoltageRange(volts);
    m_voltage = volts;
    SetText("vunit", QStringLiteral("V"));
    SetText("vdisplay", QString::fromStdString(VoltageRangeText(volts)));
}

void CQW4XWnd::SetVoltageRange(double volts)
{
    m_pm->SetInputVoltageRange(VoltageRangeArgument(volts));
    ShowVoltageRead();
}

void CQW4XWnd::ShowCurrentRead()
{
    double value = 0;
    bool external = false;
    m_pm->GetInputCurrentRange(&value, &external);
    (external ? m_sensor : m_current) = value;
    SetText("aunit", external ? QStringLiteral("V") : QStringLiteral("A"));
    m_external = external;
    bool milli = false;
    SetText("cdisplay", QString::fromStdString(CurrentRangeText(value, &milli)));
    SetText("aunitpre", QStringLiteral("m"));
    Enable("aunitpre", milli);
}

void CQW4XWnd::ShowCurrentReadWithRatio()
{
    double value = 0;
    bool external = false;
    m_pm->GetInputCurrentRange(&value, &external);
    double ratio = 0;
    if (external)
        m_pm->GetInputCurrentSensorRatio(1, &ratio);
    (external ? m_sensor : m_current) = value;
    SetText("aunit", external ? QStringLiteral("V") : QStringLiteral("A"));
    m_external = external && ratio != 0;
    bool milli = false;
    SetText("cdisplay", QString::fromStdString(CurrentRangeText(value, &milli)));
    SetText("aunitpre", QStringLiteral("m"));
    Enable("aunitpre", milli);
}

void CQW4XWnd::SetCurrentRange(double value, bool external)
{
    const std::string text = CurrentRangeArgument(value, external);
    const int capacity = static_cast<int>(text.size()) + 1;
    m_pm->SetInputCurrentRange(text.c_str(), &capacity, external);
    ShowCurrentRead();
}

void CQW4XWnd::OnVoltageStep(int step, int)
{
    const std::vector<RangeEntry>* table = VoltageTable();
    if (!table)
        return;
    if (const auto position = StepRange(*table, m_voltage, static_cast<RangeStep>(step)))
        SetVoltageRange((*table)[*position].value);
}

void CQW4XWnd::OnCurrentStep(int step, int)
{
    const std::vector<RangeEntry>* table = CurrentTable(m_external);
    if (!table)
        return;
    const double present = m_external ? m_sensor : m_current;
    RangeStep s = static_cast<RangeStep>(step);
    // Up and down from nothing known act as largest and smallest.
    if (m_current == 0 && m_sensor == 0 && (s == RangeStep::Up || s == RangeStep::Down))
        s = s == RangeStep::Up ? RangeStep::Largest : RangeStep::Smallest;
    if (const auto position = StepRange(*table, present == 0 ? -1 : present, s))
        SetCurrentRange((*table)[*position].value, m_external);
}

void CQW4XWnd::SetRangeButtons(bool voltage, bool enable)
{
    for (const char* name : voltage ? kVoltageButtons : kCurrentButtons)
        Enable(name, enable);
}

void CQW4XWnd::OnVoltageAuto(int, int)
{
    if (!m_checks[QStringLiteral("vauto")]) {
        m_pm->SetInputVoltageAuto(1);
        int state = -1;
        m_pm->GetInputVoltageAuto(state);
        if (state == 1) {
            SetCheck("vauto", true);
            SetText("vdisplay", QStringLiteral("AUTO"));
            SetText("vunit", QString());
            SetRangeButtons(true, false);
            m_voltagePending.reset();
        } else {
            SetCheck("vauto", false);
        }
        return;
    }
    m_pm->SetInputVoltageAuto(0);
    int state = -1;
    m_pm->GetInputVoltageAuto(state);
    if (state != 0)
        return;
    SetCheck("vauto", false);
    ShowVoltageRead();
    SetRangeButtons(true, true);
    m_voltagePending.reset();
}

void CQW4XWnd::OnCurrentAuto(int, int)
{
    if (!m_checks[QStringLiteral("cauto")]) {
        m_pm->SetInputCurrentAuto(1);
        int state = -1;
        m_pm->GetInputCurrentAuto(state);
        if (state == 1) {
            SetCheck("cauto", true);
            m_currentAuto = true;
            SetText("cdisplay", QStringLiteral("AUTO"));
            SetText("aunitpre", QString());
            SetText("aunit", QString());
            SetRangeButtons(false, false);
            m_currentPending.reset();
        } else {
            SetCheck("cauto", false);
            m_currentAuto = false;
        }
        return;
    }
    m_pm->SetInputCurrentAuto(0);
    int state = -1;
    m_pm->GetInputCurrentAuto(state);
    if (state != 0)
        return;
    SetCheck("cauto", false);
    m_currentAuto = false;
    ShowCurrentReadWithRatio();
    SetRangeButtons(false, true);
    m_currentPending.reset();
}

void CQW4XWnd::OnExtSensor(int, int)
{
    const bool toSensor = !m_checks[QStringLiteral("extsensor")];
    double target = toSensor ? m_sensor : m_current;
    if (target == 0) {
        // Nothing known of the other input's range: the entry of the new table at the position of the
        // first range in use of the table in force before the switch.
        const std::vector<RangeEntry>* before = CurrentTable(!toSensor);
        const std::vector<RangeEntry>* after = CurrentTable(toSensor);
        if (!before || !after)
            return;
        std::optional<size_t> first;
        for (size_t i = 0; i < before->size(); ++i)
            if ((*before)[i].inUse) {
                first = i;
                break;
            }
        if (!first || *first >= after->size())
            return;
        target = (*after)[*first].value;
    }
    SetCurrentRange(target, toSensor);
    if (m_external == toSensor)
        SetCheck("extsensor", toSensor);
    if (m_currentAuto) {
        SetText("cdisplay", QStringLiteral("AUTO"));
        SetText("aunitpre", QString());
        SetText("aunit", QString());
    }
}

void CQW4XWnd::OpenRangeMenu(bool voltage)
{
    if (m_crest != 3 && m_crest != 6)
        return;
    const int six = m_crest == 6 ? 1 : 0;
    const int menuId = voltage ? 7012 + six : (m_external ? 7016 : 7014) + six;
    QWidget* from = Control(voltage ? QStringLiteral("vcurrent") : QStringLiteral("ccurrent"));
    const QPoint point = from ? from->mapToGlobal(QPoint(0, from->height())) : QCursor::pos();
    m_ranges.SetCrestFactor(m_crest);
    m_ranges.SetMenuPoint(point);
    if (QMenu* menu = m_ranges.Menu(menuId))
        menu->popup(point);
}

void CQW4XWnd::OnShowConfig(int, int)
{
    m_config->SetController(m_pm);
    int crest = 3;
    if (m_pm)
        m_pm->GetInputCrestFactor(crest);
    m_config->UpdateRangeLabels(crest);
    m_config->adjustSize();
    const QPoint centre = mapToGlobal(rect().center());
    m_config->move(centre - QPoint(m_config->width() / 2, m_config->height() / 2));
    m_config->show();
    m_config->raise();
}

// --- integration and connection ---

void CQW4XWnd::OnIntegrateCommand(int command)
{
    if (!m_pm)
        return;
    if (m_pm->IntegrateCommand(command) != 0 && m_pm->IntegrateCommand(command) != 0)
        return;
    int state = 0;
    if (m_pm->GetIntegrateState(state) != 0)
        return;
    if (state == command)
        ShowIntegrationState(state);
}

void CQW4XWnd::OnIntegrationSettings()
{
    if (!m_pm)
        return;
    int hours = 0, minutes = 0, seconds = 0, mode = 0;
    if (m_pm->GetIntegrateTimer(&hours, &minutes, &seconds) != 0 || m_pm->GetIntegrateMode(mode) != 0)
        return;
    CIntegSet dialog(mode, hours, minutes, seconds, parentWidget());
    if (RunDeviceDialog(dialog) != QDialog::Accepted || !m_pm)
        return;
    if (!Connected()) {
        ShowPanelBox(L"网络已断开连接,积分设置失败!", L"设置提示", winmsg::MB_ICONINFORMATION);
        return;
    }
    int state = 0;
    if (m_pm->GetIntegrateState(state) != 0)
        return;
    if (state == 1 && m_pm->IntegrateCommand(2) != 0)
        return;
    if (m_pm->IntegrateCommand(3) != 0)
        return;
    if (m_pm->SetIntegrateTimer(dialog.Hours(), dialog.Minutes(), dialog.Seconds()) != 0 &&
        m_pm->SetIntegrateTimer(dialog.Hours(), dialog.Minutes(), dialog.Seconds()) != 0)
        return;
    int h = -1, m = -1, s = -1;
    if (m_pm->GetIntegrateTimer(&h, &m, &s) != 0 || h != dialog.Hours() || m != dialog.Minutes() ||
        s != dialog.Seconds())
        return;
    if (m_pm->SetIntegrateMode(dialog.Mode()) != 0 && m_pm->SetIntegrateMode(dialog.Mode()) != 0)
        return;
    int readMode = -1;
    if (m_pm->GetIntegrateMode(readMode) != 0 || readMode != dialog.Mode())
        return;
    ShowIntegrationState(3);
}

void CQW4XWnd::ApplyConnectParams(const std::wstring&, CDevIPAddress* dialog)
{
    if (!m_pm || !dialog || !Device())
        return;
    const ConnectBlock block = GetDeviceConnectParams(*dialog);
    const std::wstring name = Device()->GetName();
    Device()->SetConnectInfo(block.model, block.comtype, block.ethernet, block.gpib, block.rs232, block.usb);
    Device()->SetName(RenamedDevice(name, block.comtype, block.ethernet.Host(), block.gpib.boardIndex,
                                    block.gpib.primaryAddress, block.rs232.comPort,
                                    block.usb.interfaceNumber));
}

void CQW4XWnd::OnConnectionSettings()
{
    if (!Device())
        return;
    CDevIPAddress dialog(parentWidget());
    dialog.SetDevice(Device());
    dialog.SetOwner(this);
    RunDeviceDialog(dialog);
}

} // namespace devprop
