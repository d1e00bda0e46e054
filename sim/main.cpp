// qwsim: the instrument simulator program. See --help.
#include "sim/Options.h"
#include "sim/discovery/Responder.h"
#include "sim/powermeter/PowerMeterInstrument.h"
#include "sim/qw750/Qw750Instrument.h"
#include "sim/recorder/RecorderInstrument.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <thread>

namespace {

// A signal handler gets no context of its own, so it reaches the server through this pointer. It
// is null until the server is ready and again once run() has returned.
sim::Server* g_server = nullptr;

extern "C" void OnSignal(int)
{
    if (g_server)
        g_server->requestStop();
}

} // namespace

int main(int argc, char** argv)
{
    sim::ProgramOptions options;
    std::string error;
    // Exit codes: 2 for a command line that cannot be used, 1 for work that failed, 0 for success.
    if (!sim::ParseProgramOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "qwsim: %s\n(try --help)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(sim::UsageText().c_str(), stdout);
        return 0;
    }
    // Writing the history is a run of its own: it ends here without a server, and the raw-wave and
    // record options are not looked at.
    if (!options.history.folder.empty()) {
        if (!sim::recorder::IsRecorderModel(options.analyser.model)) {
            std::fprintf(stderr, "qwsim: --write-history is the data recorder's (--model MXR900)\n");
            return 2;
        }
        if (!sim::recorder::WriteHistory(options.history, error)) {
            std::fprintf(stderr, "qwsim: %s\n", error.c_str());
            return 1;
        }
        std::printf("wrote %s\n", options.history.folder.c_str());
        return 0;
    }
    if (!options.rawWave.empty()) {
        if (!sim::qw750::IsQw750Model(options.analyser.model)) {
            std::fprintf(stderr, "qwsim: --write-rawwave is the QW750 series' (--model QW750)\n");
            return 2;
        }
        // The raw-wave file covers the time the records of a 20 ms recording of as many updates hold.
        const sim::qw750::DipModel model(options.dip);
        // 500 updates give 0.01 x 500 = 5 seconds.
        if (!sim::qw750::WriteRawWave(options.rawWave, model, 0.01 * double(options.records.updates),
                                      error)) {
            std::fprintf(stderr, "qwsim: %s\n", error.c_str());
            return 1;
        }
        std::printf("wrote %s\n", options.rawWave.c_str());
        // Both kinds of file can be written in one run: with a records folder given, control goes
        // on to the next block, which uses the same dip plan.
        if (options.records.folder.empty())
            return 0;
    }
    if (!options.records.folder.empty()) {
        if (!sim::qw750::IsQw750Model(options.analyser.model)) {
            std::fprintf(stderr, "qwsim: --write-records is the QW750 series' (--model QW750)\n");
            return 2;
        }
        // A plan without rules: the faults of the command line are armed for the server run below,
        // not for writing files.
        sim::FaultPlan faults;
        sim::qw750::Qw750Instrument instrument(options.analyser, faults);
        // Nobody sends a storage start in this mode, so the dip is started here, after its plan is
        // set.
        if (options.dipGiven) {
            instrument.setDipPlan(options.dip);
            instrument.startDip();
        }
        const auto& r = options.records;
        std::error_code made;
        // The error_code form does not throw, which matters because this branch stands outside the
        // try block below.
        std::filesystem::create_directories(r.folder, made);
        // K files of n updates: each holds ceil(n / K), the last what is left.
        const std::uint32_t perFile =
            r.files ? static_cast<std::uint32_t>((r.updates + r.files - 1) / r.files) : r.perFile;
        // 10 updates in 3 files give (10 + 2) / 3 = 4 per file, so the files hold 4, 4 and 2.
        // Without a file count the given perFile goes through as it is.
        if (!instrument.writeRecords(r.folder, r.name, r.updates, perFile, error, r.storageMode)) {
            std::fprintf(stderr, "qwsim: %s\n", error.c_str());
            return 1;
        }
        std::printf("wrote %s\n", r.folder.c_str());
        return 0;
    }
    try {
        // Instrument and server are both handed this one plan, so it is declared ahead of them and
        // destroyed after them.
        sim::FaultPlan faults;
        for (const sim::FaultRule& rule : options.faults)
            faults.arm(rule);
        const bool powerMeter = sim::powermeter::IsPowerMeterModel(options.analyser.model);
        std::unique_ptr<sim::Instrument> instrument;
        // The data recorder: its own command set, 6 elements.
        const bool recorder = sim::recorder::IsRecorderModel(options.analyser.model);
        // The order is recorder, power meter, QW750 series; any other model name ends up as a
        // plain analyser, as nothing here refuses it.
        if (recorder)
            instrument = std::make_unique<sim::recorder::RecorderInstrument>(faults);
        else if (powerMeter)
            instrument = std::make_unique<sim::powermeter::PowerMeterInstrument>(
                options.analyser.model, faults, options.analyser.scenario);
        else if (sim::qw750::IsQw750Model(options.analyser.model)) {
            // Held by its own type until the dip plan is set, then moved into the base pointer.
            auto qw750 = std::make_unique<sim::qw750::Qw750Instrument>(options.analyser, faults);
            // The dip model waits for the storage start.
            if (options.dipGiven)
                qw750->setDipPlan(options.dip);
            instrument = std::move(qw750);
        } else
            instrument = std::make_unique<sim::analyser::AnalyserInstrument>(options.analyser, faults);
        // The server works on the instrument declared above it, and reverse destruction takes the
        // server down first.
        std::unique_ptr<sim::Server> server = sim::Server::create(options.server, *instrument, faults, error);
        if (!server) {
            std::fprintf(stderr, "qwsim: %s\n", error.c_str());
            return 1;
        }
        // The LAN-search responder answers on a thread of its own, on the server's address.
        std::unique_ptr<sim::discovery::Responder> responder;
        std::thread responderThread;
        // Port 0 means that no responder runs.
        if (options.discoveryPort != 0) {
            sim::discovery::Answer answer;
            if (!sim::discovery::AnswerForModel(options.analyser.model, options.server.address, answer)) {
                std::fprintf(stderr, "qwsim: model %s has no discovery answer\n",
                             options.analyser.model.c_str());
                return 2;
            }
            // The socket is bound before the thread starts, so a port that is taken ends the
            // program with a message in place of a silent thread.
            responder = sim::discovery::Responder::create(options.server.address, options.discoveryPort,
                                                          std::move(answer), error);
            if (!responder) {
                std::fprintf(stderr, "qwsim: %s\n", error.c_str());
                return 1;
            }
            // The lambda refers to the local pointer itself, which therefore must not be reset or
            // moved before the thread is joined.
            responderThread = std::thread([&responder] { responder->run(); });
        }
        // Destroying a std::thread that is still joinable ends the process through std::terminate.
        // This guard is declared after the thread and the responder, so on a return or an
        // exception it runs first, while both still exist.
        struct StopResponder {
            std::unique_ptr<sim::discovery::Responder>& responder;
            std::thread& thread;
            ~StopResponder()
            {
                if (thread.joinable()) {
                    // The stop has to come before the join, which would otherwise wait for a run()
                    // that does not end.
                    responder->requestStop();
                    thread.join();
                }
            }
        } stopResponder{responder, responderThread};
        // Set before the handlers are installed, so that a signal they catch finds a server to
        // stop.
        g_server = server.get();
        // Zeroed flags leave SA_RESTART off, so a blocking call that can be interrupted returns
        // with EINTR after the signal.
        struct sigaction sa {};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGINT, &sa, nullptr);
        ::sigaction(SIGTERM, &sa, nullptr);

        const auto& b = options.analyser.blocks;
        // Standard output carries just this line for a calling program to parse; the readable text
        // goes to stderr. The flush is needed because output into a pipe is buffered and run()
        // does not return until the end.
        std::printf("port %u\n", static_cast<unsigned>(server->port()));
        std::fflush(stdout);
        if (recorder)
            std::fprintf(stderr, "qwsim: data recorder %s, %u elements, listening on %s:%u\n",
                         options.analyser.model.c_str(), sim::recorder::kElements,
                         options.server.address.c_str(), static_cast<unsigned>(server->port()));
        else if (powerMeter)
            std::fprintf(stderr, "qwsim: power meter %s, %u elements, listening on %s:%u\n",
                         options.analyser.model.c_str(),
                         sim::powermeter::ElementCount(options.analyser.model),
                         options.server.address.c_str(), static_cast<unsigned>(server->port()));
        else
            std::fprintf(stderr, "qwsim: %s, %u elements, %u groups, mode %u, listening on %s:%u\n",
                         options.analyser.model.c_str(), b.elements, b.groups, options.analyser.modeCode,
                         options.server.address.c_str(), static_cast<unsigned>(server->port()));
        // Blocks until requestStop, which OnSignal calls on SIGINT or SIGTERM.
        server->run();
        // Cleared while the server still exists, so that a late signal does not reach a destroyed
        // object.
        g_server = nullptr;
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qwsim: %s\n", e.what());
        return 1;
    }
}
