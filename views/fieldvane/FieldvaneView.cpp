/*
 * Builds the report profile that puts a site list in front of a TabulonView and hooks this view's
 * buttons, ribbon groups and storage cycle into it. The callbacks for the front page and for the
 * step after opening share one FieldvaneParts, which holds the list and the cycle. Paths picked in
 * the list go through OpenDataFiles to a loader, and the resulting reader is handed to the view.
 * Command 101 leads back from the report frame to the list.
 */
#include "views/fieldvane/FieldvaneView.h"

#include "app/shell/sdk/CommandUpdate.h"
#include "app/shell/sdk/IToolbar.h"
#include "compat/winmsg/WinMsg.h"
#include "views/kit/report/TabulonView.h"
#include "views/fieldvane/QwdFileLoader.h"
#include "views/fieldvane/SiteList.h"
#include "views/fieldvane/StorageCycle.h"

#include <QWidget>

namespace fieldvane {

namespace winmsg = compat::winmsg;

namespace {

// The short message each of this view's own buttons shows.
const wchar_t* ButtonMessage(int id)
{
    switch (id) {
    case 801:
        return L"用户管理";
    case 901:
        return L"站点管理";
    case 902:
        return L"数据同步";
    case 1001:
        return L"新建检查";
    case 1002:
        return L"报表";
    default:
        return nullptr;
    }
}

} // namespace

FieldvaneParts::FieldvaneParts() : m_cycle(std::make_unique<StorageCycle>()) {}

FieldvaneParts::~FieldvaneParts()
{
    // The host may keep the view's window a moment longer than the view: its list then opens nothing.
    if (m_siteList)
        m_siteList->FileList()->SetOwner(nullptr);
}

CTestParentWnd* FieldvaneParts::SiteList() const
{
    return m_siteList.data();
}

void FieldvaneParts::OpenDataFiles(tabulon::TabulonView& view, std::vector<std::string> paths)
{
    // While a cycle waits for its stop, the instrument is recording for the data set just opened.
    if (m_cycle->Running())
        return;
    // The old reader goes before the load, so after a failed load the view has neither the old
    // data nor new.
    view.DropReader();
    qwd_file_loader loader;
    tabulon::QwReaderRef reader = loader.Load(paths, view.Info(), view.Window());
    if (!reader) {
        winmsg::MessageBox(nullptr,
                           paths.empty()
                               ? L"数据打开失败，请确认文件来自便携式逆变器检查终端"
                               : L"数据打开失败，只有数据类型相同的文件才能一起打开，请确认文件的数据类型",
                           L"", winmsg::MB_OK);
        return;
    }
    view.TakeReader(std::move(reader));
}

tabulon::ReportProfile MakeFieldvaneProfile(std::shared_ptr<FieldvaneParts> parts)
{
    // A caller may pass its own parts to keep access to the list and cycle; null gets a fresh set.
    if (!parts)
        parts = std::make_shared<FieldvaneParts>();
    tabulon::ReportProfile profile;
    profile.importTool.clear();
    profile.makeFront = [parts](tabulon::TabulonView& view, QWidget* parent) -> QWidget* {
        parts->m_view = &view;
        parts->m_siteList = new CTestParentWnd(parent);
        // The list holds a raw pointer: a shared one would keep the parts alive through their own
        // list, and the destructor that clears this callback could not run.
        parts->m_siteList->FileList()->SetOwner([p = parts.get(), &view](std::vector<std::string> paths) {
            p->OpenDataFiles(view, std::move(paths));
        });
        return parts->m_siteList;
    };
    profile.afterOpen = [parts](tabulon::TabulonView& view, std::function<void()> done) {
        parts->Cycle().Run(view.Source(), std::move(done));
    };
    profile.command = [](tabulon::TabulonView& view, int id, IToolbarCallback*) {
        if (id == 101) {
            view.Frame()->hide();
            view.Front()->show();
            return true;
        }
        if (const wchar_t* text = ButtonMessage(id)) {
            winmsg::MessageBox(nullptr, text, L"", winmsg::MB_OK);
            return true;
        }
        return false;
    };
    profile.showGroups = [](tabulon::TabulonView& view, IToolbarCallback* bars) {
        // isHidden() reads the widget's own state, so a front page in a window not yet shown still
        // counts as showing.
        const bool sites = view.Front() && !view.Front()->isHidden();
        if (sites) {
            for (int group = 1; group <= 7; ++group)
                bars->ShowGroup(group, false);
        } else {
            for (int group = 1; group <= 3; ++group)
                bars->ShowGroup(group, true);
            // Mode 0 shows groups 4 and 5 and hides 6 and 7, mode 1 the reverse; in another mode
            // these four stay as they were.
            if (view.DisplayMode() == 0 || view.DisplayMode() == 1) {
                const bool table = view.DisplayMode() == 0;
                bars->ShowGroup(4, table);
                bars->ShowGroup(5, table);
                bars->ShowGroup(6, !table);
                bars->ShowGroup(7, !table);
            }
        }
        for (int group = 8; group <= 10; ++group)
            bars->ShowGroup(group, sites);
    };
    profile.update = [](tabulon::TabulonView&, shell::CommandUpdate* update) {
        // Sharing ButtonMessage with the command handler keeps both to the same ids; 101 has no
        // text, so it returns false here.
        if (!ButtonMessage(update->id))
            return false;
        update->Enable(true);
        return true;
    };
    profile.trendUnits = tabulon::TrendUnits::FirstPrefix;
    profile.csvRanges = tabulon::CsvRanges::AsRecorded;
    profile.waveMenuItem = QStringLiteral("查看内容(&V)");
    profile.waveMenuCommand = 32771;
    return profile;
}

} // namespace fieldvane
