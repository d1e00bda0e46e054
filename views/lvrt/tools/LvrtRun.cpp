// LvrtRun: a ride-through recording judged from a shell as the test view judges it.
//
//   LvrtRun --csv <file.csv> | --files <a.qwd,b.qwd,...> | --online <host[:port]> --seconds <n>
//           [--dc <element>] [--save <folder>] [--load | --noload]
//           [--rate-u V] [--rate-p kW] [--rate-q A] [--drop-u V] [--heavy]
//
// Values not given come from the settings file (Config/LVRT.ini of the data folder). Prints the record
// counts and every result field as name=value, the figures the test view's report prints (the evaluation of
// the marks the automatic search found), then the search's own figures where it reckons otherwise as
// Search.name=value; a refused recording prints its message and exits with 1.
// Record files are first checked as an import checks them (one continuous recording of the instrument the
// first file names): a refused set prints the import's message.
//
// --online records on a QW750-series analyser as an online test does: the storage set-up, n seconds of
// recording, the stop and the FTP download (account and port from Config/Ftp.ini) into the data folder's
// app_data/LVRT/online/, then the analysis of the downloaded files as --files does it. The download's
// progress goes to stderr; --save keeps copies of the files in a folder (named with the storage stem), which
// leave the data folder when the run ends. --dc names the 0-based element of the DC link (-1 none).

#include "app/device/CQwInfo.h"
#include "app/device/Qw750Device.h"
#include "app/sdk/DeviceCreateInfo.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "data/Qw75FileLoad.h"
#include "views/lvrt/analysis/LvrtAnalyzer.h"
#include "views/lvrt/analysis/Qw75FileSet.h"
#include "views/lvrt/online/OnlineAnalystControl.h"
#include "views/lvrt/settings/SettingsFile.h"

#include <cmath>
#include <codecvt>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <locale>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Narrow(const std::wstring& text)
{
    std::wstring_convert<std::codecvt_utf8<wchar_t>> convert;
    return convert.to_bytes(text);
}

// Paths and names are UTF-8 on the command line and in the data folder.
std::wstring Wide(const std::string& text)
{
    return Utility::stringToWstring(text, Utility::lenientConversion);
}

std::vector<std::string> Split(const std::string& list)
{
    std::vector<std::string> out;
    size_t from = 0;
    while (from <= list.size()) {
        const size_t comma = list.find(',', from);
        const std::string piece =
            list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (!piece.empty())
            out.push_back(piece);
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    return out;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: LvrtRun --csv <file> | --files <a,b,...> | --online <host[:port]> --seconds <n> "
                 "[--dc <e>] [--save <folder>] [--load|--noload] [--rate-u V] [--rate-p kW] [--rate-q A] "
                 "[--drop-u V] [--heavy]\n");
    return 2;
}

struct Online {
    std::string host;
    int port = 9988;
    int seconds = 0;
    int dcElement = -1;
    std::string saveFolder;
};

// The recording made on the instrument and downloaded: the local files, or empty after a refusal, which it
// prints. The control (which deletes its downloads when it goes) and the device stay with the caller.
std::vector<std::string> RecordOnline(const Online& online, device::Qw750Device& device,
                                      lvrt::COnlineAnalystControl& control)
{
    const std::wstring name = L"QW750-IP:" + Wide(online.host);
    DeviceCreateInfo info;
    info.name = name.c_str();
    info.model = L"QW750";
    info.ethernet.SetHost(online.host.c_str());
    info.ethernet.port = online.port;
    if (!device.Create(&info) || !device.Connect(L"LvrtRun")) {
        std::printf("设备连接失败\n");
        return {};
    }
    const std::string folder = Utility::JoinPath(Utility::GetAppDataFolder(), "LVRT/online/");
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    control.Init(&device, device.Cache(), online.dcElement);
    std::wstring error;
    if (!control.StartStorage(Wide(folder), error)) {
        std::printf("%s\n", Narrow(error).c_str());
        return {};
    }
    std::this_thread::sleep_for(std::chrono::seconds(online.seconds));
    control.SetProgressCallback(std::make_shared<lvrt::COnlineAnalystControl::ProgressCallback>(
        [](const double* value) { std::fprintf(stderr, "download=%.4f\n", *value); }));
    if (!control.StopAndDownload(error)) {
        std::printf("%s\n", error.empty() ? "下载失败" : Narrow(error).c_str());
        return {};
    }
    control.ResetProgressCallback();
    std::vector<std::string> files;
    for (const std::wstring& local : control.LocalFiles())
        files.push_back(Narrow(local));
    if (!control.FailedNames().empty()) {
        std::printf("%s\n", "下载失败");
        return {};
    }
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    bool csv = false;
    bool load = true;
    Online online;
    TestSettings settings;
    lvrt::LoadSettingsFile(settings, lvrt::SettingsFilePath());
    // The settings form marks every loaded test as light-load.
    settings.lightLoad = 1;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        const bool hasValue = k + 1 < argc;
        if (arg == "--csv" && hasValue) {
            files = {argv[++k]};
            csv = true;
        } else if (arg == "--files" && hasValue) {
            files = Split(argv[++k]);
        } else if (arg == "--online" && hasValue) {
            const std::string target = argv[++k];
            const size_t colon = target.rfind(':');
            online.host = target.substr(0, colon);
            if (colon != std::string::npos)
                online.port = std::atoi(target.c_str() + colon + 1);
        } else if (arg == "--seconds" && hasValue) {
            online.seconds = std::atoi(argv[++k]);
        } else if (arg == "--dc" && hasValue) {
            online.dcElement = std::atoi(argv[++k]);
        } else if (arg == "--save" && hasValue) {
            online.saveFolder = argv[++k];
        } else if (arg == "--load") {
            load = true;
        } else if (arg == "--noload") {
            load = false;
        } else if (arg == "--heavy") {
            settings.lightLoad = 0;
        } else if (arg == "--rate-u" && hasValue) {
            settings.ratedVoltage = std::strtod(argv[++k], nullptr);
        } else if (arg == "--rate-p" && hasValue) {
            settings.ratedPower = std::strtod(argv[++k], nullptr) * 1000;
        } else if (arg == "--rate-q" && hasValue) {
            settings.reactiveCurrent = std::strtod(argv[++k], nullptr);
        } else if (arg == "--drop-u" && hasValue) {
            settings.dropVoltage = std::strtod(argv[++k], nullptr);
        } else {
            return Usage();
        }
    }
    if (!online.host.empty() && (!files.empty() || online.seconds <= 0 || online.port <= 0))
        return Usage();
    // Declared before the analysis so that the downloads outlive it.
    device::Qw750Device device;
    lvrt::COnlineAnalystControl control;
    if (!online.host.empty()) {
        files = RecordOnline(online, device, control);
        if (files.empty())
            return 1;
        for (const std::string& file : files)
            std::fprintf(stderr, "downloaded=%s\n", file.c_str());
        if (!online.saveFolder.empty()) {
            control.SaveData(Wide(online.saveFolder), control.StorageStem());
            if (!control.WaitSave()) {
                std::printf("保存数据失败\n");
                return 1;
            }
        }
    }
    if (files.empty())
        return Usage();

    lvrt::CLVRTAnalyzer analyzer;
    std::wstring refusal;
    // The record files name their instrument: its information stands for the device of an offline test.
    CQwInfo deviceInfo;
    data::CFileLoad_75 first;
    if (csv) {
        analyzer.SetSettings(settings);
    } else {
        first.SetFileName(files.front());
        IQwInfo* info = first.Open() == 1 ? lvrt::ReadFileDeviceInfo(first, deviceInfo) : nullptr;
        if (!info || !analyzer.Prepare(info, 1, settings)) {
            std::printf("数据导入失败!\n");
            return 1;
        }
        // The files are checked as the import checks them: one recording of that instrument.
        tabulon::ReaderRef<lvrt::QW75_multi_file_reader> check(new lvrt::QW75_multi_file_reader);
        if (const int code = check->Open(files, info); code != tabulon::kReaderOk) {
            std::printf("%s\n", lvrt::OpenResultText(code));
            return 1;
        }
    }
    auto set = analyzer.CreateDataSet(L"TEST1");
    const bool parsed = analyzer.ParseFiles(*set, files, -1, {}, [&](const std::wstring& m) { refusal = m; });
    if (!parsed) {
        std::printf("%s\n",
                    refusal.empty() ? "加载文件失败,文件异常或可用进程空间不足!" : Narrow(refusal).c_str());
        return 1;
    }
    RideThroughResult r = set->AnalyzeDip(settings.ratedVoltage, settings.dropVoltage,
                                          settings.reactiveCurrent, settings.ratedPower);
    // The test view takes the response from the dip start in a light-load test, else from the end of the
    // pre-dip window.
    r.QRespondStart = settings.lightLoad ? r.StartLowTime : r.BeforeDropEnd;
    // The figures are the report's: the evaluation of the marks the search found (the recovery speed over
    // the power before the dip, the disturbance from the dip's start). The search's own reckoning of those
    // follows on lines of its own.
    const RideThroughResult search = r;
    set->Evaluate(r);

    std::printf("test=%s\n", load ? "load" : "noload");
    std::printf("sequence_records=%zu\n", set->SequenceCount());
    std::printf("instrument_records=%zu\n", set->InstrumentSequenceCount());
    std::printf("half_cycle_records=%zu\n", set->HalfCycleCount());
    std::printf("full_cycle_records=%zu\n", set->FullCycleCount());
    // The element that carried the DC link (0-based; -1 none).
    std::printf("dc_element=%d\n", set->dcElement());
    // A figure measured from a dip (or from the voltage's return, or from the reactive response to it)
    // that the recording does not hold is printed empty, never as a number of nothing. Without a dip the
    // after-dip means are those of the whole recording.
    using Needs = LvrtNeeds;
    struct Field {
        const char* name;
        double value;
        Needs needs;
    };
    // What the recording does not show, one finding a line, as the test view says it after its parse.
    if (const std::wstring findings = LvrtFindings(r); !findings.empty())
        std::printf("%s\n", Narrow(findings).c_str());
    const Field fields[] = {
        {"BeforeDropEnd", r.BeforeDropEnd, Needs::Dip},
        {"StartLowTime", r.StartLowTime, Needs::Dip},
        {"EndLowTime", r.EndLowTime, Needs::Dip},
        {"AfterDropStart", r.AfterDropStart, Needs::Recovery},
        {"QRespondStart", r.QRespondStart, Needs::Dip},
        {"QRespondEnd", r.QRespondEnd, Needs::Response},
        {"IQWindowEnd", r.IQWindowEnd, Needs::ResponseWindow},
        {"PRestoreStart", r.PRestoreStart, Needs::Dip},
        {"PRestoreEnd", r.PRestoreEnd, Needs::PowerRecovery},
        {"RateU", r.RateU, Needs::Nothing},
        {"P", r.P, Needs::Nothing},
        {"DropDownU", r.DropDownU, Needs::Nothing},
        {"BeforeDropUa", r.BeforeDropUa, Needs::Dip},
        {"BeforeDropUb", r.BeforeDropUb, Needs::Dip},
        {"BeforeDropUc", r.BeforeDropUc, Needs::Dip},
        {"BeforeDropIa", r.BeforeDropIa, Needs::Dip},
        {"BeforeDropIb", r.BeforeDropIb, Needs::Dip},
        {"BeforeDropIc", r.BeforeDropIc, Needs::Dip},
        {"BeforeDropU1", r.BeforeDropU1, Needs::Dip},
        {"BeforeDropP", r.BeforeDropP, Needs::Dip},
        {"BeforeDropQ", r.BeforeDropQ, Needs::Dip},
        {"BetweenUa", r.BetweenUa, Needs::Dip},
        {"BetweenUb", r.BetweenUb, Needs::Dip},
        {"BetweenUc", r.BetweenUc, Needs::Dip},
        {"BetweenIa", r.BetweenIa, Needs::Dip},
        {"BetweenIb", r.BetweenIb, Needs::Dip},
        {"BetweenIc", r.BetweenIc, Needs::Dip},
        {"OnDropU1", r.OnDropU1, Needs::Dip},
        {"BetweenP", r.BetweenP, Needs::Dip},
        {"BetweenQ", r.BetweenQ, Needs::Dip},
        {"AfterDropUa", r.AfterDropUa, Needs::AfterWindow},
        {"AfterDropUb", r.AfterDropUb, Needs::AfterWindow},
        {"AfterDropUc", r.AfterDropUc, Needs::AfterWindow},
        {"AfterDropIa", r.AfterDropIa, Needs::AfterWindow},
        {"AfterDropIb", r.AfterDropIb, Needs::AfterWindow},
        {"AfterDropIc", r.AfterDropIc, Needs::AfterWindow},
        {"AfterDropU1", r.AfterDropU1, Needs::AfterWindow},
        {"AfterDropP", r.AfterDropP, Needs::AfterWindow},
        {"AfterDropQ", r.AfterDropQ, Needs::AfterWindow},
        {"IQRespondAve", r.IQRespondAve, Needs::ResponseWindow},
        {"IQRespondMax", r.IQRespondMax, Needs::ResponseWindow},
        {"QRespondTime", r.QRespondTime, Needs::Response},
        {"PRestoreTime", r.PRestoreTime, Needs::PowerRecovery},
        {"PRespondSpeed", r.PRespondSpeed, Needs::PowerRecovery},
        {"KeepTimes", r.KeepTimes, Needs::Recovery},
    };
    // A figure that is not shown is printed empty (the finding above says why); the recovery's figures of
    // a power that never got back carry the note beside them.
    const auto print = [](const char* prefix, const RideThroughResult& of, const Field& f) {
        if (LvrtFigureExists(of, f.needs) && f.value != kLvrtMissing && !std::isnan(f.value)) {
            const wchar_t* note = LvrtFigureNote(of, f.needs);
            std::printf("%s%s=%.6f%s%s\n", prefix, f.name, f.value, note ? " " : "",
                        note ? Narrow(note).c_str() : "");
        } else {
            std::printf("%s%s=\n", prefix, f.name);
        }
    };
    for (const Field& f : fields)
        print("", r, f);
    // The automatic search's own figures where it reckons otherwise than the evaluation: the pre-dip window
    // up to the last full-voltage record before the dip's first low one, the return at the first record
    // back at full voltage, the disturbance from the pre-dip window's end, the recovery speed over the
    // power at the recovery's start, the support's mean and largest value over its runs.
    const Field searched[] = {
        {"BeforeDropEnd", search.BeforeDropEnd, Needs::Dip},
        {"AfterDropStart", search.AfterDropStart, Needs::Recovery},
        {"KeepTimes", search.KeepTimes, Needs::Recovery},
        {"IQRespondAve", search.IQRespondAve, Needs::ResponseWindow},
        {"IQRespondMax", search.IQRespondMax, Needs::ResponseWindow},
        {"PRespondSpeed", search.PRespondSpeed, Needs::PowerRecovery},
    };
    for (const Field& f : searched)
        print("Search.", search, f);
    return 0;
}
