/*
 * Takes live sample updates from an analyser or a power meter, draws them, and carries ribbon
 * commands to the chart and the instrument. SetSource picks the kind of controller from the model
 * name, and what is read on connection fills the rate, installed elements and ranges that later
 * steps use. Samples arrive through TakeData or TakeADData, are copied, and cross to the window
 * thread, where TakeUpdate places them in time and draws them. The display holds a reference to
 * m_layout, so changing the table shows only after a Refresh or Update. One pending flag links
 * both threads: taking an update sets it, and finishing or rejecting that update must clear it.
 */
#include "views/Tracepane/WaveformInvokeView.h"

#include "app/device/IDevController.h"
#include "app/device/IQwInfo.h"
#include "app/device/QwInfoLayout.h"
#include "app/scpi/PmMeasureData.h"
#include "app/sdk/IDevice.h"
#include "app/sdk/IPMDevController.h"
#include "base/bytes/Codec.h"
#include "compat/ui/Ribbon.h"
#include "compat/winmsg/WinMsg.h"
#include "views/Tracepane/WaveformCtrlView.h"
#include "app/shell/sdk/CommandUpdate.h"
#include "views/host/DisplayMode.h"
#include "views/host/ViewParts.h"
#include "views/host/PluginApp.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace tracepane {

namespace {

// Byte of the device information of kind 2 that asks for a pass through display mode 0 first.
constexpr std::size_t kModeDetourByte = 9;
// Passed to the live run, to EnterDisplayMode and to SendTrigger, which must all ask for the same
// mode.
constexpr int kWaveMode = 1;
constexpr std::size_t kCrestFactorByte = 48;
// A state code above this in an update's status records marks samples that are not to be drawn.
constexpr std::uint32_t kHighestGoodState = 11;

// Indexed by element, then U or I. The constructor and RestoreColours both read these tables, so a
// reset gives exactly the starting colours.
constexpr chart::COLORREF kPowerColours[7][2] = {
    {0x0000FF, 0x00C0FF}, {0x00FFFF, 0x50D092}, {0x50B000, 0xF0B000}, {0xC07000, 0x4A3C7D},
    {0x76ADB6, 0xFFFFFF}, {0xBDA646, 0x616FFF}, {0x5747CC, 0x3E95FF}};
constexpr chart::COLORREF kMotorColours[7][2] = {
    {0xE5F9FF, 0x6E3530}, {0x52BDF8, 0xBC8854}, {0x6E604A, 0xB0B579}, {0x4CBCB4, 0x5178B7},
    {0x5B6A77, 0xB1AE95}, {0xFAF5DE, 0x464646}, {0xBFA225, 0x1B64EB}};

compat::ui::RibbonControl* RibbonOf(QAction* control)
{
    return compat::ui::RibbonControl::FromAction(control);
}

// The ribbon widget may be the line edit itself or a container around one, so both are tried. The
// result is null when there is no widget or no edit in it, and callers test for that.
QLineEdit* EditOf(QAction* control)
{
    compat::ui::RibbonControl* ribbon = RibbonOf(control);
    QWidget* w = ribbon ? ribbon->Widget() : nullptr;
    if (!w)
        return nullptr;
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit;
    return w->findChild<QLineEdit*>();
}

// Clearing the lowest bit of the size keeps whole pairs only: 7 values give 6, and a single value
// gives none.
std::vector<float> PairsOf(const records::Array<float>& wave)
{
    std::vector<float> out(wave.size() & ~std::size_t{1});
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = wave.value(i);
    return out;
}

// The state is the 32-bit value at offset 16 of the record. One that cannot be read counts as 0
// and passes; 11 passes too, 12 does not.
bool StatusTooHigh(bytes::Bytes status)
{
    return bytes::readAt<std::uint32_t>(status, 16).value_or(0) > kHighestGoodState;
}

} // namespace

// m_layout is declared before m_display, so it exists when the display takes its reference and
// outlives it on destruction. Keep that order of members.
CWaveformInvokeView::CWaveformInvokeView()
    : m_display(std::make_unique<CWaveformDisplay>(m_layout)),
      m_installed(std::make_shared<std::array<bool, 8>>())
{
    // Every element counts as installed until the instrument has answered ReadInstalled.
    m_installed->fill(true);
    for (int e = 0; e < 7; ++e)
        for (int k = 0; k < 2; ++k) {
            m_layout.power[e][k].colour = kPowerColours[e][k];
            m_layout.motor[e][k].colour = kMotorColours[e][k];
            // A placeholder scale, kept until ReadChannelRanges or a power meter's first fit
            // replaces it.
            m_layout.ranges[e][k] = {-100.0f, 100.0f};
        }
    m_layout.power[0][0].shown = m_layout.power[0][1].shown = true;
    m_layout.motor[0][0].shown = m_layout.motor[0][1].shown = true;
    m_layout.available = [this](int e) { return ElementAvailable(e); };
    // The table, ranges and availability callback are filled in by now, so the chart never sees a
    // half-made layout.
    m_display->Create(this);
    m_windowTimer.setInterval(500);
    QObject::connect(&m_windowTimer, &QTimer::timeout, this, [this] { OnWindowTimer(); });
}

CWaveformInvokeView::~CWaveformInvokeView()
{
    // The device keeps delivering to its displays while it reads for another view: this pane leaves its
    // list (the host added the pane's display part through the view and never takes it off).
    LeaveDevice(static_cast<IAnalysis*>(this));
    // The worker uses this pane's mutex and controller pointer, so it has to finish before the
    // members go. Destroying a std::thread that is still joinable would also end the program.
    m_windowTimer.stop();
    if (m_windowWorker.joinable())
        m_windowWorker.join();
}

bool CWaveformInvokeView::QueryInterface(int id, void** out)
{
    // The answer leaves as a void pointer, which loses its type. Each entry is therefore cast to
    // the exact base the caller will cast back to, as bases of one object can lie at different
    // addresses.
    LivePane* self = this;
    return views::AnswerPart(id, out,
                             {{IID_SELF, self},
                              {IID_DEV_CONTROLLER, self},
                              {IID_DISPLAY, static_cast<IQw750Display*>(this)},
                              {IID_PM_VIEW, static_cast<IPMView*>(this)},
                              {IID_VIEW, static_cast<IAnalysis*>(this)},
                              {IID_ANALYSIS, static_cast<IAnalysis*>(this)},
                              {IID_TOOLBAR, static_cast<IToolbar*>(this)}});
}

void CWaveformInvokeView::SetControlPane(QWidget* control)
{
    LivePane::SetControlPane(control);
    // Null when the control is some other kind of pane, which is why each use of m_ctrl is
    // guarded.
    m_ctrl = dynamic_cast<WaveformCtrlView*>(control);
}

void CWaveformInvokeView::LeaveDevice(IBase* view)
{
    m_run.Leave(view);
}

void CWaveformInvokeView::SetSource(void* source)
{
    auto* device = static_cast<IDevice*>(source);
    // Cleared before attaching, so no pointer from the previous device survives, even when the new
    // source is null.
    m_controller = nullptr;
    m_pm = nullptr;
    m_run.Attach(device, {[this] { OnConnected(); }, [this](bool) { OnEnded(); }});
    if (!device)
        return;
    const std::wstring model = device->GetModel();
    m_powerMeter = model.find(L"QW41") != std::wstring::npos || model.find(L"QW45") != std::wstring::npos ||
                   model.find(L"QW46") != std::wstring::npos;
    m_qw45 = model.find(L"QW45") != std::wstring::npos;
    void* controller = nullptr;
    // One interface id yields two unrelated types depending on the model, so m_powerMeter must be
    // settled before this cast. In the analyser branch the void pointer first becomes the global
    // IDevController and only then the one in namespace device, letting the compiler adjust the
    // address.
    if (device->QueryInterface(IID_DEV_CONTROLLER, &controller) && controller) {
        if (m_powerMeter)
            m_pm = static_cast<IPMDevController*>(controller);
        else
            m_controller = static_cast<device::IDevController*>(static_cast<::IDevController*>(controller));
    }
    // A QW41 gets one element, the other two meter models three. An analyser's count comes later,
    // from Show.
    if (m_powerMeter)
        m_elements = model.find(L"QW41") != std::wstring::npos ? 1 : 3;
    // A power meter reads in mode 0 and is not told of a lost link; a QW750 reads in its waveform mode.
    m_run.SetMode(m_powerMeter ? 0 : kWaveMode);
    m_run.SetStopViewOnEnd(!m_powerMeter);
    // Comes last among the run's settings because OnConnected reads through the controller chosen
    // above.
    m_run.PostConnectedIfConnected();
    if (m_ctrl)
        m_ctrl->Build();
}

void CWaveformInvokeView::Show(IQwInfo* info)
{
    // The pointer is kept for later reads of rate and ranges and is not owned here; a null clears
    // it, and those readers check for that.
    m_info = info;
    if (!info)
        return;
    const auto general = info->GetGeneralInfo();
    const auto elements = records::get(general, device::layout::general::kChannel);
    // A count outside 1 to 7 falls back to 7, the size of the channel table, so loops up to
    // m_elements stay within its arrays.
    m_elements = elements >= 1 && elements <= 7 ? static_cast<int>(elements) : 7;
    m_layout.motorCards =
        std::clamp(static_cast<int>(records::get(general, device::layout::general::kGroupCount)), 0, 7);
    if (m_ctrl)
        m_ctrl->Build();
}

// Answers from the best source at hand. The QW45 exclusion of index 1 and the bounds come first,
// then the data now on display, and only without data the installed flags. A power meter without
// data reports every element within its count.
bool CWaveformInvokeView::ElementAvailable(int element) const
{
    if (m_qw45 && element == 1)
        return false;
    if (element < 0 || element >= m_elements)
        return false;
    if (const auto& sample = m_display->Current(); sample && sample->HasData())
        return sample->HasElement(element);
    if (m_powerMeter)
        return true;
    return (*m_installed)[static_cast<std::size_t>(element)];
}

void CWaveformInvokeView::ReadInstalled()
{
    if (m_powerMeter || !m_controller || !m_run.Device() || !m_run.Device()->IsConnected())
        return;
    std::uint8_t flags[8] = {};
    int result;
    {
        std::scoped_lock hold(m_mutex);
        result = m_controller->GetElementInstalledList(flags, 8);
    }
    // A failed read keeps the previous list.
    if (result != 0)
        return;
    // A new array replaces the old one rather than being edited in place, so updates already given
    // the earlier pointer do not change under the display.
    auto installed = std::make_shared<std::array<bool, 8>>();
    for (int e = 0; e < 8; ++e)
        (*installed)[e] = flags[e] != 0;
    m_installed = installed;
}

// Sets the update interval in ms. An analyser that gives no usable answer falls back to the
// interval in the measurement information; if that is 0 too, the earlier value stays, at first
// 1000. Zero is never stored.
void CWaveformInvokeView::ReadRate()
{
    if (m_powerMeter) {
        int ms = 0;
        if (m_pm && m_run.Device() && m_run.Device()->IsConnected() && m_pm->GetRate(&ms) == 0 && ms > 0)
            m_rateMs.store(static_cast<unsigned>(ms));
        return;
    }
    std::uint32_t ms = 0;
    // Starts as a failure, so a missing controller takes the same fallback as a refused read.
    int result = 1;
    if (m_controller) {
        std::scoped_lock hold(m_mutex);
        result = m_controller->GetRate(ms);
    }
    if (result == 0 && ms > 0) {
        m_rateMs.store(ms);
    } else if (m_info) {
        const auto interval = records::get(m_info->GetMeasureInfo(), device::layout::measure::kInterval);
        if (interval > 0)
            m_rateMs.store(interval);
    }
}

// Computes each available element's y limits from its measuring range, crest factor, zoom and
// vertical position as set on the instrument. It needs the installed list and the information from
// Show.
void CWaveformInvokeView::ReadChannelRanges()
{
    if (m_powerMeter || !m_controller || !m_info)
        return;
    namespace el = device::layout::element;
    // The crest factor (a range's full scale is its peak): the configuration block's, or the instrument's
    // own where the block does not hold it.
    const auto config = m_info->GetConfigBlock();
    std::uint8_t crest = config.size() > kCrestFactorByte ? config[kCrestFactorByte] : 0;
    if (crest == 0) {
        std::scoped_lock hold(m_mutex);
        if (m_controller->GetInputCrestFactor(crest) != 0)
            crest = 0;
    }
    // Crest factor 0 means neither source gave one; 1 then leaves the range as it is.
    const double factor = crest > 0 ? crest : 1;
    for (int e = 0; e < m_elements; ++e) {
        if (!ElementAvailable(e))
            continue;
        // Position 0 and zoom 1 are neutral and stand wherever a read below writes nothing.
        float pu = 0, pi = 0, zu = 1, zi = 1;
        {
            std::scoped_lock hold(m_mutex);
            m_controller->GetDisplayWavePositionU(e, pu);
            m_controller->GetDisplayWavePositionI(e, pi);
            m_controller->GetDisplayWaveVZoomU(e, zu);
            m_controller->GetDisplayWaveVZoomI(e, zi);
        }
        const auto info = m_info->GetElementInfo(e);
        double fu = records::get(info, el::kVoltageRange);
        if (records::get(info, el::kVoltageScaleOn))
            fu *= records::get(info, el::kVoltageScale);
        // With an external sensor the current range is replaced by sensor range times ratio, not
        // multiplied by it. The current scale then applies to whichever of the two was chosen.
        double fi = records::get(info, el::kCurrentRange);
        if (records::get(info, el::kExtSensor))
            fi = records::get(info, el::kExtSensorRange) * records::get(info, el::kExtSensorRatio);
        if (records::get(info, el::kCurrentScaleOn))
            fi *= records::get(info, el::kCurrentScale);
        const double full[2] = {fu * factor, fi * factor};
        // A zoom of 0 is taken as 1 to avoid dividing by zero below.
        const double zoom[2] = {zu == 0 ? 1.0 : zu, zi == 0 ? 1.0 : zi};
        const double position[2] = {pu / 100.0, pi / 100.0};
        for (int k = 0; k < 2; ++k) {
            // Zoom narrows the limits, and a positive position lowers both, which moves the trace
            // up. Range 100 with crest factor 3 has full scale 300; at zoom 2 and position 50
            // percent, f is 150 and shift is 0.5 * 2 * 300 / 2 = 150, so the limits are -300 and
            // 0.
            const double f = full[k] / zoom[k], shift = position[k] * 2 * full[k] / zoom[k];
            m_layout.ranges[e][k] = {static_cast<float>(-f - shift), static_cast<float>(f - shift)};
        }
    }
}

void CWaveformInvokeView::ReadTrigger()
{
    if (m_powerMeter || !m_controller)
        return;
    float level = 0;
    std::scoped_lock hold(m_mutex);
    // The instrument's level is a fraction, the pane's a whole percentage: 0.25 becomes 25.
    // Rounding keeps a product just under a whole number from dropping to the one below.
    if (m_controller->GetDisplayWaveTriggerLevel(level) == 0)
        m_triggerLevel = static_cast<int>(std::lround(level * 100));
}

// The order matters: ReadChannelRanges skips elements the installed list rules out, and the window
// update passes on the rate. The time window itself is only requested here and is sent by the
// timer's next tick.
void CWaveformInvokeView::OnConnected()
{
    ReadInstalled();
    ReadRate();
    ReadChannelRanges();
    m_windowPending = true;
    ReadTrigger();
    m_windowTimer.start();
    if (m_ctrl)
        m_ctrl->Build();
    m_firstFrame = true;
}

void CWaveformInvokeView::OnEnded()
{
    ReadInstalled();
    m_windowTimer.stop();
    // Whatever is drawn next is fitted again, as at the start of a run.
    m_firstFrame = true;
}

// Sends a requested time window, at most one per request. The controller exchange goes to a worker
// so that the window thread does not wait for it.
void CWaveformInvokeView::OnWindowTimer()
{
    if (!m_windowPending || m_powerMeter || !m_controller)
        return;
    m_windowPending = false;
    double lo = 0, hi = -1;
    // The chart's range is asked for only in auto-window mode; otherwise lo and hi go along
    // unused.
    if (m_autoWindow && !m_display->XRangeMs(lo, hi))
        return;
    // Assigning to a std::thread that is still joinable ends the program, so the previous worker
    // is joined first, even if it finished long ago.
    if (m_windowWorker.joinable())
        m_windowWorker.join();
    // The settings are passed by value, so the worker does not read window-thread members that may
    // change meanwhile.
    m_windowWorker =
        std::thread([this, autoWindow = m_autoWindow, lo, hi, rate = static_cast<int>(m_rateMs.load())] {
            UpdateTimeWindow(autoWindow, lo, hi, rate);
        });
}

// Runs on the worker thread. Without auto window it covers the whole update, from 0 for rate ms.
// With it, the visible x range is widened to whole ms and cut to the update: 200.4 to 600.2 at
// rate 1000 gives start 200 and length 401. An empty range, or one wholly outside the update,
// changes nothing.
void CWaveformInvokeView::UpdateTimeWindow(bool autoWindow, double lo, double hi, int rate)
{
    int start = 0, length = rate;
    if (autoWindow) {
        const int first = static_cast<int>(std::floor(lo)), last = static_cast<int>(std::ceil(hi));
        if (last <= first || first >= rate || last <= 0)
            return;
        start = std::max(first, 0);
        length = std::min(last, rate) - start;
    }
    std::scoped_lock hold(m_mutex);
    m_controller->SetDisplayWaveTimeStart(start);
    m_controller->SetDisplayWaveTimeEnd(length);
    // Atomics, because TakeUpdate reads them on the window thread to place the samples.
    m_windowStart.store(start);
    m_windowLength.store(length);
}

// A power meter has its rate read before the view starts, an analyser after. Only the analyser is
// then switched to its waveform mode.
void CWaveformInvokeView::StartMeasure()
{
    if (!m_run.Connect())
        return;
    if (m_powerMeter) {
        ReadRate();
        if (m_run.StartView())
            m_run.SetRunning();
    } else {
        if (!m_run.StartView())
            return;
        ReadRate();
        m_run.SetRunning();
        {
            std::scoped_lock hold(m_mutex);
            views::EnterDisplayMode(m_run.Device(), m_controller, kModeDetourByte, kWaveMode);
        }
        // The installed elements are read again once the instrument is in its waveform mode; a single
        // shot, so the window thread never sleeps for it.
        QTimer::singleShot(1000, this, [this] {
            ReadInstalled();
            if (m_ctrl)
                m_ctrl->Build();
        });
    }
    // Until a window has been set, the whole update is used: at a rate of 1000 the samples span 0
    // to 1000 ms.
    if (m_windowLength.load() <= 0)
        m_windowLength.store(static_cast<int>(m_rateMs.load()));
    m_firstFrame = true;
    m_display->PrepareRun();
}

void CWaveformInvokeView::StopView()
{
    m_run.StopView();
}

void CWaveformInvokeView::StopMeasure()
{
    m_run.StopMeasure();
}

void CWaveformInvokeView::OnData(const void* bytes, int length)
{
    m_run.Handle([&] { TakeData(bytes, length); });
}

void CWaveformInvokeView::TakeData(const void* bytes, int length)
{
    if (!bytes || length <= 0)
        return;
    // The exchange tests and claims in one step, and it comes before m_frame or the container is
    // touched. From here on, every way out must either post the update, whose handler clears the
    // flag, or clear it itself; otherwise all later updates would be dropped.
    if (m_pending.exchange(true)) {
        m_dropped.fetch_add(1);
        return;
    }
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    // Kept in a member rather than a local, so the bytes stay valid after this call until the next
    // frame overwrites them.
    m_frame.assign(p, p + length);
    m_container.Reset();
    auto* normal = m_container.Parse(bytes::Bytes(m_frame.data(), m_frame.size()))
                       ? m_container.GetData<data::CQwNormalData>()
                       : nullptr;
    const auto* status = m_container.GetData<data::CQwDataStatus>();
    const int elements = m_elements;
    const int cards = m_layout.motorCards;
    // One bad element or motor card rejects the whole update. A frame without status records is
    // accepted as it is.
    bool usable = normal != nullptr;
    for (int e = 0; usable && status && e < elements; ++e)
        usable = !StatusTooHigh(status->GetElementStatus(static_cast<std::uint32_t>(e)));
    for (int m = 0; usable && status && m < cards; ++m)
        usable = !StatusTooHigh(status->GetMotorStatus(static_cast<std::uint32_t>(m)));
    if (!usable) {
        m_pending.store(false);
        return;
    }
    // Own copies: the next update is parsed into the same container while this one is drawn.
    std::vector<SamplePairs> waves(7), motors(static_cast<std::size_t>(cards));
    for (int e = 0; e < elements; ++e)
        waves[static_cast<std::size_t>(e)] = PairsOf(normal->GetElementWave(static_cast<std::uint32_t>(e)));
    for (int m = 0; m < cards; ++m)
        motors[static_cast<std::size_t>(m)] = PairsOf(normal->GetAuxWave(static_cast<std::uint32_t>(m)));
    // Shared pointers let the queued call own the samples, so nothing in it depends on the
    // acquisition buffers.
    Update update{std::make_shared<QWSampleData>(elements, std::move(waves), m_installed),
                  std::make_shared<QWMotorData>(std::move(motors))};
    QMetaObject::invokeMethod(
        this, [this, update] { TakeUpdate(update); }, Qt::QueuedConnection);
}

void CWaveformInvokeView::OnADData(const Utility::SmartPtr<qw40::ADData>& data)
{
    m_run.Handle([&] { TakeADData(data); });
}

// The power meter's counterpart of TakeData, under the same pending flag. There is no frame to
// parse and no status to check.
void CWaveformInvokeView::TakeADData(const Utility::SmartPtr<qw40::ADData>& data)
{
    if (!data)
        return;
    if (m_pending.exchange(true)) {
        m_dropped.fetch_add(1);
        return;
    }
    // All seven slots exist whatever the meter sends; channels it lacks stay empty.
    std::vector<SamplePairs> waves(7);
    const std::size_t n = std::min<std::size_t>(data->channels.size(), 7);
    for (std::size_t e = 0; e < n; ++e) {
        const qw40::ADChannel& c = data->channels[e];
        // The count comes from the device, so it is limited before it sets the copy's end. A
        // negative count gives an empty wave; 3 samples copy 6 floats, as each is a pair.
        const auto count =
            static_cast<std::size_t>(std::clamp<std::int32_t>(c.sampleCount, 0, qw40::kSamplesPerChannel));
        waves[e].assign(c.samples.begin(), c.samples.begin() + static_cast<std::ptrdiff_t>(2 * count));
    }
    Update update{std::make_shared<QWSampleData>(static_cast<int>(n), std::move(waves)), nullptr};
    QMetaObject::invokeMethod(
        this, [this, update] { TakeUpdate(update); }, Qt::QueuedConnection);
}

// Window-thread end of both acquisition paths: it places the samples in the instrument's time
// window, limits how often they are drawn and hands them to the display.
void CWaveformInvokeView::TakeUpdate(Update update)
{
    // Clears the flag on every return, and only after drawing is done. Updates that arrive during
    // a slow drawing are therefore dropped instead of piling up in the event queue.
    struct Done {
        std::atomic<bool>& pending;
        ~Done() { pending.store(false); }
    } done{m_pending};
    // An update queued before a stop can still arrive after it, hence the check on the run here as
    // well.
    if (!m_run.IsRunning() || !update.sample || !update.sample->HasData())
        return;
    const double start = m_windowStart.load(), length = m_windowLength.load();
    const double rate = m_rateMs.load();
    for (ISampleData* s :
         {static_cast<ISampleData*>(update.sample.get()), static_cast<ISampleData*>(update.motor.get())})
        if (s) {
            // The end is passed before the start: a window starting at 200 with length 400 gives
            // 600, then 200.
            SetSampleTimeSpan(*s, start + length, start, true);
            s->updateInterval = rate;
        }
    // While the device's state is 1, an update is drawn only once 1000 ms have gathered. At a rate
    // of 50 that is every twentieth, at 1000 each one. Skipped updates are not kept, and
    // m_firstFrame stays set until one is drawn.
    m_accumulated += rate;
    if (m_run.Device() && m_run.Device()->GetState() == 1 && m_accumulated <= 999)
        return;
    m_accumulated = 0;
    // Power meter updates carry no motor data, so the display gets an empty set instead of null.
    if (!update.motor)
        update.motor = std::make_shared<QWMotorData>(std::vector<SamplePairs>{});
    if (m_firstFrame) {
        // The first update of a run (or after a device event) is put on the data's own scale and span.
        m_firstFrame = false;
        const bool amplitude = m_layout.autoAmplitude, time = m_layout.autoTime;
        // The display reads these flags through its reference to the layout, so setting them here
        // is enough to force the fit. The user's own choices come back right after the drawing.
        m_layout.autoAmplitude = m_layout.autoTime = true;
        m_display->Update(update.motor, update.sample);
        m_layout.autoAmplitude = amplitude, m_layout.autoTime = time;
        // A power meter has no scale of its own to show its channels on: they keep this first fit.
        if (m_powerMeter)
            for (int e = 0; e < 7; ++e)
                for (int k = 0; k < 2; ++k) {
                    float lo = 0, hi = 0;
                    if (m_display->FittedRange(e, k, lo, hi))
                        m_layout.ranges[e][k] = {lo, hi};
                }
    } else {
        m_display->Update(update.motor, update.sample);
    }
}

void CWaveformInvokeView::resizeEvent(QResizeEvent* event)
{
    LivePane::resizeEvent(event);
    if (QWidget* window = m_display->Window())
        window->setGeometry(rect());
}

// The index is the screen count minus one. Choosing the current count again does nothing.
void CWaveformInvokeView::ChooseScreens(int index)
{
    if (index < 0 || index > 3 || index == m_screenIndex)
        return;
    m_screenIndex = index;
    m_display->SetScreenCount(index + 1);
    m_display->Refresh(false, true);
    if (m_ctrl)
        m_ctrl->RebuildScreenLists();
}

// Deals the shown channels out in turn, with motor channels continuing the power channels' count.
// On three screens U1, I1, U2 and I2 go to 0, 1, 2 and 0. Hidden channels and those of unavailable
// elements take no turn and keep their screen.
void CWaveformInvokeView::AssignScreens()
{
    const int n = m_screenIndex + 1;
    int next = 0;
    for (int e = 0; e < 7; ++e)
        if (ElementAvailable(e))
            for (auto& c : m_layout.power[e])
                if (c.shown)
                    c.screen = next++ % n;
    for (int m = 0; m < m_layout.motorCards; ++m)
        for (auto& c : m_layout.motor[m])
            if (c.shown)
                c.screen = next++ % n;
    m_display->Refresh(false, true);
}

void CWaveformInvokeView::RestoreColours()
{
    for (int e = 0; e < 7; ++e)
        for (int k = 0; k < 2; ++k) {
            m_layout.power[e][k].colour = kPowerColours[e][k];
            m_layout.motor[e][k].colour = kMotorColours[e][k];
        }
    m_display->Refresh(false, false);
    if (m_ctrl)
        m_ctrl->RefreshColours();
}

// Marks all seven elements, including unavailable ones, whereas ShowAllMotor stops at the number
// of cards present.
void CWaveformInvokeView::ShowAllPower(bool shown)
{
    for (auto& element : m_layout.power)
        for (auto& c : element)
            c.shown = shown;
    m_display->Refresh(false, false);
}

void CWaveformInvokeView::ShowAllMotor(bool shown)
{
    for (int m = 0; m < m_layout.motorCards; ++m)
        for (auto& c : m_layout.motor[m])
            c.shown = shown;
    m_display->Refresh(false, false);
}

// Writes one trigger setting and reads it back. The member takes the value read back even when it
// differs from the one asked for, so the ribbon shows what the instrument holds.
void CWaveformInvokeView::SendTrigger(int id, int value)
{
    if (m_powerMeter || !m_controller)
        return;
    // Stays negative when nothing is read back, and the cases below then keep the previous
    // setting.
    int back = -1;
    bool taken = false;
    std::scoped_lock hold(m_mutex);
    m_controller->SetDisplayMode(kWaveMode);
    switch (id) {
    case kTriggerMode:
        taken = m_controller->SetDisplayWaveTriggerMode(value) == 0 &&
                m_controller->GetDisplayWaveTriggerMode(back) == 0 && back == value;
        m_triggerMode = back >= 0 ? back : m_triggerMode;
        break;
    case kTriggerSource:
        taken = m_controller->SetDisplayWaveTriggerSource(value) == 0 &&
                m_controller->GetDisplayWaveTriggerSource(back) == 0 && back == value;
        m_triggerSource = back >= 0 ? back : m_triggerSource;
        break;
    case kTriggerSlope:
        taken = m_controller->SetDisplayWaveTriggerSlope(value) == 0 &&
                m_controller->GetDisplayWaveTriggerSlope(back) == 0 && back == value;
        m_triggerSlope = back >= 0 ? back : m_triggerSlope;
        break;
    case kTriggerLevel: {
        float level = -1;
        // Percent goes out as a fraction, so 25 is sent as 0.25.
        taken = m_controller->SetDisplayWaveTriggerLevel(value / 100.0f) == 0 &&
                m_controller->GetDisplayWaveTriggerLevel(level) == 0 && !(level - value / 100.0f > 0.00001f);
        if (level >= 0)
            m_triggerLevel = static_cast<int>(std::lround(level * 100));
        break;
    }
    default:
        return;
    }
    if (!taken)
        compat::winmsg::MessageBox(compat::winmsg::GetMainWindow(), L"设置失败", L"", compat::winmsg::MB_OK);
}

void CWaveformInvokeView::SetTriggerLevel(int level)
{
    // Stored before sending, so the next spin step starts from the new value even without a
    // controller. A level of 130 becomes 100.
    m_triggerLevel = std::clamp(level, 0, 100);
    SendTrigger(kTriggerLevel, m_triggerLevel);
}

void CWaveformInvokeView::OnCommand(int id, void* notification, IToolbarCallback* bars)
{
    QAction* control = bars ? bars->FindControl(id) : nullptr;
    switch (id) {
    case kStart:
        StartMeasure();
        return;
    case kStop:
        StopView();
        return;
    case kAutoAmplitude:
        m_layout.autoAmplitude = !m_layout.autoAmplitude;
        m_display->Refresh(false, true);
        return;
    case kShowLabels:
        m_showLabels = !m_showLabels;
        m_display->ShowLabels(m_showLabels);
        m_display->Refresh(false, false);
        return;
    case kShowGrid:
        m_showGrid = !m_showGrid;
        m_display->ShowGrid(m_showGrid);
        m_display->Refresh(false, false);
        return;
    case kLines:
    case kPoints:
        m_pointMode = id == kLines ? 0 : 1;
        m_display->SetPointMode(m_pointMode);
        m_display->Refresh(false, false);
        return;
    case kScreens:
        if (QComboBox* list = views::RibbonComboBox(control))
            ChooseScreens(list->currentIndex());
        return;
    case kAssignScreens:
        AssignScreens();
        if (m_ctrl)
            m_ctrl->RebuildScreenLists();
        return;
    case kDefaultColours:
        RestoreColours();
        return;
    case kAutoTime:
        // Auto time and auto window exclude each other: one fits the chart to the data's span, the
        // other derives that span from the chart. Each command is refused while the other is on,
        // and OnUpdate disables its control to match.
        if (m_autoWindow)
            return;
        m_layout.autoTime = !m_layout.autoTime;
        // Switching on moves the x range to the data at once; switching off leaves the chart where
        // it is.
        if (m_layout.autoTime)
            m_display->Refresh(true, false);
        return;
    case kAutoWindow:
        if (m_powerMeter || m_layout.autoTime)
            return;
        m_autoWindow = !m_autoWindow;
        // Requested on switching off too, which puts the window back to the whole update. The
        // timer sends it on its next tick.
        m_windowPending = true;
        return;
    case kTriggerMode:
    case kTriggerSource:
    case kTriggerSlope:
        if (QComboBox* list = views::RibbonComboBox(control); list && list->currentIndex() >= 0)
            SendTrigger(id, list->currentIndex());
        return;
    case kTriggerLevel: {
        // The spin buttons step the level; the edit's text counts once it loses the focus.
        const int code = notification ? static_cast<shell::Notification*>(notification)->code : 512;
        // Code 4104 steps up by one and 4105 down. A call without a notification counts as 512, so
        // the edit's text is read.
        if (code == 4104 || code == 4105) {
            SetTriggerLevel(m_triggerLevel + (code == 4104 ? 1 : -1));
        } else if (code == 512) {
            if (QLineEdit* edit = EditOf(control))
                SetTriggerLevel(edit->text().toInt());
        }
        return;
    }
    default:
        return;
    }
}

void CWaveformInvokeView::OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars)
{
    if (!update)
        return;
    if (bars)
        bars->ShowGroup(kTriggerGroup, false);
    const bool connected = m_run.Device() && m_run.Device()->IsConnected();
    QAction* control = bars ? bars->FindControl(update->id) : nullptr;
    // A list with the focus is left alone, so that the periodic state update does not undo a
    // choice being made.
    const auto select = [&](int value) {
        if (QComboBox* list = views::RibbonComboBox(control);
            list && !list->hasFocus() && list->currentIndex() != value)
            list->setCurrentIndex(value);
    };
    // Start and stop are settled here, so the switch below has no cases for them.
    if (views::UpdateStartStop(*update, IsRunning()))
        return;
    switch (update->id) {
    case kAutoAmplitude:
        update->SetCheck(m_layout.autoAmplitude ? 1 : 0);
        return;
    case kShowLabels:
        update->SetCheck(m_showLabels ? 1 : 0);
        return;
    case kShowGrid:
        update->SetCheck(m_showGrid ? 1 : 0);
        return;
    case kLines:
        update->SetCheck(m_pointMode == 0 ? 1 : 0);
        return;
    case kPoints:
        update->SetCheck(m_pointMode == 1 ? 1 : 0);
        return;
    case kScreens:
        select(m_screenIndex);
        return;
    case kAutoTime:
        update->SetCheck(m_layout.autoTime ? 1 : 0);
        update->Enable(!m_autoWindow);
        return;
    case kAutoWindow:
        if (control)
            control->setVisible(!m_powerMeter);
        update->SetCheck(m_autoWindow ? 1 : 0);
        update->Enable(!m_layout.autoTime);
        return;
    case kTriggerMode:
        update->Enable(connected);
        select(m_triggerMode);
        return;
    case kTriggerSource:
        update->Enable(connected);
        // The list is filled only when empty and cleared while disconnected, so a new connection
        // rebuilds it for its own elements. Its order gives the index sent as the trigger source:
        // with elements 1 and 2 it holds U1, I1, U2, I2 and ExtClk, which makes ExtClk 4.
        if (QComboBox* list = views::RibbonComboBox(control)) {
            if (!connected) {
                list->clear();
            } else if (list->count() == 0) {
                for (int e = 0; e < m_elements; ++e)
                    if (ElementAvailable(e)) {
                        list->addItem(QStringLiteral("U%1").arg(e + 1));
                        list->addItem(QStringLiteral("I%1").arg(e + 1));
                    }
                list->addItem(QStringLiteral("ExtClk"));
            }
        }
        select(m_triggerSource);
        return;
    case kTriggerSlope:
        update->Enable(connected);
        select(m_triggerSlope);
        return;
    case kTriggerLevel:
        update->Enable(connected);
        // Text being typed is not overwritten while the edit has the focus.
        if (QLineEdit* edit = EditOf(control); edit && !edit->hasFocus())
            edit->setText(QString::number(m_triggerLevel));
        return;
    default:
        return;
    }
}

} // namespace tracepane
