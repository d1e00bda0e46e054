#include "terminal/Specula/FftDisplay.h"

#include "app/shell/services/DisplayConfiger.h"
#include "base/records/QwDataHdr.h"
#include "base/records/QwInfo.h"
#include "terminal/HostWindow.h"

#include <QMetaObject>
#include <QPainter>

#include <chrono>
#include <cstdio>

namespace {

// The module's text names, looked up through the host by name.
constexpr const char* kTextNames[] = {"Fft",
                                      "Item",
                                      "Format",
                                      "FftCursor",
                                      "Specula",
                                      "FftPosition",
                                      "FftObject",
                                      "FftLable",
                                      "FftZoom",
                                      "FftNumChart",
                                      "FftFormat",
                                      "FftPoint",
                                      "FftWindow",
                                      "SpeculaRange",
                                      "FftVerticalScale",
                                      "Trigger",
                                      "TriggerMode",
                                      "TriggerSource",
                                      "TriggerSlope",
                                      "TriggerLevel",
                                      "DisplaySetting",
                                      "Interpolate",
                                      "Graticule",
                                      "ScaleValue",
                                      "DispSpecType",
                                      "WaveC1Trace",
                                      "WaveC2Trace",
                                      "WaveC1",
                                      "WaveC2",
                                      "Single",
                                      "Dual",
                                      "Quad",
                                      "Auto",
                                      "Normal",
                                      "Up",
                                      "Down",
                                      "Up_Down",
                                      "Level",
                                      "Line",
                                      "Point",
                                      "Grid",
                                      "None",
                                      "Scale",
                                      "Show",
                                      "Hide",
                                      "Off",
                                      "On",
                                      "SpecLine",
                                      "SpecBar",
                                      "SpeculaStart",
                                      "SpeculaEnd",
                                      "SpeculaLiner",
                                      "SpeculaLog",
                                      "FftWndNone",
                                      "FftWndRect",
                                      "FftWndHanning",
                                      "FftWndHamming",
                                      "FftWndBlackman",
                                      "FftWndFlatTop",
                                      "MenuPrev",
                                      "MenuNext"};
static_assert(std::size(kTextNames) == 61);

// A menu entry: its text, node kind, dialog kind and parameter (the trace or cursor, -1 none).
struct MenuEntry {
    std::int32_t text;
    std::int32_t kind;
    int dialog;
    int parameter;
};
constexpr MenuEntry kFormatMenu[] = {{10, menu::kCommand, fftdlg::kLayout, -1},
                                     {11, menu::kCommand, fftdlg::kPoints, -1},
                                     {20, menu::kSubMenu, -1, -1},
                                     {12, menu::kCommand, fftdlg::kWindow, -1},
                                     {13, menu::kCommand, fftdlg::kRange, -1},
                                     {14, menu::kCommand, fftdlg::kVerticalScale, -1}};
constexpr MenuEntry kDisplaySettings[] = {{22, menu::kCommand, fftdlg::kGraticule, -1},
                                          {23, menu::kCommand, fftdlg::kScaleValue, -1},
                                          {24, menu::kCommand, fftdlg::kSpectrumType, -1},
                                          {21, menu::kCommand, fftdlg::kInterpolation, -1}};
constexpr MenuEntry kCursorMenu[] = {{3, menu::kCommand, fftdlg::kCursorShow, -1},
                                     {25, menu::kCommand, fftdlg::kCursorTrace, 0},
                                     {26, menu::kCommand, fftdlg::kCursorTrace, 1},
                                     {27, menu::kCommand, fftdlg::kCursorPosition, 0},
                                     {28, menu::kCommand, fftdlg::kCursorPosition, 1}};

std::uint32_t SteadyTicks()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

CFftDisplayDlg::CFftDisplayDlg(const DisplayHostTable* host, const QwInfo* record)
    : m_table(*host), m_clock(&SteadyTicks)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_record.Assign(record);
    // The trigger's hold-off runs on the display's clock.
    m_settings = std::make_unique<CFftConfiger>(&m_record, host, [this] { return m_clock(); });
    m_settings->InitTraces(kTraces);
    m_settings->SetStore(m_table.currentSettings);
    m_settings->Load();
    m_points = m_settings->GetPoints();
    m_buffer.CreateHeap();
    if (const QwInfo* r = m_record.record()) {
        m_buffer.SetElementCount(r->get(qwinfo::channel));
        m_buffer.SetGroupCount(r->get(qwinfo::max_element_group));
    }
    m_texts = std::make_unique<CStrResManager>(&m_table, kTextNames,
                                               static_cast<std::uint32_t>(std::size(kTextNames)));
    CCfgDlgBase::Context context;
    context.first = m_settings.get();
    context.second = m_settings.get();
    context.texts = m_texts.get();
    context.host = FirstNineEntries(&m_table);
    // A change reaches the display after the dialog's handler returned, so that the dialog may go meanwhile.
    QPointer<CFftDisplayDlg> self(this);
    context.notify = [self](int code, int trace) {
        if (self)
            QMetaObject::invokeMethod(
                self.data(),
                [self, code, trace] {
                    if (self)
                        self->OnSettingChanged(code, trace);
                },
                Qt::QueuedConnection);
    };
    m_factory.SetContext(context);
    buildMenus();
}

void CFftDisplayDlg::buildMenus()
{
    for (auto& m : m_menus) {
        m = std::make_unique<CMenuRoot>();
        m->SetHostTable(&m_table);
        m->SetStrResManager(m_texts.get());
    }
    const auto bind = [this](IMenuNode* node, int dialog, int parameter) {
        node->SetAction([this, dialog, parameter](std::uint32_t key) {
            return OpenConfigDialog(dialog, static_cast<int>(key), parameter);
        });
        node->SetValueText([this, dialog, parameter](std::uint32_t, std::string& text) {
            m_factory.GetKeyLabelSuffix(dialog, text, parameter);
            return 1;
        });
    };
    const auto add = [this, &bind](const MenuEntry& e, IMenuNode* parent) {
        auto* node = new CMenuNode;
        node->SetKind(e.kind);
        node->SetTextId(e.text);
        bind(node, e.dialog, e.parameter);
        node->SetVisibleTest([this, text = e.text] { return m_factory.IsNodeVisible(text) ? 1 : 0; });
        parent->AddChild(node);
    };
    // The item menu: one key per trace.
    m_menus[0]->Root()->SetTextId(1);
    for (int t = 0; t < static_cast<int>(kTraces); ++t) {
        auto* node = new CMenuNode;
        node->SetKind(menu::kCommand);
        node->SetName("FFT" + std::to_string(t + 1) + " ");
        node->SetTextId(-1);
        bind(node, fftdlg::kTraceItems, t);
        m_menus[0]->Root()->AddChild(node);
    }
    m_menus[1]->Root()->SetTextId(2);
    for (const MenuEntry& e : kFormatMenu) {
        if (e.kind != menu::kSubMenu) {
            add(e, m_menus[1]->Root());
            continue;
        }
        auto* sub = new CMenuNode;
        sub->SetKind(menu::kSubMenu);
        sub->SetTextId(e.text);
        for (const MenuEntry& child : kDisplaySettings)
            add(child, sub);
        m_menus[1]->Root()->AddChild(sub);
    }
    m_menus[2]->Root()->SetTextId(3);
    for (const MenuEntry& e : kCursorMenu)
        add(e, m_menus[2]->Root());
    for (auto& m : m_menus)
        m->Root()->SetMenuManager(m.get());
}

int CFftDisplayDlg::OpenConfigDialog(int kind, int softKey, int trace)
{
    CloseConfigDialog();
    if (!m_windowMade)
        return 0;
    CCfgDlgBase* dialog = m_factory.CreateDlg(kind, this, softKey, trace);
    if (!dialog)
        return 0;
    dialog->Build();
    RECT key{};
    if (m_table.GetSoftKeyRect)
        m_table.GetSoftKeyRect(softKey, &key);
    const QPoint topLeft = mapFromGlobal(QPoint(key.left, key.top));
    dialog->ShowCallout(QRect(topLeft, QSize(key.right - key.left, key.bottom - key.top)));
    dialog->show();
    dialog->raise();
    m_dialog = dialog;
    return 1;
}

void CFftDisplayDlg::CloseConfigDialog()
{
    delete m_dialog.data();
}

int CFftDisplayDlg::DispatchKey(int key)
{
    if (m_dialog) {
        const int answer = m_dialog->OnKey(key);
        if (m_dialog->IsDone())
            CloseConfigDialog();
        if (answer != terminal::kKeyNotHandled)
            return answer;
    }
    if (m_currentMenu) {
        const int answer = m_currentMenu->OnKey(static_cast<std::uint32_t>(key));
        if (m_currentMenu->IsHidden())
            m_currentMenu = nullptr;
        if (answer == terminal::kKeyHandled)
            return answer;
    }
    switch (key) {
    case 23:
    case 24:
    case 61:
        m_currentMenu = m_menus[key == 23 ? 0 : key == 24 ? 1 : 2].get();
        m_currentMenu->ShowRoot();
        return terminal::kKeyHandled;
    case terminal::kKeyActivate:
        if (m_table.SetSoftKey)
            m_table.SetSoftKey(-1, nullptr, 0);
        m_currentMenu = m_menus[0].get();
        m_currentMenu->ShowRoot();
        return terminal::kKeyHandledClearedSoftKeys;
    case terminal::kKeyLeave:
        m_currentMenu = nullptr;
        return terminal::kKeyNotHandled;
    default:
        return terminal::kKeyNotHandled;
    }
}

void CFftDisplayDlg::OnSettingChanged(int, int)
{
    ApplySettings();
    if (m_currentMenu)
        m_currentMenu->RefreshSelected();
    if (m_dialog)
        m_dialog->raise();
}

CFftDisplayDlg::~CFftDisplayDlg()
{
    m_visible = false;
    m_buffer.DestroyHeap();
}

int CFftDisplayDlg::ShowDisplay(const QwInfo* record)
{
    if (!record)
        return 0;
    m_record.Assign(record);
    m_buffer.SetElementCount(record->get(qwinfo::channel));
    m_buffer.SetGroupCount(record->get(qwinfo::max_element_group));
    if (!m_windowMade) {
        QWidget* parent = terminal::FindHostWindow(record->get(qwinfo::main_wnd_handle));
        if (!parent)
            return 0;
        setParent(parent);
        m_windowMade = true;
    }
    setGeometry(static_cast<int>(record->get(qwinfo::client_x)),
                static_cast<int>(record->get(qwinfo::client_y)),
                static_cast<int>(record->get(qwinfo::client_width)),
                static_cast<int>(record->get(qwinfo::client_height)));
    layoutGraphs();
    show();
    m_visible = true;
    return 1;
}

int CFftDisplayDlg::HideDisplay()
{
    CloseConfigDialog();
    m_visible = false;
    m_settings->Save();
    hide();
    return 1;
}

int CFftDisplayDlg::TakeFrame(const QW_DATA_HDR* header, const QW_DATA* samples, const QW_DATA_EX* extended)
{
    if (!m_visible || !header || !samples || !extended)
        return 1;
    // Only the kind the points option asks for: the other one's lines stand at other frequencies.
    const std::uint32_t kind = header->get(qwdatahdr::current_meas_mode);
    const std::uint32_t wanted = m_points == 1 ? terminal::kFrameFft100000 : terminal::kFrameFft10000;
    if (kind != wanted)
        return 1;
    const std::uint32_t now = m_clock();
    if (m_frameTaken && now - m_lastFrame < kFrameInterval)
        return 1;
    if (!m_buffer.Push(header, samples, extended))
        return 1;
    m_lastFrame = now;
    m_frameTaken = true;
    postRedraw();
    return 0;
}

void CFftDisplayDlg::postRedraw()
{
    QPointer<CFftDisplayDlg> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->Redraw();
        },
        Qt::QueuedConnection);
}

int CFftDisplayDlg::Redraw()
{
    std::unique_ptr<FftFrame> frame;
    if (!m_buffer.Take(&frame))
        return 0;
    if (!m_windowMade || isHidden())
        return 1;
    std::int32_t position = 0;
    const TriggerBlock trigger = frame->Trigger();
    // A frame the trigger does not take leaves every trace as it was.
    if (m_settings->GetTrigger() && m_settings->GetTrigger()->Check(&trigger, &position) == 0)
        return 0;
    std::uint32_t start = 0, end = 0;
    m_settings->GetDisplayRange(&start, &end);
    for (int g = 0; g < 4; ++g) {
        glgraph::CWaveGraphGL* graph = m_graphs[static_cast<std::size_t>(g)];
        const int t = m_graphTrace[static_cast<std::size_t>(g)];
        if (!graph || t < 0)
            continue;
        FftSource source;
        m_settings->GetTraceSource(static_cast<std::uint32_t>(t), &source);
        // One pass over the frame's lines into the graph; the graph reduces them to its columns once, and
        // only a graph whose chart is shown has its ten largest searched here.
        const std::span<const float> lines = LinesOf(*frame, source, start, end);
        graph->Trace()->SetFloatSamples(lines.size(), lines.data(), start);
        m_peaksFound[static_cast<std::size_t>(g)] = false;
        if (CHarmNumChart* chart = m_charts[static_cast<std::size_t>(g)]) {
            const TenLines& peaks = Peaks(g);
            // Line k stands at k x 100000 / N Hz.
            const double hz = 100000.0 / m_settings->GetPointCount();
            std::vector<histogram::ListEntry> entries;
            for (std::size_t k = 0; k < 10; ++k)
                entries.push_back(
                    {static_cast<std::int32_t>((start + peaks.lines[k]) * hz + 0.5), peaks.values[k]});
            std::string unit;
            m_settings->GetTraceUnit(static_cast<std::uint32_t>(t), &unit);
            chart->SetValues(entries, unit);
            chart->update();
        }
        graph->Refresh();
    }
    m_buffer.Free(std::move(frame));
    if (m_redrawObserver)
        m_redrawObserver();
    return 0;
}

const TenLines& CFftDisplayDlg::Peaks(int i) const
{
    const auto g = static_cast<std::size_t>(i);
    if (!m_peaksFound[g] && m_graphs[g]) {
        const std::vector<double>& lines = m_graphs[g]->Trace()->Samples();
        m_peaks[g] = TenLargest(lines.data(), lines.size());
        m_peaksFound[g] = true;
    }
    return m_peaks[g];
}

void CFftDisplayDlg::ApplySettings()
{
    m_points = m_settings->GetPoints();
    m_settings->Save();
    layoutGraphs();
}

void CFftDisplayDlg::configureGraph(int g)
{
    glgraph::CWaveGraphGL* graph = m_graphs[static_cast<std::size_t>(g)];
    const int t = m_settings->FirstShownInGraph(g);
    m_graphTrace[static_cast<std::size_t>(g)] = t;
    m_peaksFound[static_cast<std::size_t>(g)] = false;
    std::uint32_t start = 0, end = 0;
    m_settings->GetDisplayRange(&start, &end);
    graph->SetVisibleRange(end, start);
    glgraph::CWaveSingleGraphGL* trace = graph->Trace();
    if (t < 0) {
        trace->SetName("");
        trace->SetSamples(0, nullptr, 0);
        graph->SetCursors(false, 0, 0, true);
        return;
    }
    const auto i = static_cast<std::uint32_t>(t);
    std::string label, unit;
    FftSource source;
    std::uint32_t colour = 0;
    double top = 0, bottom = 0, zoom = 1;
    m_settings->GetTraceLabel(i, &label);
    m_settings->GetTraceSource(i, &source);
    m_settings->GetTraceColour(i, &colour);
    m_settings->GetTraceUnit(i, &unit);
    m_settings->GetTraceTop(i, &top);
    m_settings->GetTraceBottom(i, &bottom);
    m_settings->GetTraceZoom(i, &zoom);
    trace->SetName((label + " " + FftSourceName(source)).c_str());
    trace->SetUnit(unit.c_str());
    trace->SetColour(colour);
    trace->SetPrefixMode(1);
    trace->SetDrawMode(m_settings->GetSpectrumType() == 1 ? glgraph::CWaveSingleGraphGL::kBars
                                                          : glgraph::CWaveSingleGraphGL::kLine);
    trace->SetLogarithmic(m_settings->GetVerticalScale() != 0);
    // A zoom of z shows the lower 1/z of the full scale.
    trace->SetYRange(zoom > 0 ? top / zoom : top, bottom);

    // The cursors stand in the graphs of the traces they follow, at spectral lines, read out by frequency
    // (line k at k x 100000 / N Hz) and the line's measured value.
    std::int32_t followed[2] = {-1, -1};
    std::uint32_t at[2] = {0, 0};
    for (std::uint32_t c = 0; c < 2; ++c) {
        m_settings->GetCursorTrace(c, &followed[c]);
        m_settings->GetCursorPos(c, &at[c]);
    }
    const double hz = 100000.0 / m_settings->GetPointCount();
    graph->SetCursorPlaceText([hz](int line) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f Hz", line * hz);
        return std::string(text);
    });
    graph->SetCursors(m_settings->GetCursorShow() != 0 && (followed[0] == t || followed[1] == t),
                      static_cast<int>(at[0]), static_cast<int>(at[1]), true);
    // A cursor following a trace of another graph stands there alone: here it would read this trace.
    for (int c = 0; c < 2; ++c)
        graph->SetCursorShown(c, followed[c] == t);
}

void CFftDisplayDlg::layoutGraphs()
{
    if (!m_windowMade)
        return;
    const int graphs = GraphsOfFormat(m_settings->GetFormat());
    const int rows = graphs == 1 ? 1 : 2;
    const int columns = graphs == 4 ? 2 : 1;
    const int w = width() / columns, h = height() / rows;
    for (int g = 0; g < 4; ++g) {
        auto& slot = m_graphs[static_cast<std::size_t>(g)];
        if (g >= graphs) {
            delete m_charts[static_cast<std::size_t>(g)].data();
            delete slot.data();
            m_graphTrace[static_cast<std::size_t>(g)] = -1;
            continue;
        }
        if (!slot) {
            slot = new glgraph::CWaveGraphGL(this);
            slot->setObjectName(QStringLiteral("FftGraph%1").arg(g + 1));
            slot->SetTopRangeLabels(true);
        }
        configureGraph(g);
        // A trace alone in its graph (or in the one graph) with its chart on lists its ten largest lines
        // over the graph's right edge.
        auto& chart = m_charts[static_cast<std::size_t>(g)];
        const int t = m_graphTrace[static_cast<std::size_t>(g)];
        if (t >= 0 && m_settings->GetGraphChart(g)) {
            if (!chart) {
                chart = new CHarmNumChart(this);
                chart->setObjectName(QStringLiteral("FftChart%1").arg(g + 1));
            }
            std::string label;
            FftSource source;
            m_settings->GetTraceLabel(static_cast<std::uint32_t>(t), &label);
            m_settings->GetTraceSource(static_cast<std::uint32_t>(t), &source);
            chart->SetTitle(label + " " + FftSourceName(source) + " (Hz)");
            chart->setGeometry((g % columns) * w + w - kChartWidth - 8, (g / columns) * h + 40, kChartWidth,
                               std::min(h - 48, 300));
            chart->show();
            chart->raise();
        } else {
            delete chart.data();
        }
        slot->SetCursorInset(chart ? kChartWidth + 8 : 0);
        slot->setGeometry((g % columns) * w, (g / columns) * h, w, h);
        slot->show();
        slot->update();
    }
}

void CFftDisplayDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutGraphs();
}

void CFftDisplayDlg::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

CFftSubDisplayImpl::CFftSubDisplayImpl(const DisplayHostTable* host, const QwInfo* record)
    : m_dialog(new CFftDisplayDlg(host, record)), m_guard(m_dialog)
{
}

CFftSubDisplayImpl::~CFftSubDisplayImpl()
{
    delete m_guard.data();
}

int CFftSubDisplayImpl::Show(const QwInfo* record)
{
    if (!m_guard)
        return 1;
    m_guard->ShowDisplay(record);
    return 0;
}

int CFftSubDisplayImpl::OnData(const QW_DATA_HDR* header, const QW_DATA* samples, const QW_DATA_EX* extended)
{
    return m_dialog ? m_dialog->TakeFrame(header, samples, extended) : 1;
}

int CFftSubDisplayImpl::Hide()
{
    if (m_guard)
        m_guard->HideDisplay();
    return 1;
}

int CFftSubDisplayImpl::OnKey(int key)
{
    return m_guard ? m_guard->DispatchKey(key) : terminal::kKeyNotHandled;
}

void CFftSubDisplayImpl::OnChange(int code, const void* data)
{
    if (m_guard && code == terminal::kChangeRectangle && data) {
        const auto* r = static_cast<const terminal::DisplayRect*>(data);
        m_guard->setGeometry(r->x, r->y, r->width, r->height);
    }
}

int CFftSubDisplayImpl::OnEvent(int, int code, void* data, std::uint32_t* size)
{
    // The hosting view's settings channel: 1 the format, 2 the points option, each one int; kSettingWrite
    // + n writes it, and the display takes it at once.
    if (!m_guard || !data || !size || *size != sizeof(std::int32_t))
        return 0;
    auto* value = static_cast<std::int32_t*>(data);
    CFftConfiger& s = m_guard->Settings();
    switch (code) {
    case kFormat:
        *value = s.GetFormat();
        return 1;
    case kPoints:
        *value = s.GetPoints();
        return 1;
    case terminal::kSettingWrite + kFormat:
        s.SetFormat(*value);
        m_guard->ApplySettings();
        return 1;
    case terminal::kSettingWrite + kPoints:
        s.SetPoints(*value);
        m_guard->ApplySettings();
        return 1;
    default:
        return 0;
    }
}

int CFftSubDisplayImpl::SetRecord(const QwInfo* record)
{
    if (m_guard && record)
        m_guard->ShowDisplay(record);
    return 1;
}
