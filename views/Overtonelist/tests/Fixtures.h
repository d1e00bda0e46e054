#pragma once

// What the view's tests share: a small IEC frame written here from its documented layout (not by the
// simulator), the ribbon of the plug-in's own layout file, and the ribbon's service object as a test sees it.

#include "app/shell/sdk/IToolbar.h"
#include "compat/ui/Ribbon.h"
#include "tests/support/PumpUntil.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <array>
#include <map>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace overtonelist::test {

// Writes a QW750 frame item by item: sections, table blocks (payload word 2 the row count, word 3 the rows'
// offset) and record blocks (payload word 2 the record's offset).
class FrameWriter {
public:
    FrameWriter() { Word(7); }
    void Section(uint32_t element)
    {
        Word(0xABCDABCD);
        Word(element);
        Word(2);
    }
    // rows of four doubles; count is what the block claims (it may claim more than it holds).
    void Table(uint32_t id, const std::vector<std::array<double, 4>>& rows, uint32_t count)
    {
        const std::size_t head = m_bytes.size();
        Word(id);
        Word(0);
        Word(0);
        Word(0);
        Word(count);
        Word(static_cast<uint32_t>(m_bytes.size() + 4));
        for (const auto& row : rows)
            for (double v : row)
                Double(v);
        Patch(head + 4, static_cast<uint32_t>(m_bytes.size()));
    }
    void Record(uint32_t id, const std::vector<double>& values)
    {
        const std::size_t head = m_bytes.size();
        Word(id);
        Word(0);
        Word(0);
        Word(0);
        Word(static_cast<uint32_t>(m_bytes.size() + 4));
        for (double v : values)
            Double(v);
        Patch(head + 4, static_cast<uint32_t>(m_bytes.size()));
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    void Word(uint32_t v)
    {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        m_bytes.insert(m_bytes.end(), b, b + 4);
    }
    void Double(double v)
    {
        uint8_t b[8];
        std::memcpy(b, &v, 8);
        m_bytes.insert(m_bytes.end(), b, b + 8);
    }
    void Patch(std::size_t at, uint32_t v) { std::memcpy(m_bytes.data() + at, &v, 4); }
    std::vector<uint8_t> m_bytes;
};

// The plug-in's ribbon, from its layout file.
inline std::unique_ptr<compat::ui::RibbonBar> LoadRibbon()
{
    auto bar = std::make_unique<compat::ui::RibbonBar>();
    QFile file(QStringLiteral(OVERTONELIST_RIBBON));
    if (!file.open(QIODevice::ReadOnly) || !bar->LoadLayout(file.readAll().toStdString()))
        return nullptr;
    return bar;
}

// The ribbon's service object: finds the controls of the layout by their ids and records group visibility.
class Callbacks final : public IToolbarCallback {
public:
    explicit Callbacks(compat::ui::RibbonBar& bar) : m_bar(bar) {}
    QAction* FindControl(int id) override
    {
        for (int t = 0; t < m_bar.TabCount(); ++t)
            for (const compat::ui::RibbonGroup* group : m_bar.Tab(t)->Groups())
                for (const auto& control : group->Controls())
                    if (control->Id() == id)
                        return control->Action();
        return nullptr;
    }
    QWidget* FindGroup(int) override { return nullptr; }
    bool BindControl(int, Callback) override { return false; }
    void ShowGroup(int id, bool visible) override { shown[id] = visible; }
    QComboBox* Combo(int id)
    {
        compat::ui::RibbonControl* control = compat::ui::RibbonControl::FromAction(FindControl(id));
        return control ? control->ComboBox() : nullptr;
    }
    std::map<int, bool> shown;

private:
    compat::ui::RibbonBar& m_bar;
};

using support::PumpUntil;

} // namespace overtonelist::test
