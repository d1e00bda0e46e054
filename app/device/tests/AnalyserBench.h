#pragma once

// A simulated analyser (qwsim started with the given arguments on a free port) and a device of family
// Device set up to reach it, with the headless main window and host a device needs; the message boxes the
// device asks are answered OK and kept.

#include "app/device/tests/TestHost.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/SimProcess.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace devtest {

template <class Device> struct AnalyserBench {
    AnalyserBench(std::vector<std::string> simArgs, const wchar_t* name, const wchar_t* model, int seven = 0)
        : sim(std::move(simArgs))
    {
        compat::winmsg::SetAsker([this](const compat::winmsg::Question& q) {
            std::scoped_lock lock(boxLock);
            boxes.push_back(q.text);
            return compat::winmsg::IDOK;
        });
        info.name = name;
        info.model = model;
        info.senvenChannel = seven;
        info.ethernet.SetHost("127.0.0.1");
        info.ethernet.port = sim.started() ? sim.port() : 1;
        info.host = &host;
    }
    ~AnalyserBench() { compat::winmsg::SetAsker({}); }

    std::vector<std::wstring> Boxes()
    {
        std::scoped_lock lock(boxLock);
        return boxes;
    }
    // A query on the device's link: its reply.
    std::string Ask(const std::string& command)
    {
        std::string reply;
        device.RunOnLink([&] { return device.Comm()->SendCmdAndGetResStr(command, reply, true); });
        return reply;
    }
    // A command without a reply on the device's link: its result code.
    int Tell(const std::string& command)
    {
        std::string reply;
        return device.RunOnLink([&] { return device.Comm()->SendCmdAndGetResStr(command, reply, false); });
    }
    int PopupCount(const std::wstring& text)
    {
        const auto popups = window.Popups();
        return static_cast<int>(std::count(popups.begin(), popups.end(), text));
    }
    bool Connect() { return sim.started() && device.Create(&info) && device.Connect(L"view"); }

    compat::winmsg::HeadlessUser user;
    MainWindow window;
    TestHost host;
    support::SimProcess sim;
    DeviceCreateInfo info;
    std::mutex boxLock;
    std::vector<std::wstring> boxes;
    Device device;
};

} // namespace devtest
