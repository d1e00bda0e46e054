/*
 * Turns received bytes into commands and runs the handler whose pattern fits.
 * CommandSplitter::next cuts the stream, ParseCommand splits one piece into header and arguments,
 * and CommandTable::dispatch tries its entries in the order they were added. A setting is stored
 * once in m_settings but reached through two entries, a set form and a query form, which both end
 * in runSetting. Nothing here locks, so threads that share a table or splitter must take turns.
 */
#include "sim/CommandTable.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace sim {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string Upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The words are views into the caller's text, which must outlive them. Empty words are kept:
// "A::B" gives three words and an empty text gives one, which lets the pattern constructor reject
// empty mnemonics.
std::vector<std::string_view> SplitColons(std::string_view s)
{
    std::vector<std::string_view> words;
    if (!s.empty() && s.front() == ':')
        s.remove_prefix(1);
    std::size_t start = 0;
    // The index runs one past the last character so that the final word is pushed too: "A:B" is
    // cut at 1 and at 3.
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == ':') {
            words.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return words;
}

} // namespace

Command ParseCommand(std::string_view text)
{
    text = Trim(text);
    Command command;
    std::size_t blank = 0;
    while (blank < text.size() && !IsBlank(text[blank]))
        ++blank;
    command.header = std::string(text.substr(0, blank));
    command.args = std::string(Trim(text.substr(blank)));
    // Text made only of blanks leaves the header empty, and back() needs at least one character.
    command.query = !command.header.empty() && command.header.back() == '?';
    return command;
}

// Call this until it returns false, since only then is the consumed text erased. With "A;;B"
// pending it returns "A", then skips the empty piece, returns false and keeps "B" until its
// terminator arrives.
bool CommandSplitter::next(std::string& command)
{
    while (m_pos < m_pending.size()) {
        const std::size_t end = m_pending.find_first_of(";\r\n", m_pos);
        if (end == std::string::npos)
            break;
        std::string_view text = Trim(std::string_view(m_pending).substr(m_pos, end - m_pos));
        m_pos = end + 1;
        if (!text.empty()) {
            command.assign(text);
            return true;
        }
    }
    // Keep the buffer small: drop what was handed out.
    if (m_pos > 0) {
        m_pending.erase(0, m_pos);
        m_pos = 0;
    }
    return false;
}

HeaderPattern::HeaderPattern(std::string_view pattern) : m_text(pattern)
{
    std::string_view body = pattern;
    if (!body.empty() && body.back() == '?') {
        m_query = true;
        body.remove_suffix(1);
    }
    for (std::string_view word : SplitColons(body)) {
        if (word.empty())
            throw std::invalid_argument("empty mnemonic in command pattern " + m_text);
        Mnemonic m;
        if (word.back() == '#') {
            m.numbered = true;
            word.remove_suffix(1);
        }
        for (char c : word) {
            if (std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
                c == '*' || c == '_' || c == '-')
                m.shortForm += c;
            else
                break;
        }
        m.longForm = Upper(word);
        // A mnemonic written all in lower case yields no short form; left empty, it would match an
        // empty word.
        if (m.shortForm.empty())
            m.shortForm = m.longForm;
        m_mnemonics.push_back(std::move(m));
    }
}

// After a false result suffixes may hold the numbers of the words already read, so use them only
// on true.
bool HeaderPattern::match(std::string_view header, std::vector<int>& suffixes) const
{
    suffixes.clear();
    std::string_view body = header;
    const bool query = !body.empty() && body.back() == '?';
    if (query != m_query)
        return false;
    if (query)
        body.remove_suffix(1);
    const std::vector<std::string_view> words = SplitColons(body);
    if (words.size() != m_mnemonics.size())
        return false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Mnemonic& m = m_mnemonics[i];
        std::string word = Upper(words[i]);
        // For "ELEM3" the scan stops at digits = 4, which gives suffix 3 and leaves "ELEM" to
        // compare. Without '#' the digits stay in the word and must match as written.
        if (m.numbered) {
            std::size_t digits = word.size();
            while (digits > 0 && std::isdigit(static_cast<unsigned char>(word[digits - 1])))
                --digits;
            int number = 0;
            if (digits < word.size()) {
                // The limit of six digits keeps stoi within int; an unbounded run could make it
                // throw.
                if (word.size() - digits > 6)
                    return false;
                number = std::stoi(word.substr(digits));
            }
            word.resize(digits);
            suffixes.push_back(number);
        }
        if (word != m.shortForm && word != m.longForm)
            return false;
    }
    return true;
}

void CommandTable::add(std::string_view pattern, std::string id, Handler handler)
{
    m_entries.push_back({HeaderPattern(pattern), std::move(id), std::move(handler)});
}

void CommandTable::addSetting(std::string_view pattern, std::string id, std::string initial,
                              Normaliser normalise, Observer changed)
{
    const std::string key(pattern);
    if (!m_settings.emplace(key, Setting{std::move(initial), std::move(normalise), std::move(changed), {}})
             .second)
        throw std::invalid_argument("setting registered twice: " + key);
    // The handler holds this and looks the setting up by key on each call, so the table must stay
    // at its address once it has settings.
    Handler handler = [this, key](const Request& request) { return runSetting(key, request); };
    add(key, id, handler);
    add(key + "?", std::move(id), handler);
}

Reply CommandTable::runSetting(const std::string& key, const Request& request)
{
    // The lookup cannot miss: addSetting inserts the key before it makes the handler, and settings
    // are not removed.
    Setting& setting = m_settings.find(key)->second;
    if (request.command.query) {
        auto it = setting.values.find(request.suffixes);
        return Reply::withText(it == setting.values.end() ? setting.initial : it->second);
    }
    std::optional<std::string> value(request.command.args);
    if (setting.normalise)
        value = setting.normalise(request.command.args);
    if (value) {
        // Stored before the observer runs, so an observer that calls settingValue sees the new
        // value. A refused value skips both steps, yet the reply is the same Reply::none().
        setting.values[request.suffixes] = *value;
        if (setting.changed)
            setting.changed(*value, request.suffixes);
    }
    return Reply::none();
}

std::optional<CommandTable::Match> CommandTable::dispatch(const Command& command)
{
    std::vector<int> suffixes;
    for (const Entry& entry : m_entries) {
        // The first match wins. Request only refers to the command and the local suffixes, so a
        // handler must copy what it needs after it returns.
        if (entry.pattern.match(command.header, suffixes))
            return Match{entry.id, entry.handler(Request{command, suffixes})};
    }
    return std::nullopt;
}

std::optional<std::string> CommandTable::settingValue(std::string_view pattern,
                                                      const std::vector<int>& suffixes) const
{
    // The key is the exact registration text: "SYST" does not find a setting registered as
    // "SYSTem".
    auto it = m_settings.find(pattern);
    if (it == m_settings.end())
        return std::nullopt;
    auto v = it->second.values.find(suffixes);
    return v == it->second.values.end() ? it->second.initial : v->second;
}

bool CommandTable::setSettingValue(std::string_view pattern, std::string value,
                                   const std::vector<int>& suffixes)
{
    auto it = m_settings.find(pattern);
    if (it == m_settings.end())
        return false;
    // Bypasses both normaliser and observer, so the value must already be in its stored form.
    it->second.values[suffixes] = std::move(value);
    return true;
}

} // namespace sim
