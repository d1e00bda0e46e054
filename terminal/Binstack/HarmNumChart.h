#pragma once

// The list beside a histogram graph: its title (the item's label) and the ten largest orders with their
// values, the largest first. It scrolls by rows with the terminal's up and down keys. User-interface
// thread.

#include "terminal/Binstack/HistogramData.h"

#include <QWidget>

#include <string>
#include <vector>

class CHarmNumChart final : public QWidget {
public:
    explicit CHarmNumChart(QWidget* parent = nullptr);

    void SetTitle(const std::string& title) { m_title = title; }
    void SetValues(const std::vector<histogram::ListEntry>& entries, const std::string& unit);
    const std::vector<histogram::ListEntry>& Values() const { return m_entries; }
    const std::string& Title() const { return m_title; }
    void SetBorder(bool on) { m_border = on; }
    void ResetScroll() { m_scroll = 0; }
    int Scroll() const { return m_scroll; }
    // Keys 7, 10, 272, 275 scroll up, 8, 9, 273, 274 down; 1 when the key scrolled.
    int OnKey(int key);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_title;
    std::string m_unit;
    std::vector<histogram::ListEntry> m_entries;
    bool m_border = true;
    int m_scroll = 0;
};
