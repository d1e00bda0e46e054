#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// One command as received: the header up to the first blank, the arguments after it (trimmed), and
// whether the header asks a question (ends in '?').
struct Command {
    std::string header;
    std::string args;
    bool query = false;
};

Command ParseCommand(std::string_view text);

// Cuts the byte stream of a link into commands. The analysers end each command with ';'; a line feed or
// carriage return also ends one, so that a person typing into a terminal is served too. Empty commands
// are skipped.
class CommandSplitter {
public:
    void feed(std::string_view bytes) { m_pending.append(bytes); }
    bool next(std::string& command);
    // Bytes received since the last complete command.
    std::size_t pendingSize() const { return m_pending.size() - m_pos; }

private:
    std::string m_pending;
    std::size_t m_pos = 0;
};

// A header pattern written in the instruments' notation: mnemonics separated by ':', the leading upper-case
// letters of each are its short form and the whole its long form ("SYSTem" accepts SYST and SYSTEM, in any
// case). A mnemonic ending in '#' takes a numeric suffix ("ELEMent#" accepts ELEM3); a missing suffix reads
// 0. The leading ':' of the root is optional on both sides; "*IDN?" style common commands match literally.
class HeaderPattern {
public:
    explicit HeaderPattern(std::string_view pattern);

    // True when the header matches; the numeric suffixes, in order, go to suffixes.
    bool match(std::string_view header, std::vector<int>& suffixes) const;
    const std::string& text() const { return m_text; }

private:
    struct Mnemonic {
        std::string shortForm; // upper case
        std::string longForm;  // upper case
        bool numbered = false;
    };
    std::string m_text;
    std::vector<Mnemonic> m_mnemonics;
    bool m_query = false;
};

// What a handler answers. Text and block replies are framed by the instrument family; None sends nothing.
struct Reply {
    enum class Kind { None, Text, Block };
    Kind kind = Kind::None;
    std::string text;
    std::vector<std::uint8_t> block;

    static Reply none() { return {}; }
    static Reply withText(std::string t) { return {Kind::Text, std::move(t), {}}; }
    static Reply withBlock(std::vector<std::uint8_t> b) { return {Kind::Block, {}, std::move(b)}; }
};

struct Request {
    const Command& command;
    const std::vector<int>& suffixes;
};

// The command table of one simulated instrument: an ordered list of header patterns, each with an id
// (used by fault injection to pick its target) and a handler. Settings with a query are one entry each:
// the set form stores its argument text, the query form answers what is stored.
class CommandTable {
public:
    using Handler = std::function<Reply(const Request&)>;
    // Turns a set argument into the stored text; nullopt refuses the value and keeps the old one.
    using Normaliser = std::function<std::optional<std::string>(std::string_view)>;
    // Called after a setting changed.
    using Observer = std::function<void(const std::string& value, const std::vector<int>& suffixes)>;

    struct Match {
        std::string id;
        Reply reply;
    };

    void add(std::string_view pattern, std::string id, Handler handler);
    void addSetting(std::string_view pattern, std::string id, std::string initial, Normaliser normalise = {},
                    Observer changed = {});

    // nullopt when no entry knows the header.
    std::optional<Match> dispatch(const Command& command);

    // The stored value of a setting (its pattern without '?', and its suffixes), for handlers that derive
    // other answers from settings.
    std::optional<std::string> settingValue(std::string_view pattern,
                                            const std::vector<int>& suffixes = {}) const;
    bool setSettingValue(std::string_view pattern, std::string value, const std::vector<int>& suffixes = {});

private:
    struct Entry {
        HeaderPattern pattern;
        std::string id;
        Handler handler;
    };
    struct Setting {
        std::string initial;
        Normaliser normalise;
        Observer changed;
        std::map<std::vector<int>, std::string> values; // by suffixes
    };
    Reply runSetting(const std::string& key, const Request& request);

    std::vector<Entry> m_entries;
    std::map<std::string, Setting, std::less<>> m_settings; // by set pattern text
};

} // namespace sim
