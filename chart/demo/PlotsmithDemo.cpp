// PlotsmithDemo: a chart with a waveform row (voltage and current), a power row and a bar row of
// current harmonics, all fed with a synthetic 50 Hz signal that drifts in amplitude and phase, so the
// library can be tried by hand: drag to pan, wheel to zoom (over the plot the time axis, over a value
// axis that row), drag the two cursors, click a trace to select it, double-click to drop labels.
//   --ready-after N   prints "ready" once N updates were painted (for the screenshot script)
#include "chart/IChartform.h"
#include "chart/ILabelManager.h"
#include "chart/IStaticTextManager.h"
#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>

namespace {

using namespace chart;

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 10000; // samples per second
constexpr double kSpan = 0.06;  // three periods at 50 Hz

struct ChartDeleter {
    void operator()(IChartform* c) const { DeleteChartform(c); }
};

// The view side of the chart: shows what the chart reports in the status bar.
class StatusSink final : public IChartEventSink {
public:
    explicit StatusSink(QStatusBar* bar) : m_bar(bar) {}
    void OnLeftDown(const POINT* p) override { show("left press", p); }
    void OnLeftUp(const POINT* p) override { show("left release", p); }
    void OnRightDown(const POINT* p) override { show("right press", p); }
    void OnRightUp(const POINT* p) override { show("right release", p); }
    void OnDrag(const POINT* p) override { show("drag", p); }
    void OnZoomBegin(int kind, double, double) override
    {
        m_bar->showMessage(kind == 1 ? QStringLiteral("zoom of the time axis")
                                     : QStringLiteral("zoom of a row"));
    }
    void OnZoomEnd(int) override {}

private:
    void show(const char* what, const POINT* p)
    {
        m_bar->showMessage(QStringLiteral("%1 at %2, %3").arg(QString::fromUtf8(what)).arg(p->x).arg(p->y));
    }
    QStatusBar* m_bar;
};

class DemoWindow : public QMainWindow {
public:
    explicit DemoWindow(int readyAfter) : m_readyAfter(readyAfter)
    {
        setWindowTitle(QStringLiteral("PlotsmithDemo"));
        resize(1200, 760);
        auto* host = new QWidget(this);
        setCentralWidget(host);
        m_sink = std::make_unique<StatusSink>(statusBar());

        m_chart.reset(CreateChartform());
        QWidget* window = m_chart->Create(host, 11211, L"", 1);
        m_chart->SetBackColor(0);
        m_chart->SetXLabelFormat(1);
        m_chart->ShowCursors(1);
        m_chart->SetCursorPositions(0.005, 0.015);
        m_chart->SetCursorColors(RGB(255, 200, 255), RGB(120, 220, 255));

        m_wave = ToWaveRow(CreateChartRow(L"Waveform", window, 0, L"", 0, 1));
        m_u = m_wave->AddChannel(L"U1 (V)", RGB(255, 220, 0), -400, 400);
        m_i = m_wave->AddChannel(L"I1 (A)", RGB(0, 220, 255), -400, 400);
        m_wave->GetLabelManager()->SetAddMode(LABEL_CHANNEL);
        m_wave->SetSelectMode(2);
        const double cursorX = 0.0125;
        m_wave->AddLabel(LABEL_CHANNEL, &cursorX);
        StaticTextLines caption;
        std::wcscpy(caption.lines[0], L"50.00 Hz");
        std::wcscpy(caption.lines[1], L"demo signal");
        caption.lineCount = 2;
        m_wave->GetStaticTextManager()->SetText(caption, 2);
        m_wave->GetStaticTextManager()->SetColor(2, RGB(200, 200, 200));
        m_chart->AddRow(m_wave);

        m_power = ToWaveRow(CreateChartRow(L"Power", window, 0, L"W", 0, 1));
        m_p = m_power->AddChannel(L"p (W)", RGB(120, 255, 120), -2000, 6000);
        m_power->GetLabelManager()->SetAddMode(LABEL_THRESHOLD);
        const double threshold = 2000;
        m_power->AddLabel(LABEL_THRESHOLD, &threshold);
        m_chart->AddRow(m_power);

        m_bars = ToHistogramRow(CreateChartRow(L"Harmonics", window, 1, L"%", 0, 0));
        for (int n = 1; n <= 25; ++n) {
            const std::wstring label = std::to_wstring(n);
            m_bars->AddBar(10, 12, n == 1 ? RGB(0, 220, 255) : RGB(255, 160, 60), label.c_str(), 2);
        }
        // Room below zero for the order numbers under the bars.
        m_bars->SetAllChannelsRange(-15, 110);
        m_chart->AddRow(m_bars);

        m_chart->SetEventSink(m_sink.get());
        m_chart->SetXRange(0, kSpan);
        update(0);
        m_chart->Redraw();

        window->installEventFilter(this);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start(40);
    }

protected:
    // Says "ready" once the chart has painted the requested update: the zero timer runs after the paint
    // has been flushed to the window.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (m_reportAtNextPaint && e->type() == QEvent::Paint) {
            m_reportAtNextPaint = false;
            QTimer::singleShot(0, this, [] {
                std::printf("ready\n");
                std::fflush(stdout);
            });
        }
        return QMainWindow::eventFilter(watched, e);
    }

private:
    void tick()
    {
        ++m_ticks;
        update(m_ticks * 0.04);
        m_chart->Redraw();
        if (m_readyAfter > 0 && m_ticks == m_readyAfter)
            m_reportAtNextPaint = true;
    }

    // The signal at time t: a voltage with a little 5th harmonic, a current with decaying odd
    // harmonics whose amplitude and phase drift slowly.
    void update(double t)
    {
        const double iPeak = 150 + 40 * std::sin(t * 0.7);
        const double phase = 0.4 + 0.3 * std::sin(t * 0.3);
        m_wave->ClearAllData();
        m_power->ClearAllData();
        const int n = int(kSpan * kRate);
        for (int k = 0; k <= n; ++k) {
            const double x = k / kRate;
            const double w = 2 * kPi * 50 * x;
            const double u = 325 * std::sin(w) + 12 * std::sin(5 * w + t);
            double i = 0;
            for (int h = 1; h <= 11; h += 2)
                i += iPeak / (h * h) * std::sin(h * (w - phase));
            m_wave->AddSample(m_u, u, x, true, false);
            m_wave->AddSample(m_i, i, x, true, false);
            m_power->AddSample(m_p, u * i * 0.05, x, true, false);
        }
        for (int h = 1; h <= 25; ++h) {
            const double amplitude = h % 2 ? 100.0 / (h * h) * (h == 1 ? 1 : 1 + 0.3 * std::sin(t + h)) : 0.5;
            m_bars->SetBarValues(unsigned(h - 1), 0, amplitude, 0);
        }
        m_wave->Redraw();
        m_power->Redraw();
        m_bars->Redraw();
    }

    std::unique_ptr<StatusSink> m_sink;
    std::unique_ptr<IChartform, ChartDeleter> m_chart;
    IWaveRow* m_wave = nullptr;
    IWaveRow* m_power = nullptr;
    IHistogramRow* m_bars = nullptr;
    int m_u = -1, m_i = -1, m_p = -1;
    QTimer m_timer;
    int m_ticks = 0;
    int m_readyAfter = 0;
    bool m_reportAtNextPaint = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int readyAfter = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--ready-after")
            readyAfter = std::atoi(argv[i + 1]);
    DemoWindow window(readyAfter);
    window.show();
    return app.exec();
}
