/*
 * Reads a scenario from JSON and tells what the elements draw at a given time and frame count.
 * Load reads a file and passes its text to Parse, which lets Reader build a tree of Value nodes,
 * checks that tree strictly and turns it into segments. Their order matters, because at() starts
 * from the default signal and applies the begun segments one after another, later ones overwriting
 * earlier ones. Bad input gives nullopt and a reason in error.
 */
#include "sim/analyser/Scenario.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

namespace sim::analyser {

namespace {

constexpr int kHighestOrder = 50; // the simulated orders run 0 to 50

// Just enough JSON for a scenario: objects, arrays, numbers and strings (no escapes beyond \" and \\).
struct Member;

// An object's members are held through Member, declared after Value: std::pair<std::string, Value> inside
// Value asks for Value's destructor while Value is still incomplete, which libstdc++ refuses under clang.
struct Value {
    // Tells which of the fields below holds the content; the others keep their defaults. Null is
    // both the starting state and the result of a JSON null.
    enum class Kind { Null, Number, String, Array, Object } kind = Kind::Null;
    double number = 0;
    std::string text;
    std::vector<Value> items;
    // A vector may be declared with a type that is still incomplete, as long as the type is
    // complete before the vector is used.
    std::vector<Member> members;
};

struct Member {
    std::string first;
    Value second;
};

// Recursive descent over the text in one forward pass, so an instance reads one document. It holds
// a view: the text must outlive it.
class Reader {
public:
    explicit Reader(std::string_view s) : m_s(s) {}

    bool document(Value& out)
    {
        if (!value(out, 0))
            return false;
        // Blanks may follow the top-level value, but "{} x" is refused.
        skip();
        if (m_at != m_s.size())
            return fail("text after the document");
        return true;
    }
    const std::string& error() const { return m_error; }

private:
    // Returns false so that callers can end with it directly. The first message wins, so the
    // innermost cause is kept when outer levels fail in turn.
    bool fail(const std::string& what)
    {
        if (m_error.empty())
            m_error = what + " at byte " + std::to_string(m_at);
        return false;
    }
    void skip()
    {
        // isspace is undefined for negative values, which a plain char can have for bytes above
        // 127, hence the cast.
        while (m_at < m_s.size() && std::isspace(static_cast<unsigned char>(m_s[m_at])))
            ++m_at;
    }
    // Skips blanks first and moves past c only when it is there, so callers can use it to test for
    // optional characters.
    bool take(char c)
    {
        skip();
        if (m_at < m_s.size() && m_s[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    // Appends to out, which must come in empty.
    bool string(std::string& out)
    {
        if (!take('"'))
            return fail("a string expected");
        while (m_at < m_s.size() && m_s[m_at] != '"') {
            // The backslash is dropped and the next character copied unseen by the loop's test, so
            // an escaped quote doesn't end the string.
            if (m_s[m_at] == '\\' && m_at + 1 < m_s.size())
                ++m_at;
            out += m_s[m_at++];
        }
        if (m_at >= m_s.size())
            return fail("an unterminated string");
        ++m_at;
        return true;
    }
    bool value(Value& out, int depth)
    {
        // Bounds the recursion, so deeply nested input ends in an error instead of using up the
        // stack. The top-level value has depth 0.
        if (depth > 16)
            return fail("nesting too deep");
        skip();
        if (m_at >= m_s.size())
            return fail("a value expected");
        const char c = m_s[m_at];
        if (c == '{') {
            ++m_at;
            out.kind = Value::Kind::Object;
            if (take('}'))
                return true;
            // After a comma another member has to follow, so a trailing comma is an error; the
            // array loop below works the same way.
            do {
                Member member;
                if (!string(member.first) || !take(':'))
                    return fail("a member expected");
                if (!value(member.second, depth + 1))
                    return false;
                out.members.push_back(std::move(member));
            } while (take(','));
            return take('}') || fail("'}' expected");
        }
        if (c == '[') {
            ++m_at;
            out.kind = Value::Kind::Array;
            if (take(']'))
                return true;
            do {
                // The item is filled in place. The reference stays valid because the nested call
                // adds to the item's own lists, not to this one.
                out.items.emplace_back();
                if (!value(out.items.back(), depth + 1))
                    return false;
            } while (take(','));
            return take(']') || fail("']' expected");
        }
        if (c == '"') {
            out.kind = Value::Kind::String;
            return string(out.text);
        }
        // substr shortens itself near the end of the text, so this needs no length check. kind
        // keeps its default, Null.
        if (m_s.substr(m_at, 4) == "null") {
            m_at += 4;
            return true;
        }
        const char* begin = m_s.data() + m_at;
        const auto [end, ec] = std::from_chars(begin, m_s.data() + m_s.size(), out.number);
        // from_chars reports a number too large for a double through ec, but accepts "inf" and
        // "nan", which isfinite then refuses.
        if (ec != std::errc() || !std::isfinite(out.number))
            return fail("a number expected");
        // end is the first character that is not part of the number; parsing goes on there.
        m_at += static_cast<std::size_t>(end - begin);
        out.kind = Value::Kind::Number;
        return true;
    }

    std::string_view m_s;
    std::size_t m_at = 0;
    std::string m_error;
};

// Appends to out and may leave it half filled on failure; callers then give up the whole parse.
bool Numbers(const Value& v, const std::string& name, std::vector<double>& out, std::string& error)
{
    if (v.kind != Value::Kind::Array) {
        error = name + " must be an array of numbers, one per element";
        return false;
    }
    for (const Value& item : v.items) {
        if (item.kind != Value::Kind::Number) {
            error = name + " must be an array of numbers, one per element";
            return false;
        }
        out.push_back(item.number);
    }
    return true;
}

} // namespace

std::optional<Scenario> Scenario::Parse(std::string_view json, std::string& error)
{
    Value doc;
    Reader reader(json);
    if (!reader.document(doc)) {
        error = "not a JSON text: " + reader.error();
        return std::nullopt;
    }
    // These point into doc, which must stay unchanged while they are in use. If a name occurs
    // twice, the last one counts; other top-level names are passed over.
    const Value* segments = nullptr;
    const Value* integration = nullptr;
    const Value* rate = nullptr;
    if (doc.kind == Value::Kind::Object)
        for (const auto& [name, v] : doc.members) {
            if (name == "segments")
                segments = &v;
            if (name == "integration")
                integration = &v;
            if (name == "rate")
                rate = &v;
        }
    if (!segments || segments->kind != Value::Kind::Array) {
        error = "a scenario is an object with an array \"segments\"";
        return std::nullopt;
    }
    Scenario out;
    bool anyFramed = false;
    if (integration) {
        if (integration->kind != Value::Kind::String ||
            (integration->text != "updates" && integration->text != "wall")) {
            error = "integration is \"updates\" or \"wall\"";
            return std::nullopt;
        }
        out.m_integratesOnUpdates = integration->text == "updates";
    }
    if (rate) {
        // The limits make the cast to 32 bits exact: 2.5 fails the floor test, and larger values
        // would not fit.
        if (rate->kind != Value::Kind::Number || rate->number < 1 || rate->number > 4294967295.0 ||
            rate->number != std::floor(rate->number)) {
            error = "rate is an update interval in whole milliseconds, 1 or more";
            return std::nullopt;
        }
        out.m_rateMs = static_cast<std::uint32_t>(rate->number);
    }
    for (const Value& s : segments->items) {
        if (s.kind != Value::Kind::Object) {
            error = "each segment is an object";
            return std::nullopt;
        }
        Segment seg;
        // Record that the name was present, since a t of 0 looks the same as the default.
        bool timed = false;
        bool framed = false;
        for (const auto& [name, v] : s.members) {
            if (name == "t") {
                if (v.kind != Value::Kind::Number || v.number < 0) {
                    error = "a segment's t is a time in seconds, 0 or more";
                    return std::nullopt;
                }
                seg.t = v.number;
                timed = true;
            } else if (name == "frame") {
                if (v.kind != Value::Kind::Number || v.number < 0 || v.number > 4294967295.0 ||
                    v.number != std::floor(v.number)) {
                    error = "a segment's frame is a whole number of extended blocks, 0 or more";
                    return std::nullopt;
                }
                seg.frame = static_cast<std::uint32_t>(v.number);
                framed = true;
            } else if (name == "U") {
                if (!Numbers(v, name, seg.u, error))
                    return std::nullopt;
            } else if (name == "P") {
                if (!Numbers(v, name, seg.p, error))
                    return std::nullopt;
            } else if (name == "lambda") {
                if (!Numbers(v, name, seg.lambda, error))
                    return std::nullopt;
                for (double l : seg.lambda)
                    if (l == 0 || std::abs(l) > 1) {
                        error = "lambda lies in [-1, 0) or (0, 1]";
                        return std::nullopt;
                    }
            } else if (name == "f" || name == "thd" || name == "cf") {
                // The three lists share one check, except that a distortion of 0 is valid while a
                // frequency or crest factor of 0 is not.
                std::vector<double>& list = name == "f" ? seg.f : name == "thd" ? seg.thd : seg.cf;
                if (!Numbers(v, name, list, error))
                    return std::nullopt;
                for (double x : list)
                    if (x < 0 || (name != "thd" && x == 0)) {
                        error = "f and cf are above 0, thd 0 or more";
                        return std::nullopt;
                    }
            } else if (name == "harm") {
                if (v.kind != Value::Kind::Object) {
                    error = "harm maps an order to its amperes per element";
                    return std::nullopt;
                }
                for (const auto& [order, amps] : v.members) {
                    int n = 0;
                    const auto [end, ec] = std::from_chars(order.data(), order.data() + order.size(), n);
                    // end must reach the end of the key, or "5a" would pass as 5. Orders 0 and 1
                    // are refused: they are DC and the fundamental, which P and lambda set.
                    if (ec != std::errc() || end != order.data() + order.size() || n < 2 ||
                        n > kHighestOrder) {
                        error = "harm's orders run 2 to " + std::to_string(kHighestOrder) + " (\"" + order +
                                "\")";
                        return std::nullopt;
                    }
                    std::vector<double>& list = seg.harm[n];
                    // Keys such as "5" and "05" name the same order; the later list replaces the
                    // earlier one instead of being appended to it.
                    list.clear();
                    if (!Numbers(amps, "harm \"" + order + "\"", list, error))
                        return std::nullopt;
                    for (double a : list)
                        if (a < 0) {
                            error = "harmonic currents are 0 or more amperes";
                            return std::nullopt;
                        }
                }
            } else {
                // Unknown names stop the parse, so a misspelled one can't silently leave a value
                // unchanged.
                error = "a segment has t or frame, U, P, lambda, f, thd, cf and harm, not \"" + name + "\"";
                return std::nullopt;
            }
        }
        // Equal flags mean that both or neither were given.
        if (timed == framed) {
            error = "each segment needs its time t or its frame, not both";
            return std::nullopt;
        }
        anyFramed = anyFramed || framed;
        out.m_segments.push_back(std::move(seg));
    }
    // Stable, so of two segments at the same t the later one in the text is applied last and wins.
    // One frame segment is enough to keep the text's order, since its t is just the default 0 and
    // would sort it to the front.
    if (!anyFramed)
        std::stable_sort(out.m_segments.begin(), out.m_segments.end(),
                         [](const Segment& a, const Segment& b) { return a.t < b.t; });
    return out;
}

std::optional<Scenario> Scenario::Load(const std::string& path, std::string& error)
{
    // Binary mode keeps the bytes as they are, so the byte position in an error matches the file.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the scenario " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file arrives here as empty text and fails in Parse with "a value expected at byte
    // 0".
    std::optional<Scenario> s = Parse(text.str(), error);
    if (!s)
        error = path + ": " + error;
    return s;
}

namespace {

// A frame, when given, decides alone. Both limits are inclusive, so a segment at frame 0 or t = 0
// has begun from the start.
bool Begun(const Scenario::Segment& s, double t, std::uint32_t frames)
{
    return s.frame ? *s.frame <= frames : s.t <= t;
}

} // namespace

std::size_t Scenario::segmentsBegun(double t, std::uint32_t frames) const
{
    std::size_t n = 0;
    // Goes through the whole list instead of stopping at the first segment not begun, since with
    // frame segments the begun ones need not come first.
    for (const Segment& s : m_segments)
        n += Begun(s, t, frames) ? 1 : 0;
    return n;
}

// Keeps no state between calls, so times may be asked for in any order.
std::vector<ElementSignal> Scenario::at(double t, std::uint32_t frames, std::uint32_t elements) const
{
    std::vector<ElementSignal> out(elements);
    auto apply = [elements](const std::vector<double>& values, auto&& set) {
        // Stops at the shorter of the two: with 3 elements, a U of two values leaves the third
        // element as it was, and surplus values are ignored.
        for (std::size_t e = 0; e < values.size() && e < elements; ++e)
            set(e, values[e]);
    };
    // With P 1000 at t = 0 and P 500 at t = 10, a call for t = 12 writes 1000 and then 500, while
    // a U given at t = 0 stays in force.
    for (const Segment& s : m_segments) {
        if (!Begun(s, t, frames))
            continue;
        apply(s.u, [&](std::size_t e, double v) { out[e].u = v; });
        apply(s.p, [&](std::size_t e, double v) { out[e].p = v; });
        apply(s.lambda, [&](std::size_t e, double v) { out[e].lambda = v; });
        apply(s.f, [&](std::size_t e, double v) { out[e].f = v; });
        apply(s.thd, [&](std::size_t e, double v) { out[e].thd = v; });
        apply(s.cf, [&](std::size_t e, double v) { out[e].cf = v; });
        // Orders are merged one by one: an order the segment doesn't name keeps its earlier
        // current, so ending it takes an explicit 0. The init capture gives the lambda a plain
        // variable, as some compilers refuse to capture a structured binding.
        for (const auto& [order, amps] : s.harm)
            apply(amps, [&, order = order](std::size_t e, double v) { out[e].harm[order] = v; });
    }
    return out;
}

} // namespace sim::analyser
