#pragma once

// The frame table: a QTableView named "FrameTable" over FrameTableModel, the model over the core's
// FrameTableData. The model knows the rows, the filter mode, the marking switch and the frames the
// waveform pane shows; it draws abnormal cells red (with the marking switch on), shown frames' rows
// yellow and every other row light blue. The frame-number column stays in place when the table scrolls
// sideways. A report view without a waveform pane (the power meters') shows the model in a table of its
// own and leaves the shown frames' colour off.

#include "views/kit/report/core/FrameTableData.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

namespace tabulon {

// How the model paints its rows' background.
struct FrameTableLook {
    // Every other row light blue.
    bool oddRowShade = true;
    // The frames the waveform pane shows yellow; off, no frame is marked shown when content arrives.
    bool shownFrames = true;
};

class FrameTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit FrameTableModel(QObject* parent = nullptr, FrameTableLook look = {})
        : QAbstractTableModel(parent), m_look(look)
    {
    }

    // Takes over the content of a finished analysis (all frames shown, frame 0 shown in the waveform
    // pane when it has a cell) or clears the table (null).
    void SetContent(std::shared_ptr<const FrameTableContent> content);
    bool SetFilterMode(int mode);
    void SetMarking(bool on);
    bool Marking() const { return m_marking; }
    void SetShownFrames(std::vector<int> frames);
    const std::vector<int>& ShownFrames() const { return m_shown; }
    const FrameTableData& Data() const { return m_data; }
    // The content shown, shared with an export that reads it on its own thread.
    std::shared_ptr<const FrameTableContent> Content() const { return m_content; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // The frames of the waveform pane were picked anew.
    void shownFramesChanged();

private:
    FrameTableLook m_look;
    FrameTableData m_data;
    std::shared_ptr<const FrameTableContent> m_content;
    bool m_marking = true;
    std::vector<int> m_shown;
};

class FrameTable final : public QTableView {
    Q_OBJECT
public:
    // kind: the recording's report kind, deciding the context menu (1 waveforms, 2 power spectra).
    explicit FrameTable(QWidget* parent);
    FrameTableModel* Model() const { return m_model; }
    void SetReportKind(int kind) { m_kind = kind; }
    // The item of the waveform menu 4004 (kind 1): "显示波形(&V)" with command 32773 unless told.
    void SetWaveMenuItem(QString text, int command)
    {
        m_waveItem = std::move(text);
        m_waveCommand = command;
    }
    // The frames the last right click picked, 0-based.
    const std::vector<int>& PickedFrames() const { return m_picked; }
    // Shows the picked frames (menu commands 32773 and 32771); more than 100 are refused with a box.
    void ShowPickedFrames();
    // Rebuilds the columns after the model changed its column set.
    void ApplyColumns();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void PlaceFrozenColumn();
    // Picks the frames of a right click on row hit (the selected rows when it is one of them) and offers
    // the report kind's menu at global.
    void OfferFrameMenu(const QModelIndex& hit, QPoint global);

    FrameTableModel* m_model;
    QTableView* m_frozen = nullptr;
    int m_kind = 0;
    QString m_waveItem = QStringLiteral("显示波形(&V)");
    int m_waveCommand = 32773;
    std::vector<int> m_picked;
};

} // namespace tabulon
