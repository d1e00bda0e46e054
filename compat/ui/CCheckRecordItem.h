#pragma once

// The check cells of the report lists. CCheckItemBase keeps the state the paint manager draws (checked,
// enabled, the indent of a left-placed glyph); setting it tells nobody. CCheckRecordItem is the check of
// one of the two check columns of an item list's row: a click of the left button inside its 12 x 12 glyph
// (at the indent in column 0, centred in any other column, from 3 pixels below the cell's top to its
// bottom) toggles it and then calls its click callback with its tag; a click beside the glyph does
// nothing. The owning list applies its own rules to the other rows. CReportItemCheck is the check of a
// selection row: its glyph centred, it takes clicks only while enabled and reports {state, kind, row} to
// its listener. CWaveCheckRecordItem is the check of a waveform channel row: its glyph at the indent,
// followed by its caption; a click on the glyph toggles it and calls its callback.
//
// User-interface thread only.

#include "compat/ui/ReportControl.h"
#include "compat/ui/ReportNotify.h"

#include <functional>

namespace compat::ui {

class COMPAT_UI_EXPORT CCheckItemBase : public ReportRecordItem {
public:
    bool IsChecked() const { return m_checked; }
    void SetChecked(bool checked);
    bool IsCheckEnabled() const { return m_enabled; }
    void DisableCheck();
    int GetIndent() const { return m_indent; }

    // With the control's paint manager: its glyph and the caption beside it; otherwise the style's glyph.
    void Draw(ReportDrawArgs& args) const override;

protected:
    explicit CCheckItemBase(int indent = 4) : m_indent(indent) {}

private:
    bool m_checked = false;
    bool m_enabled = true;
    int m_indent;
};

class COMPAT_UI_EXPORT CCheckRecordItem : public CCheckItemBase {
public:
    // tag: which check of its row (0 the first, 1 the second); told with every click.
    using ClickCallback = std::function<void(CCheckRecordItem& item, int tag)>;

    CCheckRecordItem(int tag, int indent);

    int GetTag() const { return m_tag; }
    void SetClickCallback(ClickCallback callback) { m_callback = std::move(callback); }
    // The glyph's rectangle in a cell of this item's column, as the hit test takes it.
    QRect HitRect(const QRect& cell) const;

    void OnClick(const ReportClickArgs& click) override;

private:
    int m_tag;
    ClickCallback m_callback;
};

class COMPAT_UI_EXPORT CReportItemCheck : public CCheckItemBase {
public:
    CReportItemCheck() : CCheckItemBase(0) { SetEditable(false); }

    void SetTarget(int kind, int row, ICheckChangedNotify* notify);
    const ItemChangeInfo& GetInfo() const { return m_info; }
    QRect HitRect(const QRect& cell) const;
    void OnClick(const ReportClickArgs& click) override;

private:
    ICheckChangedNotify* m_notify = nullptr;
    ItemChangeInfo m_info;
};

class COMPAT_UI_EXPORT CWaveCheckRecordItem : public CCheckItemBase {
public:
    using ClickCallback = std::function<void(CWaveCheckRecordItem& item)>;

    CWaveCheckRecordItem(const QString& caption, int indent, bool checked);

    void SetClickCallback(ClickCallback callback) { m_callback = std::move(callback); }
    QRect HitRect(const QRect& cell) const;
    void OnClick(const ReportClickArgs& click) override;

private:
    ClickCallback m_callback;
};

} // namespace compat::ui
