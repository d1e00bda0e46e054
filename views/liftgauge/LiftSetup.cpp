/*
 * Builds the wizard page on which the measuring elements are wired and set up, with the picture
 * chooser and the per-element input tabs it uses. The page must be bound to its settings and
 * device before it is first shown, because that first showing reads the instrument's wiring and
 * installed elements and builds a tab for each one found. From then on user choices go straight
 * into the shared settings record, while the working wiring is kept in a model that checks each
 * change and feeds the painted labels and the list of data units. Device events are queued to the
 * page, which reads the input information again. The tabs edit records that live inside the
 * settings, and a copy from one tab to the others changes the records first and then reloads the
 * controls.
 */
#include "views/liftgauge/LiftSetup.h"

#include "app/device/IDevController.h"
#include "app/sdk/IDevice.h"
#include "base/MemBuffer.h"
#include "base/ProgramFolder.h"
#include "base/SmartPtr.h"
#include "compat/winmsg/WinMsg.h"
#include "views/liftgauge/core/Channels.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace liftgauge {
namespace {

namespace wm = compat::winmsg;

constexpr int kPictureIds[5] = {10074, 10075, 10076, 10077, 10078};
// In element order and not consecutive: the seventh button has 10089, so an id cannot be computed
// from the element number.
constexpr int kElementButtonIds[7] = {10068, 10069, 10070, 10071, 10072, 10073, 10089};
// The chooser's picture index as a wiring code.
constexpr int kWiringCodeOfPicture[5] = {0, 1, 2, 3, 4};
const QColor kChooserBackground(162, 193, 233);

// Gives the widget its control id as object name and hands it back in its own type, so that a
// control can be created, named and stored in one expression.
template <class W> W* Named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

QComboBox* Combo(QWidget* parent, int id, const QStringList& items)
{
    auto* box = Named(new QComboBox(parent), id);
    box->addItems(items);
    return box;
}

QString Format4(double value)
{
    return QString::asprintf("%.4f", value);
}

} // namespace

// --- the wiring chooser ---------------------------------------------------------------------------

CWireType::CWireType(QWidget* parent) : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("116"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kChooserBackground);
    setPalette(palette);
    // The pictures are looked for beside the program, two per wiring: the plain name and the name
    // with "Sel". A file that does not load leaves a null pixmap, which Picture() replaces.
    const QString folder =
        QString::fromStdString(Utility::JoinPath(Utility::GetProgramFolder(), "skin/wiring/"));
    auto* grid = new QGridLayout(this);
    for (int k = 0; k < 5; ++k) {
        const QString name = QString::fromStdWString(WiringName(k));
        m_pictures[static_cast<std::size_t>(k)].load(folder + name + QStringLiteral(".png"));
        m_selectedPictures[static_cast<std::size_t>(k)].load(folder + name + QStringLiteral("Sel.png"));
        // A flat button that only shows its picture; its object name is the wiring's name (tests and the
        // demo pick by it), the control id stays with it as a property.
        auto* picture = new QToolButton(this);
        picture->setObjectName(name);
        picture->setProperty("controlId", kPictureIds[k]);
        picture->setAutoRaise(true);
        picture->setIconSize(QSize(140, 111));
        connect(picture, &QToolButton::clicked, this, [this, k] { Select(k); });
        m_statics[static_cast<std::size_t>(k)] = picture;
        // Three pictures to a row: index 2 goes to row 0, column 2, and index 4 to row 1, column
        // 1.
        grid->addWidget(picture, k / 3, k % 3);
    }
}

QPixmap CWireType::Picture(int index, bool chosen) const
{
    const QPixmap& skin = (chosen ? m_selectedPictures : m_pictures)[static_cast<std::size_t>(index)];
    if (!skin.isNull())
        return skin;
    QPixmap drawn(140, 111);
    drawn.fill(chosen ? QColor(255, 214, 120) : QColor(240, 244, 250));
    QPainter p(&drawn);
    p.drawText(drawn.rect(), Qt::AlignCenter, QString::fromStdWString(WiringName(index)));
    return drawn;
}

void CWireType::ShowPictures()
{
    for (int k = 0; k < 5; ++k)
        m_statics[static_cast<std::size_t>(k)]->setIcon(QIcon(Picture(k, k == m_selection)));
}

// SetSelection only stores the index, so the icons are set anew at each opening; otherwise the
// highlight of the previous opening would remain. The position comes from m_x and m_y, which the
// caller must set before exec().
void CWireType::showEvent(QShowEvent* event)
{
    move(m_x, m_y);
    ShowPictures();
    QDialog::showEvent(event);
}

// An index outside 0 to 4 is ignored and leaves the chooser open. A valid one is stored before
// accept(), so the caller finds it in GetSelection() once exec() has returned.
void CWireType::Select(int index)
{
    if (index < 0 || index > 4)
        return;
    m_selection = index;
    ShowPictures();
    accept();
}

// --- one element's inputs -------------------------------------------------------------------------

CChannelSet::CChannelSet(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("10002"));
    const QStringList offOn = {QStringLiteral("关"), QStringLiteral("开")};
    const QStringList freq = {QStringLiteral("关"), QStringLiteral("500Hz")};
    const QStringList line = {QStringLiteral("关"), QStringLiteral("100KHz"), QStringLiteral("10KHz"),
                              QStringLiteral("1KHz")};
    auto* general = new QGroupBox(QStringLiteral("常规设置"), this);
    auto* voltage = new QGroupBox(QStringLiteral("电压"), general);
    auto* current = new QGroupBox(QStringLiteral("电流"), general);
    m_voltage = Combo(voltage, 10019,
                      {QStringLiteral("0.3V"), QStringLiteral("1V"), QStringLiteral("3V"),
                       QStringLiteral("10V"), QStringLiteral("30V"), QStringLiteral("100V"),
                       QStringLiteral("300V"), QStringLiteral("1000V")});
    m_sensor = Combo(current, 6200, offOn);
    m_ratio = Named(new QLineEdit(current), 10011);
    m_current = Named(new QComboBox(current), 10014);
    auto* rangesAll = Named(new QPushButton(QStringLiteral("应用到所有通道"), current), 10042);
    // The page sits in a tab of the wizard's measurement page: its groups put their fields side by side
    // in two columns, so that the page with its element tabs fits the wizard with its buttons.
    const auto grid = [](QGroupBox* box) {
        auto* g = new QGridLayout(box);
        g->setContentsMargins(6, 4, 6, 4);
        g->setVerticalSpacing(4);
        return g;
    };
    const auto label = [](const char* text, QWidget* parent) {
        return new QLabel(QString::fromUtf8(text), parent);
    };
    auto* vl = grid(voltage);
    vl->addWidget(label("量程:", voltage), 0, 0);
    vl->addWidget(m_voltage, 0, 1);
    vl->setRowStretch(1, 1);
    auto* cl = grid(current);
    cl->addWidget(label("传感器开关:", current), 0, 0);
    cl->addWidget(m_sensor, 0, 1);
    cl->addWidget(label("量程:", current), 0, 2);
    cl->addWidget(m_current, 0, 3);
    cl->addWidget(label("传感器比例:", current), 1, 0);
    cl->addWidget(m_ratio, 1, 1);
    cl->addWidget(rangesAll, 1, 2, 1, 2, Qt::AlignRight);
    auto* gl = new QHBoxLayout(general);
    gl->setContentsMargins(6, 4, 6, 4);
    gl->addWidget(voltage);
    gl->addWidget(current, 1);

    auto* advanced = new QGroupBox(QStringLiteral("高级设置"), this);
    auto* freqBox = new QGroupBox(QStringLiteral("频率过滤器"), advanced);
    auto* lineBox = new QGroupBox(QStringLiteral("线路滤波器"), advanced);
    auto* scaleBox = new QGroupBox(QStringLiteral("缩放"), advanced);
    m_voltageFreq = Combo(freqBox, 10020, freq);
    m_currentFreq = Combo(freqBox, 10080, freq);
    m_voltageLine = Combo(lineBox, 10083, line);
    m_currentLine = Combo(lineBox, 10085, line);
    m_scaling = Combo(scaleBox, 10041, offOn);
    m_factor = Named(new QLineEdit(scaleBox), 10039);
    m_pt = Named(new QLineEdit(scaleBox), 10030);
    m_ct = Named(new QLineEdit(scaleBox), 10040);
    auto* freqAll = Named(new QPushButton(QStringLiteral("应用到所有通道"), freqBox), 10043);
    auto* lineAll = Named(new QPushButton(QStringLiteral("应用到所有通道"), lineBox), 10082);
    auto* scaleAll = Named(new QPushButton(QStringLiteral("应用到所有通道"), scaleBox), 10044);
    // The two filter boxes: the voltage's and the current's choice, and the button that copies them.
    using Filter = std::tuple<QGroupBox*, QComboBox*, QComboBox*, QPushButton*>;
    for (const auto& [box, voltage, current, all] :
         {Filter{freqBox, m_voltageFreq, m_currentFreq, freqAll},
          Filter{lineBox, m_voltageLine, m_currentLine, lineAll}}) {
        auto* filter = grid(box);
        filter->addWidget(label("电压:", box), 0, 0);
        filter->addWidget(voltage, 0, 1);
        filter->addWidget(label("电流:", box), 1, 0);
        filter->addWidget(current, 1, 1);
        filter->addWidget(all, 2, 0, 1, 2);
    }
    auto* sl = grid(scaleBox);
    sl->addWidget(label("缩放开关:", scaleBox), 0, 0);
    sl->addWidget(m_scaling, 0, 1);
    sl->addWidget(label("缩放因数:", scaleBox), 0, 2);
    sl->addWidget(m_factor, 0, 3);
    sl->addWidget(label("电压互感器比例:", scaleBox), 1, 0);
    sl->addWidget(m_pt, 1, 1);
    sl->addWidget(label("电流互感器比例:", scaleBox), 1, 2);
    sl->addWidget(m_ct, 1, 3);
    sl->addWidget(scaleAll, 2, 2, 1, 2, Qt::AlignRight);
    for (QLineEdit* edit : {m_ratio, m_factor, m_pt, m_ct})
        edit->setMinimumWidth(64);
    auto* al = new QHBoxLayout(advanced);
    al->setContentsMargins(6, 4, 6, 4);
    al->addWidget(freqBox);
    al->addWidget(lineBox);
    al->addWidget(scaleBox, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(general);
    layout->addWidget(advanced);

    // The handlers hang on activated, which only a user's choice raises. LoadControls can
    // therefore set the boxes from the record without the record being written back. Until Init
    // has given a record, a choice is dropped.
    const auto onIndex = [this](QComboBox* box, auto store) {
        connect(box, qOverload<int>(&QComboBox::activated), this, [this, store](int index) {
            if (m_record && index >= 0)
                store(*m_record, index);
        });
    };
    onIndex(m_voltage, [](CHANNEL_SETTINGS& r, int i) { r.voltageRangeIndex = i; });
    onIndex(m_voltageFreq, [](CHANNEL_SETTINGS& r, int i) { r.voltageFreqFilter = i; });
    onIndex(m_currentFreq, [](CHANNEL_SETTINGS& r, int i) { r.currentFreqFilter = i; });
    onIndex(m_voltageLine, [](CHANNEL_SETTINGS& r, int i) { r.voltageLineFilter = i; });
    onIndex(m_currentLine, [](CHANNEL_SETTINGS& r, int i) { r.currentLineFilter = i; });
    onIndex(m_scaling, [](CHANNEL_SETTINGS& r, int i) { r.scalingOn = i; });
    // Index and value are stored together, since the index has a meaning only within the list that
    // is valid for the present sensor switch. Without a device there is no list and the record
    // stays as it is.
    connect(m_current, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const int list = GetRangeList();
        if (!m_record || list < 0)
            return;
        m_record->currentRangeIndex = index;
        m_record->currentRange = RangeEntry(list, index, m_record->currentRange);
    });
    connect(m_sensor, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (!m_record)
            return;
        // The switch must be in the record before GetRangeList is called, because the list is
        // chosen by it. In the other order the box would be filled with the ranges of the previous
        // switch position.
        m_record->sensorOn = index;
        const int list = GetRangeList();
        if (list < 0)
            return;
        FillCurrentRanges(list);
        // An index of the old list means nothing in the new one, so the choice goes back to the
        // first range. Setting the box from code does not raise activated, hence the record is
        // written here as well.
        m_current->setCurrentIndex(0);
        m_record->currentRangeIndex = 0;
        m_record->currentRange = RangeEntry(list, 0, m_record->currentRange);
    });
    // The four fields share one handler, which tells them apart by the widget's address. It runs
    // when editing ends, not at each key, so a half-typed number is not refused.
    for (QLineEdit* edit : {m_ratio, m_pt, m_ct, m_factor})
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { TakeEdit(edit); });
    connect(rangesAll, &QPushButton::clicked, this, [this] {
        if (m_page)
            m_page->ApplyRangesToAll();
    });
    connect(freqAll, &QPushButton::clicked, this, [this] {
        if (m_page)
            m_page->ApplyFrequencyFiltersToAll();
    });
    connect(lineAll, &QPushButton::clicked, this, [this] {
        if (m_page)
            m_page->ApplyLineFiltersToAll();
    });
    connect(scaleAll, &QPushButton::clicked, this, [this] {
        if (m_page)
            m_page->ApplyScalingToAll();
    });
}

// The record stays the caller's and must live as long as this page uses it. Its earlier contents
// give way to the defaults, so LoadControls has to follow for the controls to show them. The
// sensor is switched off first because the range list passed to the defaults depends on it.
void CChannelSet::Init(CHANNEL_SETTINGS* record, IDevice* device, int element)
{
    m_record = record;
    m_device = device;
    m_element = element;
    if (m_record) {
        m_record->sensorOn = 0;
        SetChannelDefaults(*m_record, GetRangeList());
    }
}

device::IDevController* CChannelSet::Controller() const
{
    return m_device ? sdk::QueryAs<device::IDevController>(m_device, IID_DEV_CONTROLLER) : nullptr;
}

// Gives -1 when the device or the record is missing; callers take any negative value as no list
// and leave the ranges alone.
int CChannelSet::GetRangeList() const
{
    if (!m_device || !m_record)
        return -1;
    // The qualification is needed: inside the class the plain name would find this method and not
    // the free function.
    return liftgauge::GetRangeList(m_record->sensorOn, Controller(), m_element);
}

// Replaces the entries only; the caller chooses the current index afterwards, because clear() has
// dropped it. Entries of the sensor list are shown in volts, those of other lists in amperes, so
// 0.5 reads "0.5000V" or "0.5000A".
void CChannelSet::FillCurrentRanges(int list)
{
    if (!m_record)
        return;
    m_current->setUpdatesEnabled(false);
    m_current->clear();
    for (double entry : CurrentRangeList(list))
        m_current->addItem(QString::asprintf(list == kSensorRangeList ? "%0.4fV" : "%0.4fA", entry));
    m_current->setUpdatesEnabled(true);
}

// Copies the record to the controls and never the other way. It must be called after each change
// of the record made outside the controls, as Init and the copies to all channels do.
void CChannelSet::LoadControls()
{
    if (!m_record)
        return;
    const CHANNEL_SETTINGS& r = *m_record;
    m_voltage->setCurrentIndex(r.voltageRangeIndex);
    m_sensor->setCurrentIndex(r.sensorOn ? 1 : 0);
    const int list = GetRangeList();
    if (list >= 0)
        FillCurrentRanges(list);
    // Set only after the list is filled, since filling it resets the box. When there is no range
    // list, the entries already in the box are kept.
    m_current->setCurrentIndex(r.currentRangeIndex);
    m_ratio->setText(Format4(r.sensorRatio));
    m_voltageFreq->setCurrentIndex(r.voltageFreqFilter);
    m_currentFreq->setCurrentIndex(r.currentFreqFilter);
    m_voltageLine->setCurrentIndex(r.voltageLineFilter);
    m_currentLine->setCurrentIndex(r.currentLineFilter);
    m_scaling->setCurrentIndex(r.scalingOn ? 1 : 0);
    m_pt->setText(Format4(r.ptRatio));
    m_ct->setText(Format4(r.ctRatio));
    m_factor->setText(Format4(r.scalingFactor));
}

// Checks one number field and stores it in the record, or shows the message of that field and puts
// the stored value back. The record changes only on success, so a refused text never reaches it.
void CChannelSet::TakeEdit(QLineEdit* edit)
{
    if (!m_record)
        return;
    bool number = false;
    double v = edit->text().trimmed().toDouble(&number);
    if (!number)
        v = 0; // a text that is not a number reads as 0 and is refused
    // The record holds floats: a value that would not stay finite as one is refused like 0.
    const bool representable = std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max();
    float* field = nullptr;
    bool ok = false;
    const wchar_t* message = nullptr;
    if (edit == m_ratio) {
        field = &m_record->sensorRatio;
        // Both ends are allowed: 0.0001 passes, 0 and 100000 are refused. The upper bound also
        // keeps the value within float, so no further test is needed here, and a NaN fails both
        // comparisons.
        ok = v >= 0.0001 && v <= 99999.9999;
        message = L"传感器比例范围0.0001-99999.9999！";
    } else {
        field = edit == m_pt   ? &m_record->ptRatio
                : edit == m_ct ? &m_record->ctRatio
                               : &m_record->scalingFactor;
        // The order matters: the cast is made only for a value that fits a float. 1e39 is refused
        // by representable; 1e-50 is above 0 as a double but becomes 0 as a float, and the last
        // test refuses it.
        ok = representable && v > 0 && static_cast<float>(v) > 0;
        message = edit == m_pt   ? L"电压互感器比例应大于0!"
                  : edit == m_ct ? L"电流互感器比例应大于0!"
                                 : L"缩放因数应大于0!";
    }
    if (ok) {
        *field = static_cast<float>(v);
        return;
    }
    wm::MessageBox(nullptr, message, L"参数非法", wm::MB_OK | wm::MB_ICONWARNING);
    // The field pointer still leads to the old value. It is shown with six decimals here, where
    // LoadControls shows four.
    edit->setText(QString::asprintf("%f", static_cast<double>(*field)));
}

// --- the measurement page -------------------------------------------------------------------------

CMeasureSet::CMeasureSet(QWidget* parent) : QWizardPage(parent), m_alive(std::make_shared<bool>(true))
{
    setObjectName(QStringLiteral("108"));
    setTitle(QStringLiteral("测量仪器参数"));
    auto* wiring = new QGroupBox(QStringLiteral("接线"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("单元:"), wiring));
    for (int k = 0; k < 7; ++k) {
        auto* b = Named(new QPushButton(QString::number(k + 1), wiring), kElementButtonIds[k]);
        b->setFixedSize(56, 26);
        buttons->addWidget(b);
        m_buttons[static_cast<std::size_t>(k)] = b;
        connect(b, &QPushButton::clicked, this, [this, k] { ChooseWiring(k); });
    }
    buttons->addStretch(1);
    auto* wl = new QVBoxLayout(wiring);
    wl->setContentsMargins(6, 4, 6, 0);
    wl->addLayout(buttons);
    // The 32 pixels are the gap of 2 and the label height of 30 that paintEvent uses; a change
    // there needs the same change here.
    wl->addSpacing(32); // the labels under the buttons are painted here, 2 pixels below them
    m_dataUnit = Named(new QComboBox(this), 10056);
    m_dataUnit->setMinimumWidth(90);
    m_rate = Combo(this, 10057, {QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("250")});
    auto* units = new QHBoxLayout;
    units->addWidget(new QLabel(QStringLiteral("数据单元:"), this));
    units->addWidget(m_dataUnit);
    units->addSpacing(24);
    units->addWidget(new QLabel(QStringLiteral("更新率:"), this));
    units->addWidget(m_rate);
    units->addWidget(new QLabel(QStringLiteral("ms"), this));
    units->addStretch(1);
    m_tabs = Named(new QTabWidget(this), 10015);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(wiring);
    layout->addLayout(units);
    layout->addWidget(m_tabs, 1);

    // An empty text, as a cleared list gives, is passed over so that it does not replace the unit
    // in the settings. FillDataUnits blocks this signal and stores the unit itself.
    connect(m_dataUnit, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (m_settings && !text.isEmpty())
            m_settings->dataUnit = GetDataUnit(text.toStdWString(), m_model.count);
    });
    connect(m_rate, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (m_settings)
            m_settings->updateRateMs = text.toInt();
    });
}

// The subscription's callback holds a pointer to this page, so it is taken back while the page and
// its device pointer still exist.
CMeasureSet::~CMeasureSet()
{
    *m_alive = false;
    if (m_device && !m_subscription.empty())
        m_device->Unsubscribe(m_subscription);
}

// The settings must not be null and must outlive the page's use of them, as the channel tabs later
// point into them. The model starts afresh with the element count held between 0 and kMaxElements.
// The device may be null; the page then gets no events.
void CMeasureSet::Bind(LIFT_TEST_SETTINGS* settings, IDevice* device, int elementCount)
{
    m_settings = settings;
    m_settings->updateRateMs = 250;
    m_settings->wiring.fill(0);
    // The old subscription belongs to the old device, so it is cancelled before m_device is
    // replaced.
    if (m_device && !m_subscription.empty())
        m_device->Unsubscribe(m_subscription);
    m_subscription.clear();
    m_device = device;
    m_model = WiringModel{};
    m_model.count = std::clamp(elementCount, 0, kMaxElements);
    if (m_device) {
        // On the device's thread: only a copy of the input information leaves it, queued to this page.
        std::weak_ptr<bool> alive = m_alive;
        // The callback gets a weak pointer, which does not keep the flag in existence and expires
        // once the page's own pointer is gone. It is tested on the event and again when the queued
        // call runs, because the page can be closed in between.
        m_subscription = m_device->Subscribe(DevEvent::SettingsChanged, [this, alive](void*) {
            if (alive.expired())
                return;
            QMetaObject::invokeMethod(
                this,
                [this, alive] {
                    if (!alive.expired())
                        OnDeviceInfoChanged();
                },
                Qt::QueuedConnection);
        });
    }
}

// Fetches the input information into a temporary buffer and adopts it only when it could be read
// whole. A missing device, a result other than 0 or an empty buffer leaves the model as it was.
void CMeasureSet::OnDeviceInfoChanged()
{
    if (!m_device)
        return;
    Utility::SmartPtr<Utility::MemBuffer> holder(new Utility::MemBuffer);
    Utility::MemBuffer* buffer = holder.get();
    if (m_device->GetInfoData(2, &buffer, 0) != 0 || !buffer || !buffer->GetBuffer())
        return;
    bool mixing = false;
    // The reading works on copies that start from the present values, so a failed reading cannot
    // leave the model half changed.
    WiringCodes wiring = m_model.wiring;
    std::array<float, 7> values = m_values;
    if (ReadInputInformation(static_cast<const std::uint8_t*>(buffer->GetBuffer()), buffer->GetSize(),
                             m_model.count, mixing, wiring, values))
        TakeInputInformation(mixing, wiring, values);
}

void CMeasureSet::TakeInputInformation(bool mixing, WiringCodes wiring, std::array<float, 7> values)
{
    m_model.mixing = mixing;
    m_model.wiring = wiring;
    m_values = values;
    // Only elements already entered in the map get their new value; OpenOnce decides which ones
    // are in it. The repaint then shows labels for the new wiring.
    for (auto& [element, value] : m_model.elements)
        value = m_values[static_cast<std::size_t>(element)];
    update();
}

// The device data is read and the tabs are built at the first showing only, so going back and
// forth keeps what the user entered. The wiring is copied to the settings at each showing, since a
// device event may have changed the model meanwhile.
void CMeasureSet::initializePage()
{
    if (!m_opened)
        OpenOnce();
    if (m_settings)
        m_settings->wiring = m_model.wiring;
}

void CMeasureSet::OpenOnce()
{
    m_opened = true;
    // Choosing entry 2, "250", raises the text signal and so also writes 250 to the settings, the
    // same rate that Bind sets.
    m_rate->setCurrentIndex(2);
    if (!m_wireType)
        m_wireType = new CWireType(this);
    // What the instrument says of its wiring and cards, before any change event.
    OnDeviceInfoChanged();
    // Comes after the device information, because the list of data units built in here depends on
    // the wiring just read. The map is filled last, when both the values and the installed
    // elements are known.
    ReadInstalledElements();
    m_model.elements.clear();
    for (int e = 0; e < m_model.count; ++e)
        if (m_installed[static_cast<std::size_t>(e)])
            m_model.elements[e] = m_values[static_cast<std::size_t>(e)];
    update();
}

// First enables the buttons by element count alone. Without a connected device it stops there,
// with no tabs and no data units; otherwise BuildElementPages also disables the buttons of
// elements that are not installed.
void CMeasureSet::ReadInstalledElements()
{
    for (int k = 0; k < 7; ++k)
        m_buttons[static_cast<std::size_t>(k)]->setEnabled(k < m_model.count);
    if (!m_device || !m_device->IsConnected())
        return;
    // Cleared first, so that without a controller every element counts as not installed.
    m_installed.fill(0);
    if (auto* c = sdk::QueryAs<device::IDevController>(m_device, IID_DEV_CONTROLLER))
        c->GetElementInstalledList(m_installed.data(), 7);
    BuildElementPages();
    FillDataUnits();
}

// Makes a tab for each installed element and notes its element, as tab and element numbers part at
// the first gap: with elements 0, 2 and 3 installed, tab 1 belongs to element 2. Needs the
// settings to be bound.
void CMeasureSet::BuildElementPages()
{
    m_tabElements.clear();
    for (int e = 0; e < 7; ++e) {
        const bool installed = e < m_model.count && m_installed[static_cast<std::size_t>(e)];
        if (!installed) {
            m_buttons[static_cast<std::size_t>(e)]->setEnabled(false);
            continue;
        }
        // A reference to the array's slot, so that the new page is kept there; the tab widget is
        // its Qt parent and deletes it.
        auto*& page = m_channels[static_cast<std::size_t>(e)];
        if (!page)
            page = new CChannelSet(m_tabs);
        page->SetPage(this);
        // Init puts the defaults into the settings' own record, and only then can LoadControls
        // show them.
        page->Init(&m_settings->channels[static_cast<std::size_t>(e)], m_device, e);
        page->LoadControls();
        m_tabs->addTab(page, QStringLiteral("单元%1").arg(e + 1));
        m_tabElements.push_back(e);
    }
    if (m_tabs->count() > 0)
        m_tabs->setCurrentIndex(0);
}

// Rebuilds the names for the present wiring and always goes back to the first one. The signal is
// blocked because clearing and adding would report passing texts; the final unit is stored once at
// the end.
void CMeasureSet::FillDataUnits()
{
    const QSignalBlocker quiet(m_dataUnit);
    m_dataUnit->clear();
    for (const std::wstring& name : DataUnitNames(m_model.wiring, m_model.count, m_installed))
        m_dataUnit->addItem(QString::fromStdWString(name));
    m_dataUnit->setCurrentIndex(0);
    if (m_settings)
        m_settings->dataUnit = GetDataUnit(m_dataUnit->currentText().toStdWString(), m_model.count);
}

void CMeasureSet::ChooseWiring(int element)
{
    if (!m_wireType)
        m_wireType = new CWireType(this);
    // The chooser opens at the same place for each element, measured from the lower left corner of
    // the first button: a corner at (400, 300) puts it at (250, 328).
    const QPoint corner = m_buttons[0]->mapToGlobal(QPoint(0, m_buttons[0]->height()));
    m_wireType->m_x = corner.x() - 150;
    m_wireType->m_y = corner.y() + 28;
    const int code = m_model.wiring[static_cast<std::size_t>(element)];
    // A wiring code without a picture preselects the first one. That is only the highlight: if the
    // chooser is dismissed, the wiring stays unchanged.
    m_wireType->SetSelection(code >= 0 && code <= 4 ? code : 0);
    if (m_wireType->exec() != QDialog::Accepted)
        return;
    TakeWiring(element, m_wireType->GetSelection());
}

// The model decides whether the wiring fits. If it refuses, the user sees the box and the settings
// keep their wiring. An index outside 0 to 4 returns false without a box.
bool CMeasureSet::TakeWiring(int element, int pictureIndex)
{
    if (pictureIndex < 0 || pictureIndex > 4)
        return false;
    if (!m_model.ApplyWiring(element, kWiringCodeOfPicture[pictureIndex])) {
        wm::MessageBox(nullptr, L"接线方式有误,请核对后重新设置！", L"设置错误",
                       wm::MB_OK | wm::MB_ICONINFORMATION);
        return false;
    }
    if (m_settings)
        m_settings->wiring = m_model.wiring;
    // The names of the data units depend on the wiring, so each accepted change builds the list
    // again and with it resets the chosen unit to the first.
    FillDataUnits();
    update();
    return true;
}

void CMeasureSet::paintEvent(QPaintEvent* event)
{
    QWizardPage::paintEvent(event);
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    // The buttons lie inside the group box, so their corners are mapped to the page, on which the
    // labels are painted.
    const auto rectOf = [this](int e) {
        QPushButton* b = m_buttons[static_cast<std::size_t>(e)];
        const QPoint topLeft = b->mapTo(this, QPoint(0, b->height() + 2));
        return QRect(topLeft.x(), topLeft.y(), b->width(), 30);
    };
    for (const WiringLabel& label : WiringLabels(m_model.wiring, m_model.count)) {
        const QRect first = rectOf(label.first), last = rectOf(label.last);
        // Spans a group from its first to its last button. QRect::right() is the last pixel
        // inside, hence the + 1: with 56 pixel buttons at 100 and 162, right() is 217 and the
        // width 118. The brackets take the outer 5 pixels on each side, 100 to 104 and 213 to 217.
        const QRect area(first.left(), first.top(), last.right() - first.left() + 1, 30);
        if (label.bracket) {
            p.drawText(QRect(first.left(), first.top(), 5, 30), Qt::AlignCenter, QStringLiteral("["));
            p.drawText(QRect(last.right() - 4, first.top(), 5, 30), Qt::AlignCenter, QStringLiteral("]"));
        }
        p.drawText(area, Qt::AlignCenter, QString::fromStdWString(label.text));
    }
}

// Finds the page through the element noted for the tab. Without a valid current tab it takes the
// first tab's page, and with no tabs at all it gives null, which callers must test.
CChannelSet* CMeasureSet::ShownChannel() const
{
    const int tab = m_tabs->currentIndex();
    if (tab < 0 || static_cast<std::size_t>(tab) >= m_tabElements.size())
        return m_tabElements.empty() ? nullptr : m_channels[static_cast<std::size_t>(m_tabElements.front())];
    return m_channels[static_cast<std::size_t>(m_tabElements[static_cast<std::size_t>(tab)])];
}

// The given function decides which fields are copied. The source is skipped, and each target
// reloads its controls because the copy changes only its record.
void CMeasureSet::CopyToAll(void (*copy)(const CHANNEL_SETTINGS&, CHANNEL_SETTINGS&))
{
    CChannelSet* a = ShownChannel();
    if (!a || !a->Record())
        return;
    for (int e : m_tabElements) {
        CChannelSet* b = m_channels[static_cast<std::size_t>(e)];
        if (b == a || !b->Record())
            continue;
        copy(*a->Record(), *b->Record());
        b->LoadControls();
    }
}

void CMeasureSet::ApplyFrequencyFiltersToAll()
{
    CopyToAll(&CopyFrequencyFilters);
}

void CMeasureSet::ApplyLineFiltersToAll()
{
    CopyToAll(&CopyLineFilters);
}

void CMeasureSet::ApplyScalingToAll()
{
    CopyToAll(&CopyScaling);
}

// Does not go through CopyToAll, because a range index is tied to a range list and elements may
// have different lists. Without a list for the source nothing is copied.
void CMeasureSet::ApplyRangesToAll()
{
    CChannelSet* a = ShownChannel();
    if (!a || !a->Record())
        return;
    const int listA = a->GetRangeList();
    if (listA < 0)
        return;
    for (int e : m_tabElements) {
        CChannelSet* b = m_channels[static_cast<std::size_t>(e)];
        if (b == a || !b->Record())
            continue;
        device::IDevController* c =
            m_device ? sdk::QueryAs<device::IDevController>(m_device, IID_DEV_CONTROLLER) : nullptr;
        // The target's list is passed as a function of the record, so CopyRanges can ask for it
        // with whatever sensor switch the record then holds, for this element's own number.
        CopyRanges(*a->Record(), listA, *b->Record(),
                   [c, e](const CHANNEL_SETTINGS& r) { return GetRangeList(r.sensorOn, c, e); });
        b->LoadControls();
    }
}

} // namespace liftgauge
