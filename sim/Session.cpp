/*
 * Turns one command text into the bytes to send back and the decision to close the link. Faults
 * act at two points: those on settings before the command is dispatched, those on replies after it
 * has run. The control commands arm, list and clear rules in the same kind of table that
 * instrument commands are dispatched from.
 */
#include "sim/Session.h"

#include <cstdio>

namespace sim {

// The handlers keep a reference to the fault plan, so it must outlive the table.
void AddControlCommands(CommandTable& table, FaultPlan& faults)
{
    table.add(":SIMulator:FAULt", "sim.fault", [&faults](const Request& r) {
        std::string error;
        if (auto rule = ParseFaultRule(r.command.args, error))
            faults.arm(*rule);
        else
            std::fprintf(stderr, "qwsim: fault not armed: %s\n", error.c_str());
        // The client gets no reply whether or not the rule parsed; only stderr or a later
        // :SIMulator:FAULt? tells.
        return Reply::none();
    });
    table.add(":SIMulator:FAULt?", "sim.fault",
              [&faults](const Request&) { return Reply::withText(faults.describe()); });
    table.add(":SIMulator:FAULt:CLEar", "sim.fault", [&faults](const Request&) {
        faults.clear();
        return Reply::none();
    });
}

Outcome Session::process(std::string_view commandText)
{
    const Command command = ParseCommand(commandText);
    // Comes before the fault check, so the instrument is told even of commands that are then
    // refused or ignored.
    m_instrument.received(command);
    if (!command.query && command.header.rfind(":SIM", 0) != 0) {
        if (const std::optional<FaultKind> fault = m_faults.setting(SettingTopic(command.header))) {
            const bool refused = *fault == FaultKind::Refuse;
            std::fprintf(stderr, "qwsim: %s \"%.*s\"%s\n", refused ? "refused" : "ignored",
                         static_cast<int>(commandText.size()), commandText.data(),
                         refused ? " and closed the link" : "");
            // Returning before dispatch leaves the setting at its old value; only Refuse closes
            // the link.
            return {{}, refused};
        }
    }
    std::optional<CommandTable::Match> match = m_instrument.commands().dispatch(command);
    if (!match) {
        // A real instrument stays silent on a header it does not know; say so, because a missing command
        // in the simulator otherwise shows up only as a time-out in the suite.
        std::fprintf(stderr, "qwsim: unknown command \"%.*s\" (no reply)\n",
                     static_cast<int>(commandText.size()), commandText.data());
        return {};
    }
    if (m_verbose)
        std::fprintf(stderr, "qwsim: %.*s\n", static_cast<int>(commandText.size()), commandText.data());
    Reply& reply = match->reply;
    if (reply.kind == Reply::Kind::None)
        return {};
    // The handler has already run, so a fault from here on spoils only the reply and its side
    // effects stay.
    if (match->id.rfind("sim.", 0) != 0) {
        const bool isBlock = reply.kind == Reply::Kind::Block;
        if (std::optional<FaultRule> fault = m_faults.take(match->id, isBlock)) {
            std::fprintf(stderr, "qwsim: fault %s on \"%.*s\"\n", FormatFaultRule(*fault).c_str(),
                         static_cast<int>(commandText.size()), commandText.data());
            switch (fault->kind) {
            case FaultKind::Drop:
            case FaultKind::Refuse: // never taken here: setting faults are decided before the command runs
            case FaultKind::Ignore:
                return {{}, true};
            case FaultKind::Silent:
                return {};
            case FaultKind::Short:
                // The minimum stops the unsigned size from wrapping: cutting 300 bytes from a
                // block of 100 leaves it empty.
                reply.block.resize(reply.block.size() -
                                   std::min<std::size_t>(fault->bytes, reply.block.size()));
                break;
            case FaultKind::Oversize:
                reply.block.resize(reply.block.size() + fault->bytes, 0);
                break;
            }
        }
    }
    return {m_instrument.frame(reply), false};
}

} // namespace sim
