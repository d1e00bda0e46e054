#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Faults a test can ask for, so that the suite's handling of a misbehaving instrument can be exercised:
//   drop     close the link instead of answering
//   silent   read the command and send nothing (the link stays up)
//   short    answer a block query with a well-formed block that is `bytes` bytes too short
//   oversize answer a block query with a well-formed block that has `bytes` extra bytes
//   refuse   a set command is not carried out (the old value stays) and the link closes, as an
//            instrument that rejects a setting and resets its interface; the client's next exchange fails.
//            Its target is the setting's topic (SettingTopic) or "any".
//   ignore   a set command is not carried out (the old value stays) and the link stays up, as an
//            instrument that takes a setting without a word and keeps what it had; target as for refuse.
// A fault fires on a command whose table id equals `target`; "any" matches every command that has a
// reply, "block" every block query. `after` matching commands pass untouched first; the fault then fires
// `count` times (0 = for ever).
enum class FaultKind { Drop, Silent, Short, Oversize, Refuse, Ignore };

// The most extra bytes an oversize fault adds (16 MiB, more than the largest block the instrument sends).
inline constexpr std::uint32_t kMaxOversizeBytes = 16u * 1024 * 1024;

struct FaultRule {
    FaultKind kind = FaultKind::Drop;
    std::string target = "any";
    std::uint32_t after = 0;
    std::uint32_t count = 1;
    std::uint32_t bytes = 1;
};

// Text form, used on the command line and by the control command:
//   kind=<drop|silent|short|oversize>[,target=<id>][,after=<n>][,count=<n>][,bytes=<n>]
// A bare kind ("drop") is accepted as well.
std::optional<FaultRule> ParseFaultRule(std::string_view text, std::string& error);
std::string FormatFaultRule(const FaultRule& rule);

// The topic of a setting's header, the target a refuse or ignore fault names: "range" (ranges, range
// configurations, the external sensor switch), "wiring", "independent", "compensation", "scaling",
// "sync", "rate" (a :RATE node), "filter", "harmonics", "storemode" (the storage's start mode,
// :STORe:SMODe), "integrate" (the integration's settings, :INTEGrate), else "setting".
std::string SettingTopic(std::string_view header);

// The armed faults of one simulator. Thread-safe, so that an in-process test can arm faults while the
// server thread answers.
class FaultPlan {
public:
    void arm(const FaultRule& rule);
    void clear();
    // Called once per command that has a reply; gives the fault to apply to it, if any.
    std::optional<FaultRule> take(std::string_view commandId, bool isBlock);
    // Called once per set command (no '?') before it is carried out: the refuse or ignore fault that
    // fires on its topic, if any.
    std::optional<FaultKind> setting(std::string_view topic);
    // The armed faults in text form separated by ';', or "NONE".
    std::string describe() const;

private:
    struct Armed {
        FaultRule rule;
        std::uint32_t passed = 0;
        std::uint32_t fired = 0;
    };
    mutable std::mutex m_lock;
    std::vector<Armed> m_armed;
};

} // namespace sim
