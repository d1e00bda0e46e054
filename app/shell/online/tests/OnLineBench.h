#pragma once

// Simulated analysers on loopback addresses of their own, their device objects and the simulators' own
// values as the oracle, for the online testing dialog. Made on the test's thread, which plays the
// user-interface thread (a QApplication must exist).

#include "app/device/QwDevice.h"
#include "app/shell/online/COnLineTestingDlg.h"
#include "app/shell/services/MeasuredValueText.h"
#include "compat/winmsg/WinMsg.h"
#include "sim/analyser/Blocks.h"
#include "tests/support/SimProcess.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace onlinetest {

// The simulator's own values for an analyser started with these elements and motor input.
struct Oracle {
    Oracle(std::uint32_t elements, bool motor)
        : encoder([&] {
              sim::analyser::BlockSettings s;
              s.elements = elements;
              s.groups = elements <= 5 ? 2 : 3;
              s.channelEnable.assign(elements, 1);
              s.extraTrace = motor;
              return s;
          }())
    {
    }
    double P(int e) const { return encoder.measurements().element(e).normal[sim::analyser::layout::p]; }
    double U(int e) const { return encoder.measurements().element(e).normal[sim::analyser::layout::u_rms]; }
    double SigmaP(int g) const
    {
        return encoder.measurements().group(g).sums[sim::analyser::layout::sigma_p];
    }
    double Pm() const { return encoder.measurements().motor().values[sim::analyser::layout::pm]; }
    sim::analyser::BlockEncoder encoder;
};

class Analyser {
public:
    Analyser(const char* address, std::uint32_t elements, bool motor, const wchar_t* model,
             const wchar_t* name)
        : sim({"--address", address, "--elements", std::to_string(elements), "--extra-trace",
               motor ? "1" : "0"}),
          oracle(elements, motor), m_name(name)
    {
        DeviceCreateInfo info;
        info.name = m_name.c_str();
        info.model = model;
        info.ethernet.SetHost(address);
        info.ethernet.port = sim.started() ? sim.port() : 1;
        device.Create(&info);
    }
    ~Analyser() { device.Close(true); }

    support::SimProcess sim;
    Oracle oracle;
    device::QwDevice device;

private:
    std::wstring m_name;
};

// Records every message box and answers OK.
struct Boxes {
    Boxes()
    {
        previous = compat::winmsg::SetAsker([this](const compat::winmsg::Question& q) {
            std::scoped_lock lock(m);
            texts.push_back(q.text);
            return compat::winmsg::IDOK;
        });
    }
    ~Boxes() { compat::winmsg::SetAsker(previous); }
    std::vector<std::wstring> Texts()
    {
        std::scoped_lock lock(m);
        return texts;
    }
    std::mutex m;
    std::vector<std::wstring> texts;
    compat::winmsg::Asker previous;
};

// Runs the user-interface thread's events and the sends made to it until done() holds; false after limit.
inline bool Pump(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        compat::winmsg::ServePendingSends();
        compat::winmsg::WaitServingSends([] { return false; }, std::chrono::milliseconds(5));
    }
    return true;
}

inline std::string Text(double v)
{
    return FormatMeasuredValue(v);
}

// The formulas of the two-analyser test: device 1 has 4 elements and a motor card, device 2 has 6
// elements and none.
//   η1 = D2(P6) / D1(P1)      η2 = D2(P∑B) / D1(P∑A)    η3 = D1(Pm) / D2(P∑A)
//   η4 = D1(P2) / D2(P5)      η5 = Udef1 / "1" with Udef1 = D1(P1) + D1(P2) + D2(P3)
//   η6 = D1(-Pm) / D1(|Pm|)
inline void ChooseFormulas(online::COnLineConfigurationDlg& f)
{
    using namespace online;
    const int d1 = kOpDevice1, d2 = kOpDevice2;
    const int picks[][2] = {{1017, d2 + 5},   {1018, d1},     {1019, d2 + 8},  {1020, d1 + 7},
                            {1021, d1 + 10},  {1022, d2 + 7}, {1023, d1 + 1},  {1024, d2 + 4},
                            {1025, kOpUdef1}, {1026, kOpOne}, {1027, d1 + 12}, {1028, d1 + 11},
                            {1029, d1},       {1030, d1 + 1}, {1041, d2 + 2}};
    for (const auto& p : picks)
        f.SelectOperand(p[0], p[1]);
}

inline std::array<double, 6> ExpectedEta(const Oracle& a, const Oracle& b)
{
    const double udef1 = ((0 + a.P(0)) + a.P(1)) + b.P(2);
    return {b.P(5) / a.P(0), b.SigmaP(1) / a.SigmaP(0),  a.Pm() / b.SigmaP(0), a.P(1) / b.P(4),
            udef1 / 1.0,     -a.Pm() / std::fabs(a.Pm())};
}

} // namespace onlinetest
