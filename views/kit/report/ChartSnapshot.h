#pragma once

// The pictures of the trend report: the export dialog's hidden chart painted into a 600 x 400 JPEG after
// each row's trend is drawn. Every export gets a private temporary folder (made by Begin, removed with
// every picture by End), so that neither parallel exports nor a second program share picture files.
// User-interface thread only; the report writer reads the paths after the last capture.

#include <string>
#include <vector>

namespace chart {
class IChartform;
}

namespace tabulon {

class ChartSnapshot {
public:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 400;

    ChartSnapshot() = default;
    ~ChartSnapshot() { End(); }
    ChartSnapshot(const ChartSnapshot&) = delete;
    ChartSnapshot& operator=(const ChartSnapshot&) = delete;

    // Binds the chart and makes the export's folder; false without a chart window or a folder.
    bool Begin(chart::IChartform* form);
    // Paints the chart into the next picture; its path, or empty when nothing was written (it is then not
    // listed).
    std::wstring Capture();
    // Deletes the pictures and the folder.
    void End();

    const std::vector<std::wstring>& Files() const { return m_files; }
    const std::string& Folder() const { return m_folder; }

private:
    chart::IChartform* m_form = nullptr;
    std::string m_folder;
    int m_next = 0;
    std::vector<std::wstring> m_files;
};

} // namespace tabulon
