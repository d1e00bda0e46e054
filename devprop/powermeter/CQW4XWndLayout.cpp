/*
 * Builds the window's widget tree and folds its sections. Build creates the controls, connects
 * them to OnClick, OnItemSelect and the edit notifications, and hands each finished group to
 * AddSection, which wraps it under a header with a toggle button. Controls are looked up by object
 * name, so the names given here act as keys and must be unique within the window. m_sections must
 * be filled before Build runs, because Build takes its entries by fixed index. Later folding goes
 * through SetSectionCollapsed, which keeps m_collapsed, the widgets and the running heights
 * m_height4 and m_height5 in step.
 */
#include "devprop/powermeter/CQW4XWnd.h"

#include "devprop/EditWatch.h"
#include "devprop/ListFill.h"
#include "devprop/powermeter/CQW4XWndShared.h"

#include <QComboBox>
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

namespace devprop {

// Run this once per window: the outer layout is installed on the window itself, and a QWidget
// takes only one layout. Entries 0 to 5 of m_sections are the sections in the page's column, 6 to
// 10 the sub-sections of the fourth and 11 to 13 those of the fifth, so reordering m_sections
// means changing the indices here.
void CQW4XWnd::Build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Without this bar, content wider than the window is cut off with no way to scroll to it, so
    // the controls must be able to shrink with the page.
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

    // A null name leaves the label without an object name, which suits captions that no code has
    // to find later.
    auto label = [](QWidget* parent, const char* name, const char* text) {
        auto* l = new QLabel(U8(text), parent);
        if (name)
            l->setObjectName(L1(name));
        return l;
    };
    auto option = [this](QWidget* parent, const char* name, const char* text) {
        auto* b = new QRadioButton(U8(text), parent);
        b->setObjectName(L1(name));
        // Radio buttons under one parent exclude each other by default. s42 and s45 each hold two
        // independent pairs, so choosing avgon would clear maxholdon. With exclusion off, a click
        // does not clear the partner, and a second click unchecks the button itself, so code must
        // set the shown state of the whole pair.
        b->setAutoExclusive(false);
        // The clicked signal comes from a click, not from setChecked, so showing a value in code
        // does not run the handler again.
        connect(b, &QRadioButton::clicked, this, [this, n = b->objectName()] { OnClick(n); });
        return b;
    };
    auto button = [this](QWidget* parent, const char* name, const char* text) {
        auto* b = new QPushButton(U8(text), parent);
        b->setObjectName(L1(name));
        b->setMinimumHeight(22);
        b->setMinimumWidth(0);
        // Ignored takes the caption's width out of the layout's reckoning, so the buttons of a row
        // share its width and a long caption cannot widen the page.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        connect(b, &QPushButton::clicked, this, [this, n = b->objectName()] { OnClick(n); });
        return b;
    };
    auto list = [this](QWidget* parent, const char* name, QStringList items) {
        auto* l = new QComboBox(parent);
        l->setObjectName(L1(name));
        l->addItems(items);
        // Adding items to an empty combo box selects the first one, so the selection is cleared to
        // avoid showing a value nobody has read. Both steps come before the connect and reach no
        // handler; later changes made in code do emit the signal unless it is blocked.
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

    // If this font family is not available, Qt substitutes another one, and the readings still
    // show but without the segment look.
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
    // A tick box made of a flat button and a picture. The button is not checkable and holds no
    // state: a click only reports its name, and the shown state is kept in m_checks. The caption
    // is named after the button with an "l" added, so "vauto" gets "vautol".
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
    // Only the first element spells out std::pair; the element type is deduced from it, and the
    // other braces convert to that type.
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
    // OnItemSelect receives the position and not the text, so the order of the items in these
    // lists carries their meaning.
    g41->addWidget(list(s41, "wiringtype", {"P1W2", "P1W3", "P3W3", "P3W4", "V3A3", "I1O1", "I1O3"}), 0, 1);
    g41->addWidget(label(s41, "updateratel", "更新率"), 1, 0);
    g41->addWidget(
        list(s41, "updaterate", {"100ms", "250ms", "500ms", "1s", "2s", "5s", "10s", "20s", U8("自动")}), 1,
        1);
    g41->addWidget(label(s41, "synsrcl", "同步源"), 2, 0);
    g41->addWidget(list(s41, "synsrc", {U8("关闭"), U8("电压"), U8("电流")}), 2, 1);
    g41->addWidget(label(s41, "mathl", "数学运算"), 3, 0);
    // Created empty, like "linefilter" and "pll" below; no position can be selected until items
    // are added.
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
    // The index kind runs through both arrays and through ScalingCaptionName and ScalingEditName,
    // so the order of the four entries must agree with those functions.
    const char* kinds[] = {"vtl", "ctl", "sfl", "hgl"};
    const char* kindTexts[] = {"PT变比", "CT变比", "缩放系数", "电流传感器变比"};
    for (int kind = 0; kind < 4; ++kind) {
        // Each kind takes two grid rows below row 0: a heading across three columns, then its
        // three edits. For kind 2 the heading is in row 5 and the edits are in row 6, columns 0 to
        // 2.
        g44->addWidget(label(s44, kinds[kind], kindTexts[kind]), 1 + 2 * kind, 0, 1, 3);
        for (int e = 1; e <= 3; ++e) {
            auto* cell = new QWidget(s44);
            auto* row = new QHBoxLayout(cell);
            row->setContentsMargins(0, 0, 0, 0);
            auto* caption = new QLabel(QStringLiteral("%1").arg(e), cell);
            caption->setObjectName(ScalingCaptionName(kind, e));
            auto* edit = new QLineEdit(cell);
            edit->setObjectName(ScalingEditName(kind, e));
            // The first callback reports the end of an edit, the second a change of its text. Both
            // have the same signature, so the compiler would not notice a swap.
            new EditWatch(
                edit, [this](const QString& name) { OnEditFinished(name); },
                [this](const QString& name) { OnTextChanged(name); });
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
    // The sub-sections are already in place inside s4, so this call moves them together with it
    // under the section's outer widget.
    AddSection(column, m_sections[3], QStringLiteral("常规设置"), s4);

    // 5: the harmonics and the meter's storage.
    auto* s5 = new QWidget(page);
    auto* c5 = new QVBoxLayout(s5);
    c5->setContentsMargins(8, 0, 0, 0);
    c5->setSpacing(0);
    auto* s53 = new QWidget(s5);
    auto* g53 = grid(s53);
    QStringList orders;
    // Position and order differ by one: position 0 is order 1 and position 49 is order 50.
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
    // The stretch takes up the height that collapsed sections give back, so the sections stay
    // together at the top.
    column->addStretch(1);
}

// A top-level section fixes the height of its outer widget, header included, while a sub-section
// fixes only its content and the header is added to that. With expanded at 100, a top-level
// section is 100 high and a sub-section 116. The content's object name is replaced by
// section.inner, under which SetSectionCollapsed finds it.
QWidget* CQW4XWnd::AddSection(QVBoxLayout* into, const Section& section, const QString& title,
                              QWidget* content)
{
    QWidget* parent = into->parentWidget();
    auto* outer = new QWidget(parent);
    const bool sub = !section.parent.isEmpty();
    // Only a top-level outer widget is looked up later to change its height; that of a sub-section
    // follows its layout when the content is hidden.
    if (!sub)
        outer->setObjectName(section.outer);
    auto* box = new QVBoxLayout(outer);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto* header = new QWidget(outer);
    // The 20 must equal the collapsed height in SetSectionCollapsed, otherwise a collapsed section
    // would cut its header or leave a gap below it.
    header->setFixedHeight(sub ? 16 : 20);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* toggle = new QPushButton(header);
    toggle->setObjectName(section.toggle);
    toggle->setFlat(true);
    toggle->setFixedSize(16, 16);
    toggle->setIcon(Picture("-n.png"));
    // The toggle's name is copied into the lambda because section is only a reference and the
    // click comes later.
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
    // For a top-level section, expanded at zero or below means that the height depends on its
    // sub-sections: "node4" takes m_height4 and any other such section m_height5. Their start
    // values, 700 and 218, go with all sub-sections open, which is how each one is registered
    // below.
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

// A toggle that was never registered counts as expanded, and asking does not add an entry for it.
bool CQW4XWnd::IsCollapsed(const QString& toggle) const
{
    const auto found = m_collapsed.find(toggle);
    return found != m_collapsed.end() && found->second;
}

// For "node4" and "node5" this is the running height, even while the section is collapsed. The
// other top-level sections report the present height of their outer widget, so 20 when collapsed.
// An unknown toggle gives 0.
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
        // Running heights are changed by a difference, so a repeated request must stop here; a
        // second collapse would subtract the same amount again.
        if (IsCollapsed(toggle) == collapsed)
            return;
        m_collapsed[toggle] = collapsed;
        if (auto* button = findChild<QPushButton*>(toggle))
            button->setIcon(Picture(collapsed ? "+n.png" : "-n.png"));
        if (auto* inner = findChild<QWidget*>(s.inner))
            inner->setVisible(!collapsed);
        if (s.parent.isEmpty()) {
            // The stored height serves sections of constant size. The two with sub-sections open
            // to their running height, which may have changed while they were collapsed.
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
            // The amount covers the content alone, since the sub-section's header stays visible.
            // With m_height4 at 700, collapsing a sub-section whose expanded is 100 gives 600, and
            // opening it again restores 700.
            running += collapsed ? -s.expanded : s.expanded;
            const Section* parent = nullptr;
            for (const Section& p : m_sections)
                if (p.toggle == s.parent)
                    parent = &p;
            // While the parent is collapsed its outer widget must stay at header height. The
            // running height is updated all the same and takes effect when the parent is opened.
            if (auto* outer = parent ? findChild<QWidget*>(parent->outer) : nullptr)
                if (!IsCollapsed(s.parent))
                    outer->setFixedHeight(running);
        }
        return;
    }
}

// The result does not depend on the order: a parent opened first grows with each sub-section, and
// one opened last takes the finished running height.
void CQW4XWnd::ExpandAll()
{
    for (const Section& s : m_sections)
        SetSectionCollapsed(s.toggle, false);
}

// Sub-sections not named here keep their state, and their parents stay open or closed as they
// were; only the parents' running heights shrink.
void CQW4XWnd::CollapseSubSections()
{
    for (const char* name : {"node42", "node43", "node44", "node45", "node53", "node54"})
        SetSectionCollapsed(L1(name), true);
}

void CQW4XWnd::OnToggleSection(int, int)
{
    // The sender is the toggle being dispatched.
}

} // namespace devprop
