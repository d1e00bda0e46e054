// LvrtRun: a ride-through recording judged from a shell as the test view judges it.
//
//   LvrtRun --csv <file.csv> | --files <a.qwd,b.qwd,...>  [--load | --noload]
//           [--rate-u V] [--rate-p kW] [--rate-q A] [--drop-u V] [--heavy]
//
// Values not given come from the settings file (Config/LVRT.ini of the data folder). Prints the record
// counts and every result field as name=value; a refused recording prints its message and exits with 1.

#include "app/device/CQwInfo.h"
#include "data/Qw75FileLoad.h"
#include "views/lvrt/analysis/LvrtAnalyzer.h"
#include "views/lvrt/settings/SettingsFile.h"

#include <codecvt>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <string>
#include <vector>

namespace {

std::string Narrow(const std::wstring& text)
{
    std::wstring_convert<std::codecvt_utf8<wchar_t>> convert;
    return convert.to_bytes(text);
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
    std::fprintf(stderr, "usage: LvrtRun --csv <file> | --files <a,b,...> [--load|--noload] [--rate-u V] "
                         "[--rate-p kW] [--rate-q A] [--drop-u V] [--heavy]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    bool csv = false;
    bool load = true;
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
    if (files.empty())
        return Usage();

    auto& analyzer = lvrt::CLVRTAnalyzer::Instance();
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

    std::printf("test=%s\n", load ? "load" : "noload");
    std::printf("sequence_records=%zu\n", set->SequenceCount());
    std::printf("instrument_records=%zu\n", set->InstrumentSequenceCount());
    std::printf("half_cycle_records=%zu\n", set->HalfCycleCount());
    std::printf("full_cycle_records=%zu\n", set->FullCycleCount());
    struct Field {
        const char* name;
        double value;
    };
    const Field fields[] = {
        {"BeforeDropEnd", r.BeforeDropEnd},
        {"StartLowTime", r.StartLowTime},
        {"EndLowTime", r.EndLowTime},
        {"AfterDropStart", r.AfterDropStart},
        {"QRespondStart", r.QRespondStart},
        {"QRespondEnd", r.QRespondEnd},
        {"IQWindowEnd", r.IQWindowEnd},
        {"PRestoreStart", r.PRestoreStart},
        {"PRestoreEnd", r.PRestoreEnd},
        {"RateU", r.RateU},
        {"P", r.P},
        {"DropDownU", r.DropDownU},
        {"BeforeDropUa", r.BeforeDropUa},
        {"BeforeDropUb", r.BeforeDropUb},
        {"BeforeDropUc", r.BeforeDropUc},
        {"BeforeDropIa", r.BeforeDropIa},
        {"BeforeDropIb", r.BeforeDropIb},
        {"BeforeDropIc", r.BeforeDropIc},
        {"BeforeDropU1", r.BeforeDropU1},
        {"BeforeDropP", r.BeforeDropP},
        {"BeforeDropQ", r.BeforeDropQ},
        {"BetweenUa", r.BetweenUa},
        {"BetweenUb", r.BetweenUb},
        {"BetweenUc", r.BetweenUc},
        {"BetweenIa", r.BetweenIa},
        {"BetweenIb", r.BetweenIb},
        {"BetweenIc", r.BetweenIc},
        {"OnDropU1", r.OnDropU1},
        {"BetweenP", r.BetweenP},
        {"BetweenQ", r.BetweenQ},
        {"AfterDropUa", r.AfterDropUa},
        {"AfterDropUb", r.AfterDropUb},
        {"AfterDropUc", r.AfterDropUc},
        {"AfterDropIa", r.AfterDropIa},
        {"AfterDropIb", r.AfterDropIb},
        {"AfterDropIc", r.AfterDropIc},
        {"AfterDropU1", r.AfterDropU1},
        {"AfterDropP", r.AfterDropP},
        {"AfterDropQ", r.AfterDropQ},
        {"IQRespondAve", r.IQRespondAve},
        {"IQRespondMax", r.IQRespondMax},
        {"QRespondTime", r.QRespondTime},
        {"PRestoreTime", r.PRestoreTime},
        {"PRespondSpeed", r.PRespondSpeed},
        {"KeepTimes", r.KeepTimes},
    };
    for (const Field& f : fields)
        std::printf("%s=%.6f\n", f.name, f.value);
    return 0;
}
