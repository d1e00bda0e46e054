#pragma once

#include "sim/Faults.h"
#include "sim/Server.h"
#include "sim/analyser/AnalyserInstrument.h"
#include "sim/qw750/DipModel.h"
#include "sim/recorder/HistoryWriter.h"

#include <string>
#include <vector>

namespace sim {

struct ProgramOptions {
    ServerOptions server;
    analyser::AnalyserOptions analyser;
    std::vector<FaultRule> faults;
    // UDP port of the LAN-search responder on the server's address; 0: none.
    std::uint16_t discoveryPort = 0;
    bool help = false;
    // --write-history: write a data recorder's recording into that folder and end.
    recorder::HistoryOptions history;
    // --write-records (or --write-recording): write a QW750-series recording into that folder and end.
    struct Records {
        std::string folder;
        std::uint64_t updates = 100;
        std::string name = "data";
        std::uint32_t perFile = 0;
        // --files: the updates spread evenly over that many files (0: by --records-per-file).
        std::uint32_t files = 0;
        // --storage-mode: the mode the device information names.
        std::uint8_t storageMode = 0;
    } records;
    // QW750 series: the dip model (--dip, --dip-iq, --dip-q-delay, --p-ramp), given when dipGiven.
    qw750::DipPlan dip;
    bool dipGiven = false;
    // --write-rawwave: write the dip model's raw-wave CSV file for --updates x 10 ms and end.
    std::string rawWave;
};

// Reads the command line (arguments after the program name). "--name value" and "--name=value" both work.
// False with a message in error on a bad argument.
bool ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& out, std::string& error);
std::string UsageText();

} // namespace sim
