/*
 * Parses fault rules, keeps them armed in order and decides which one strikes a command.
 * FaultPlan::take serves replies and FaultPlan::setting serves settings before they are carried
 * out; each skips the kinds that belong to the other, so one list holds both. The list and its
 * per-rule counters, passed and fired, are guarded by m_lock. SettingTopic reduces a header to a
 * lower-case topic word, the form in which parsed targets are stored.
 */
#include "sim/Faults.h"

#include <charconv>

namespace sim {

namespace {

// Names must be lower case, because ParseFaultRule lowers its input before comparing. The error
// messages there repeat this list and must be kept in step.
constexpr struct {
    FaultKind kind;
    std::string_view name;
} kKinds[] = {{FaultKind::Drop, "drop"},     {FaultKind::Silent, "silent"},
              {FaultKind::Short, "short"},   {FaultKind::Oversize, "oversize"},
              {FaultKind::Refuse, "refuse"}, {FaultKind::Ignore, "ignore"}};

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Accepts only a whole decimal number that fits 32 bits: "12" passes, while "12x", "-1" and " 5"
// fail. A failed call may still have written out, as "12x" leaves 12 there, so use it only on
// true.
bool ParseCount(std::string_view text, std::uint32_t& out)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool IsBlockFault(FaultKind kind)
{
    return kind == FaultKind::Short || kind == FaultKind::Oversize;
}

// Faults decided on a setting before it is carried out, never on a reply.
bool IsSettingFault(FaultKind kind)
{
    return kind == FaultKind::Refuse || kind == FaultKind::Ignore;
}

} // namespace

// Fields may come in any order, and an item without '=' is taken as the kind, so "drop,after=2"
// equals "kind=drop,after=2". A repeated field keeps its last value. Blanks are not trimmed. error
// is written only on failure.
std::optional<FaultRule> ParseFaultRule(std::string_view text, std::string& error)
{
    FaultRule rule;
    bool haveKind = false;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const std::size_t eq = item.find('=');
        std::string key = Lower(eq == std::string_view::npos ? std::string_view("kind") : item.substr(0, eq));
        std::string value = Lower(eq == std::string_view::npos ? item : item.substr(eq + 1));
        if (key == "kind") {
            // Reset for each kind item, so that an earlier valid kind cannot hide a later unknown
            // one.
            haveKind = false;
            for (const auto& k : kKinds)
                if (value == k.name) {
                    rule.kind = k.kind;
                    haveKind = true;
                }
            if (!haveKind) {
                error = "unknown fault kind '" + value + "' (drop, silent, short, oversize, refuse, ignore)";
                return std::nullopt;
            }
        } else if (key == "target") {
            if (value.empty()) {
                error = "empty fault target";
                return std::nullopt;
            }
            // Kept in lower case, while take and setting compare exactly, so a command id must be
            // lower case to be targeted by name.
            rule.target = value;
        } else if (key == "after" || key == "count" || key == "bytes") {
            std::uint32_t n = 0;
            if (!ParseCount(value, n)) {
                error = "fault " + key + " needs a whole number, not '" + value + "'";
                return std::nullopt;
            }
            (key == "after" ? rule.after : key == "count" ? rule.count : rule.bytes) = n;
        } else {
            error = "unknown fault field '" + key + "' (kind, target, after, count, bytes)";
            return std::nullopt;
        }
    }
    if (!haveKind) {
        error = "a fault needs its kind (drop, silent, short, oversize, refuse, ignore)";
        return std::nullopt;
    }
    // Checked after the loop because bytes may stand before or after the kind.
    if (IsBlockFault(rule.kind) && rule.bytes == 0) {
        error = "a short or oversize fault needs bytes of at least 1";
        return std::nullopt;
    }
    // An oversize block is built in memory: its extra bytes are bounded, so one command cannot make the
    // simulator allocate gigabytes.
    if (rule.kind == FaultKind::Oversize && rule.bytes > kMaxOversizeBytes) {
        error = "an oversize fault takes at most " + std::to_string(kMaxOversizeBytes) + " bytes";
        return std::nullopt;
    }
    return rule;
}

// Gives the rule as configured, not how far its counters have run, in the syntax ParseFaultRule
// reads.
std::string FormatFaultRule(const FaultRule& rule)
{
    std::string out = "kind=";
    for (const auto& k : kKinds)
        if (k.kind == rule.kind)
            out += k.name;
    out += ",target=" + rule.target + ",after=" + std::to_string(rule.after) +
           ",count=" + std::to_string(rule.count);
    if (IsBlockFault(rule.kind))
        out += ",bytes=" + std::to_string(rule.bytes);
    return out;
}

void FaultPlan::arm(const FaultRule& rule)
{
    std::scoped_lock lock(m_lock);
    // Both counters start at zero. Arming the same rule twice makes two entries that count
    // separately.
    m_armed.push_back({rule, 0, 0});
}

void FaultPlan::clear()
{
    std::scoped_lock lock(m_lock);
    m_armed.clear();
}

std::optional<FaultRule> FaultPlan::take(std::string_view commandId, bool isBlock)
{
    std::scoped_lock lock(m_lock);
    for (auto it = m_armed.begin(); it != m_armed.end(); ++it) {
        const FaultRule& rule = it->rule;
        // Skipped before any counting, so a reply this rule cannot affect does not use up its
        // after.
        if ((IsBlockFault(rule.kind) && !isBlock) || IsSettingFault(rule.kind))
            continue;
        const bool targeted =
            rule.target == "any" || rule.target == commandId || (rule.target == "block" && isBlock);
        if (!targeted)
            continue;
        // With after=2 and count=1, two matching commands raise passed to 2 and the third fires
        // and removes the rule. A rule still waiting lets the search go on, so one command can
        // advance several rules.
        if (it->passed < rule.after) {
            ++it->passed;
            continue;
        }
        // Copied first, because rule refers into the element that erase destroys.
        FaultRule fired = rule;
        // A count of 0 never runs out, and fired is then left alone.
        if (rule.count != 0 && ++it->fired >= rule.count)
            m_armed.erase(it);
        return fired;
    }
    return std::nullopt;
}

std::optional<FaultKind> FaultPlan::setting(std::string_view topic)
{
    std::scoped_lock lock(m_lock);
    for (auto it = m_armed.begin(); it != m_armed.end(); ++it) {
        // A copy, not a reference, since rule.kind is read after the erase.
        const FaultRule rule = it->rule;
        // Targets are matched against the topic here, so a command id or "block" selects nothing
        // unless the topic is that same word.
        if (!IsSettingFault(rule.kind) || (rule.target != "any" && rule.target != topic))
            continue;
        if (it->passed < rule.after) {
            ++it->passed;
            continue;
        }
        if (rule.count != 0 && ++it->fired >= rule.count)
            m_armed.erase(it);
        return rule.kind;
    }
    return std::nullopt;
}

// The first test that hits decides, so their order matters. Matching on abbreviated parts catches
// the long spelling too: ":INPUT:VOLTAGE:RANGE" holds ":INP" and "RANG" and gives "range".
std::string SettingTopic(std::string_view header)
{
    std::string h(header);
    for (char& c : h)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    const auto has = [&h](const char* part) { return h.find(part) != std::string::npos; };
    if (has(":STOR") && has(":SMOD"))
        return "storemode";
    if (has("HARM"))
        return "harmonics";
    if (has("COMP"))
        return "compensation";
    // ":INP" alone is not enough, so ":INPUT:WIRING" falls through to "wiring".
    if (has(":INP") && (has("RANG") || has("CONF") || has("EXTS")))
        return "range";
    if (has("WIR"))
        return "wiring";
    if (has("INDEP"))
        return "independent";
    if (has("FILT"))
        return "filter";
    if (has("SCAL") || has("SRAT"))
        return "scaling";
    if (has("SYNC"))
        return "sync";
    // A header node of its own: the integration's headers (:INTEGrate) hold the letters too.
    if (has(":RATE"))
        return "rate";
    if (has(":INTEG"))
        return "integrate";
    // The fallback topic can still be struck, by a rule aimed at "setting" or "any".
    return "setting";
}

std::string FaultPlan::describe() const
{
    std::scoped_lock lock(m_lock);
    if (m_armed.empty())
        return "NONE";
    std::string out;
    for (const Armed& a : m_armed) {
        if (!out.empty())
            out += ';';
        // Rules are listed in armed order, the order in which take and setting try them.
        out += FormatFaultRule(a.rule);
    }
    return out;
}

} // namespace sim
