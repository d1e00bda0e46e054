#pragma once

// The records that a ride-through test view shares with its panes, its settings form and its analysis.
// Plain values without Qt, so that the analysis (which has no Qt) reads the same settings record.

#include <string>

// What every status listener is told: 0 test not started, 1 running, 2 paused; the element and group
// counts come from the device information.
struct TestStatusInfo {
    int status = 0;
    int elementCount = 0;
    int groupCount = 0;
};

// What the progress window shows.
struct TestProgressInfo {
    std::wstring caption;
    int percent = 0;
    // Non-zero: the window shows the percentage; zero: the elapsed time and the auto-stop warning.
    int showPercent = 0;
    std::wstring statusText = L"测试未开始";
    double elapsedSeconds = 0;
    int autoStopSeconds = 0;
};

// The test parameters, kept in Config/LVRT.ini by the settings form.
struct TestSettings {
    double ratedVoltage = 0;    // rated phase voltage, V ("RateU")
    double ratedPower = 0;      // rated power, W (the file keeps kilowatts: "RateP")
    double reactiveCurrent = 0; // reactive current to inject, A ("RateQ")
    double dropVoltage = 0;    // dip threshold between lines, V ("DropDownU"): a dip is where U1+ is below it
    int dcElement = 3;         // 0-based element that carries the DC-link voltage
    std::string dataDirPath;   // folder of the test-data cache, ends in '/' ("datadirpath")
    int groupFirstElement = 3; // 0-based first element of the first 3P4W or 3V3A group
    int groupCount = 0;        // number of groups wired 3P4W or 3V3A
    int autoStopSeconds = 59;  // online test duration, 5..59 s ("AutoStopTimeLong")
    int lightLoad = 0;         // 1 light-load test, 0 heavy-load test
};
