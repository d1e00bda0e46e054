/*
 * Builds what a plug-in shows of itself to the host from its spec: icon, ribbon layout and ribbon
 * picture, loaded in the constructor or put off until FillToolbarInfo. The two kinds of fill
 * method hand out pointers into the object's own members, so it must stay at its address and
 * outlive the host's use of them. The free functions serve the ribbon itself: colour galleries,
 * combo boxes, start and stop commands.
 */
#include "views/host/PluginApp.h"

#include "app/shell/sdk/CommandUpdate.h"
#include "base/FileHelpers.h"
#include "base/HtmlResourceText.h"
#include "base/ProgramFolder.h"
#include "compat/resource/Resource.h"
#include "compat/ui/Ribbon.h"

#include <QImage>
#include <QPainter>

namespace views {

PluginSpec ReportPluginSpec(PluginSpec spec)
{
    spec.iconFile = "skin/misc/TabulonTip.png";
    spec.picture = "skin/toolbar/numeric.png";
    spec.pictureTime = PictureTime::FirstCall;
    spec.pictureAsFile = true;
    return spec;
}

PluginApp::PluginApp(const PluginSpec& spec, void* module) : m_spec(spec), m_module(module)
{
    compat::ResourceData icon;
    // A named file wins over the resource id, even when the file is missing; the id is then not
    // tried.
    if (m_spec.iconFile) {
        m_icon =
            QIcon(QString::fromStdString(Utility::JoinPath(Utility::GetProgramFolder(), m_spec.iconFile)));
    } else if (FindResource(compat::kResourceIcon, m_spec.iconId, icon)) {
        QPixmap picture;
        if (picture.loadFromData(icon.data, static_cast<uint>(icon.size)))
            m_icon = QIcon(picture);
    }
    if (!m_spec.layoutAtFirstCall)
        LoadLayout();
    if (m_spec.pictureTime == PictureTime::AtLoad)
        MakePicture();
}

bool PluginApp::FindResource(uint32_t type, unsigned id, compat::ResourceData& out) const
{
    return m_spec.resources ? compat::FindTableResource(m_spec.resources, type, id, out)
                            : compat::FindModuleResource(m_module, type, id, out);
}

void PluginApp::LoadLayout()
{
    // Set even when the resource is not found, so a missing layout is looked up once and stays
    // empty text.
    m_layoutRead = true;
    compat::ResourceData layout;
    if (FindResource(compat::kResourceHtml, m_spec.layoutId, layout))
        HtmlResourceText(layout.data, layout.size, m_layout);
}

void PluginApp::MakePicture()
{
    QPixmap made;
    if (m_spec.picture) {
        const std::string path = Utility::JoinPath(Utility::GetProgramFolder(), m_spec.picture);
        made = m_spec.pictureAsFile ? QPixmap(QString::fromStdString(path)) : LoadRibbonPicture(path);
    }
    // Assigned in place, so a pointer handed out earlier shows the new picture.
    if (m_picture)
        *m_picture = made;
    else
        m_picture.emplace(made);
}

int PluginApp::FillDesc(ViewPluginDesc* desc) const
{
    if (!desc)
        return 0;
    desc->name = m_spec.name;
    desc->icon = &m_icon;
    desc->create = m_spec.create;
    desc->toolbar = m_spec.toolbar;
    desc->kind = m_spec.kind;
    return 1;
}

int PluginApp::FillDesc(ViewPluginDesc* desc, const wchar_t* view, std::initializer_list<NamedView> views,
                        IView* (*otherwise)()) const
{
    if (!FillDesc(desc))
        return 0;
    const std::wstring name = view ? view : L"";
    // The fallback is written first and a match replaces it; with duplicate names the first entry
    // wins.
    desc->create = otherwise;
    for (const NamedView& entry : views)
        if (name == entry.name) {
            desc->create = entry.create;
            break;
        }
    return 1;
}

int PluginApp::FillToolbarInfo(ToolbarInfo* info)
{
    if (!info)
        return 0;
    if (!m_layoutRead)
        LoadLayout();
    // A failed load still fills the optional with a null pixmap, so only EveryCall tries a missing
    // file again.
    if (!m_picture || m_spec.pictureTime == PictureTime::EveryCall)
        MakePicture();
    info->image = m_picture->isNull() && !m_spec.pictureAsFile ? nullptr : &*m_picture;
    // Points into m_layout, which is settled by now: LoadLayout runs once per object, so the text
    // does not move later.
    info->ribbon = m_layout.c_str();
    if (m_spec.ribbonInit)
        info->init = m_spec.ribbonInit;
    return 1;
}

int FillColorGalleries(IToolbarInitParam* param, std::initializer_list<int> layoutIds)
{
    if (!param)
        return 0;
    auto* bars = dynamic_cast<compat::ui::RibbonBar*>(param->GetCommandBars());
    const int tabId = param->GetTabId();
    if (!bars || tabId < 0)
        return 0;
    int filled = 0;
    for (int i = 0; i < bars->TabCount(); ++i) {
        if (bars->Tab(i)->Id() != tabId)
            continue;
        for (int layoutId : layoutIds) {
            // MapId turns a layout id into the command id the controls carry; a negative answer
            // skips that id. With two ids, the first on two galleries and the second unmapped, the
            // result is 2.
            const int command = param->MapId(layoutId);
            if (command < 0)
                continue;
            for (compat::ui::RibbonGroup* group : bars->Tab(i)->Groups())
                for (const auto& control : group->Controls())
                    if (control->Id() == command && control->Kind() == compat::ui::ControlKind::Gallery) {
                        control->FillColorGallery();
                        ++filled;
                    }
        }
    }
    return filled;
}

QPixmap LoadRibbonPicture(const std::string& path)
{
    QImage source;
    if (!source.load(QString::fromStdString(path)))
        return {};
    // Blending onto opaque black leaves full alpha everywhere: white at half opacity becomes mid
    // grey.
    QImage opaque(source.size(), QImage::Format_ARGB32);
    opaque.fill(QColor(0, 0, 0, 255));
    QPainter painter(&opaque);
    painter.drawImage(0, 0, source);
    // The painter must let go of the image before it is converted.
    painter.end();
    return QPixmap::fromImage(opaque);
}

QComboBox* RibbonComboBox(QAction* control)
{
    compat::ui::RibbonControl* ribbon = compat::ui::RibbonControl::FromAction(control);
    return ribbon ? ribbon->ComboBox() : nullptr;
}

bool UpdateStartStop(shell::CommandUpdate& update, bool running)
{
    if (update.id != 7001 && update.id != 7002)
        return false;
    // One comparison serves both commands: while running, 7002 gives true == true and is enabled,
    // 7001 gives false == true and is disabled; when stopped, the two swap.
    update.Enable((update.id == 7002) == running);
    return true;
}

} // namespace views
