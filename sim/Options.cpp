/*
 * Turns the command line into a ProgramOptions and holds the help text that describes it.
 * ParseProgramOptions walks the arguments once, splits them into names and values, and sends each
 * pair down one chain of comparisons that checks the value and stores it. Defaults that depend on
 * other options (port, elements, groups, channel flags) are filled in after the walk, and then the
 * counts that must agree are compared, so that "--cards" may stand before or after "--elements".
 * The first bad argument ends the parse with a message in error, and out then keeps what was
 * stored before it.
 */
#include "sim/Options.h"

#include "sim/powermeter/PowerMeterInstrument.h"
#include "sim/qw750/Qw750Instrument.h"

#include <charconv>
#include <optional>

namespace sim {

namespace {

// Reads the whole text as a decimal number from low to high, both included, or gives nothing.
// from_chars takes no plus sign or leading blank, and no minus for an unsigned type, so "+5", " 5"
// and "-1" all fail.
std::optional<std::uint32_t> Number(const std::string& text, std::uint32_t low, std::uint32_t high)
{
    std::uint32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end test refuses trailing characters: "20ms" is read as 20 but stops two characters
    // early. A number above 4294967295 sets ec instead of wrapping round to a small one that would
    // pass the range test.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || v < low || v > high)
        return std::nullopt;
    return v;
}

// "1101" or "1,1,0,1".
std::optional<std::vector<std::uint8_t>> Flags(const std::string& text)
{
    // Separators are skipped wherever they stand, so "11 01" gives {1, 1, 0, 1} too. How many
    // flags there must be is not known yet, as --elements may still follow; ParseProgramOptions
    // compares the counts at its end.
    std::vector<std::uint8_t> flags;
    for (char c : text) {
        if (c == ',' || c == ' ')
            continue;
        if (c != '0' && c != '1')
            return std::nullopt;
        flags.push_back(static_cast<std::uint8_t>(c - '0'));
    }
    // Text that is empty or holds separators alone is bad: an empty list would read as "--channels
    // not given" when the defaults are filled in.
    if (flags.empty())
        return std::nullopt;
    return flags;
}

} // namespace

// The text is one raw string literal, returned with its line breaks and indentation as they stand.
// A closing parenthesis directly followed by a double quote would end the literal, so that pair
// must not occur inside it. The ranges and defaults quoted are copies: a changed limit has to be
// changed here, in the Number call and in the message given to bad().
std::string UsageText()
{
    return R"(qwsim: plays a power analyser of the QW760 family over TCP, for tests and for trying the suite
without an instrument. One link at a time; commands end with ';', replies with a line feed.

Options (--name value or --name=value):
  --address A         IPv4 address to listen on (default 127.0.0.1)
  --port N            TCP port (default 9988); 0 binds a free port. The first line on stdout is
                      "port <n>" with the port bound.
  --model NAME        model in the identity reply (default QW760); QW41, QW41H, QW43, QW45, QW46
                      and QW46H play that power meter (default port 5025); QW750 and QW780 play
                      that analyser (7 elements, one raw frame per update)
                      MXR900 plays the data recorder (6 elements; bare lower-case commands)
  --elements N        input elements, 1 to 8; the analysers have 4, 6 or 7 (default 6)
  --groups N          sigma groups (default 2 for up to 5 elements, else 3)
  --channels FLAGS    sample-block channel-enable flags, one per element: 1101 or 1,1,0,1 (default all 1)
  --cards LIST        the input cards by current rating, one per element: 2A, 5A, 30A or 50A, e.g.
                      5A,5A,50A,50A (default 5A each, 50A each on the QW750 series); the card query
                      (and on the QW760 family the smallest current range) of each element follow them
  --wander 0|1        QW760 family and QW750 series: the load drifts a little from update to update, so
                      that live values move (default 0: steady values, as the tests reckon with)
  --scenario FILE     QW760 family and power meters: the signal of each element from the JSON scenario
                      FILE (segments in time, see sim/README.md) in place of the built-in one
  --time-scale N      QW760 family: the scenario's time is the wall clock since its zero N times over
                      (a suite whose tick runs N times faster meets it where its tick stands); without it
                      the update clock; the zero is the last :RATE setting, else the first update
  --flicker-profile FILE  QW760 family: what a flicker test's periods report, lines "element period
                      pst dc dmax dt" (element from 1, period from 0) and "plt element value"
  --flicker-init-updates N  QW760 family: updates the flicker initialisation takes (default 5)
  --flicker-period-updates M  QW760 family: updates per observation period (default: the period's
                      seconds, at one update a second)
  --extra-trace 0|1   motor input: one more trace behind the channels in the sample block (default 0)
  --mode CODE         measurement-mode code of the updates (default 1): 0-11 normal, 128/129 FFT,
                      130 harmonic, 131 IEC harmonic, 133 flicker, 134 cycle; 127 and 132 have no
                      extended block (it is sent empty)
  --samples N         samples per channel in the sample block, 1 to 4096 (default 2048)
  --group-record N    416, or 368 to send group records cut before delta_q as some instruments do
                      (only in the modes that allow it: 0-11, 128-130)
  --discovery-port N  also answer the LAN search's probe on UDP port N of --address, as the model does
                      (the instruments use 4567 analysers, 2100 power meters; default 0: no answer)
  --write-history DIR MXR900: write a recording of the recorder's storage into DIR (12 channels, a 50 Hz
                      load, a trigger every second, zero entries at rising crossings) and end
  --seconds N         its length in seconds, 1 to 3600 (default 2)
  --rate HZ           its sample rate, 1 to 2000000 (default 50000)
  --store-dir DIR     QW750 series: its storage writes the run's record files into DIR while it runs
                      (":STORe:STARt" to ":STORe:STOP"/":STORe:RESet"), named ":STORe:FILE:NAME"_0001.qwd
                      and on, a new file at the size (MiB) or frame limit of ":STORe:FILE:LIMit"
  --store-close-ms N  QW750 series: its storage takes N ms to close the run's files at a stop, as a
                      slow card does (0 to 10000, default 0); the link answers nothing meanwhile
  --update-ms N       QW750 series: its update interval (":RATE") at start, 10 to 60000 ms (default 500);
                      a recording written with --write-records names it in its device information
  --write-records DIR QW750 series: write a recording into DIR as its storage does and end
                      (also --write-recording DIR)
  --updates N         its updates, 1 to 10000000 (default 100; also --frames N)
  --files K           its updates spread over at most K files, 1 to 10000: each takes N/K rounded up,
                      the last what is left
  --storage-mode M    the storage mode its device information names, 0 to 255 (default 0 normal;
                      1 FFT, 2 harmonic, 3 IEC harmonic, 4 cycle, 5 flicker); an IEC harmonic
                      recording's frames carry the IEC harmonic section, a cycle recording's the
                      cycle-by-cycle results
  --store-name NAME   its file name before "_0001.qwd" (default "data")
  --records-per-file N  at most N records in one of its files (default 0: files of up to 50 MiB)
  --dip S,L,R         QW750 series: the dip model, a voltage dip at S s for L s to R % on the first
                      three-phase group (sim/README.md); a recording written with --write-records has
                      it from its first update, a running simulator from its next storage start
  --dip-iq A          its reactive current (A rms a phase) during the dip (default 0)
  --dip-q-delay MS    the reactive current begins MS ms after the dip's start (default 0)
  --p-ramp PCT        the active power comes back at PCT % a second after the dip, up to 100.5 % of the
                      power before it (default 0: at once)
  --write-rawwave FILE  QW750 series: write the dip model's raw-wave CSV file (a row every 20 us for
                      --updates x 10 ms, the time the records of a 20 ms recording hold) and end
  --fault RULE        arm a fault at start (may be given more than once), see below
  --verbose           log every command on stderr
  --help              this text

Commands served: *CLS, *IDN?, :SYSTem:CHANnel:COUNt?, :SYSTem:CHANnel:GROUpcount?,
:SYSTem:CHANnel:ALL?, :SYSTem:VERSion:CARD<n>?, :SYSTem:QWDAta:HDR?, :SYSTem:QWDAta:SAMPle?,
:SYSTem:QWDAta:EX?, :SYSTem:QWDAta:EX:CLS, :DISPlay:MODE[?], :RATE[?] (short and long forms, any case).
The display mode and the rate set the measurement-mode code as the instrument does.

The simulator's own control commands:
  :SIMulator:MEASmode <code>   set the measurement-mode code directly; :SIMulator:MEASmode? reads it
  :SIMulator:HARMonic:CURRent <e>,<n>,<A>   element e draws A amperes at harmonic order n (2 to 50)
  :SIMulator:HARMonic:BURSt <e>,<n>,<factor>,<on>,<every>   that current times factor for <on> updates
                               of every <every>, from the next update; <on> 0 ends the burst
  :SIMulator:INVAlid <e>,<reading>   element e sends 9.9e37 (the invalid-value code) in that reading of
                               the processed block until :SIMulator:INVAlid:CLEar; readings: the normal
                               fields u_freq ... p_pk_p (u_rms, i_rms, p, u_cf, ...) and s, q, lambda, phi;
                               :SIMulator:INVAlid? lists them (or NONE)
  :SIMulator:FAULt <rule>      arm a fault; :SIMulator:FAULt? lists the armed ones (or NONE);
  :SIMulator:FAULt:CLEar       disarms all

Fault rule: kind=<drop|silent|short|oversize>[,target=<id>][,after=<n>][,count=<n>][,bytes=<n>]
  drop      close the link instead of answering
  silent    send no reply (the link stays up)
  short     answer a block query with a well-formed block <bytes> bytes too short (default 1)
  oversize  answer a block query with <bytes> extra zero bytes (default 1)
  target    any (default: every query; block queries for short/oversize), block, hdr, sample, ex,
            idn, channel.count, rate, display.mode, ...
  after     let this many matching queries pass first (default 0)
  count     fire this many times (default 1; 0 = every time)
Example: --fault kind=drop,target=ex,after=2
)";
}

// An option that is absent leaves its field alone, so out should arrive freshly constructed. A
// repeated --fault adds a rule, where a repeated --cards or --channels replaces the earlier list.
bool ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& out, std::string& error)
{
    // These flags tell a value the user chose from a default, which the value alone cannot:
    // "--port 9988" with a power meter model must stay 9988 although that is the usual default.
    bool groupsGiven = false;
    bool portGiven = false;
    bool elementsGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // Only the first '=' splits, so "--fault=kind=drop,target=ex" gives the name "--fault" and
        // the value "kind=drop,target=ex". An argument that does not begin with "--" is left
        // whole.
        if (const std::size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        // Options without a value are dealt with before one is fetched; otherwise a final "--help"
        // would end as a missing value. Parsing goes on after it, so a bad argument further along
        // still fails the call.
        if (name == "--help" || name == "-h") {
            out.help = true;
            continue;
        }
        if (name == "--verbose") {
            out.server.verbose = true;
            continue;
        }
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, so a value may begin with '-'.
            // Advancing i here keeps the loop from reading it again as a name.
            value = args[++i];
        } else {
            // Reached when the last argument has no value. Names are compared further down only,
            // so an unknown "--xyz" in last place is reported as a missing value as well.
            error = name.rfind("--", 0) == 0 ? "missing value for " + name : "unknown argument " + name;
            return false;
        }
        // Fills error and gives false, so that a branch can leave with a single return. The
        // argument names what is accepted; value and name are read through references at the time
        // of the call.
        auto bad = [&](const char* what) {
            error = "bad value '" + value + "' for " + name + " (" + what + ")";
            return false;
        };
        auto& blocks = out.analyser.blocks;
        if (name == "--address") {
            out.server.address = value;
        } else if (name == "--port") {
            // Port 0 counts as given too, so a power meter started with "--port 0" binds a free
            // port and not 5025. The upper limit of 65535 makes the cast to 16 bits lossless.
            portGiven = true;
            auto v = Number(value, 0, 65535);
            if (!v)
                return bad("0 to 65535");
            out.server.port = static_cast<std::uint16_t>(*v);
        } else if (name == "--flicker-profile") {
            std::string why;
            // The profile is loaded during the parse, so a bad one stops the program's start with
            // the loader's own reason; --scenario works the same way.
            out.analyser.flickerProfile = analyser::FlickerProfile::Load(value, why);
            if (!out.analyser.flickerProfile) {
                error = "bad profile for --flicker-profile: " + why;
                return false;
            }
        } else if (name == "--flicker-init-updates") {
            // Zero is accepted here, for an initialisation that takes no updates, while an
            // observation period needs at least one.
            auto v = Number(value, 0, 100000);
            if (!v)
                return bad("0 to 100000");
            out.analyser.flickerInitUpdates = static_cast<std::uint32_t>(*v);
        } else if (name == "--flicker-period-updates") {
            auto v = Number(value, 1, 100000);
            if (!v)
                return bad("1 to 100000");
            out.analyser.flickerPeriodUpdates = static_cast<std::uint32_t>(*v);
        } else if (name == "--time-scale") {
            auto v = Number(value, 1, 1000);
            if (!v)
                return bad("1 to 1000");
            out.analyser.timeScale = static_cast<unsigned>(*v);
        } else if (name == "--scenario") {
            std::string why;
            out.analyser.scenario = analyser::Scenario::Load(value, why);
            if (!out.analyser.scenario) {
                error = "bad scenario for --scenario: " + why;
                return false;
            }
        } else if (name == "--model") {
            // The name becomes part of the identity reply, and replies end with a line feed, so a
            // newline inside it would cut that reply in two.
            if (value.empty() || value.find_first_of(",;\n") != std::string::npos)
                return bad("a model name without ',' or ';'");
            out.analyser.model = value;
        } else if (name == "--elements") {
            auto v = Number(value, 1, 8);
            if (!v)
                return bad("1 to 8");
            blocks.elements = *v;
            elementsGiven = true;
        } else if (name == "--groups") {
            auto v = Number(value, 0, 8);
            if (!v)
                return bad("0 to 8");
            blocks.groups = *v;
            // Zero groups is a valid choice, so the flag and not the value decides whether the
            // default of 2 or 3 is put in.
            groupsGiven = true;
        } else if (name == "--channels") {
            auto f = Flags(value);
            if (!f)
                return bad("0/1 flags, one per element");
            blocks.channelEnable = *f;
        } else if (name == "--cards") {
            // Starts afresh, so that a second --cards does not lengthen the first list.
            out.analyser.cards.clear();
            std::string rest = value;
            // For "5A,50A", at 0 finds the comma at 2 and takes "5A"; at 3 finds none, so comma
            // becomes the length 6 and "50A" is taken; at is then 7 and the loop ends. Because of
            // the <=, an empty value or a trailing comma still yields one empty card, which has to
            // pass the check like the others.
            for (size_t at = 0; at <= rest.size();) {
                const size_t comma = std::min(rest.find(',', at), rest.size());
                const std::string card = rest.substr(at, comma - at);
                // The lookup serves here only to tell whether the rating is known; the range it
                // finds is not kept.
                if (!sim::analyser::CardMinimumRange(card))
                    return bad("current ratings 2A, 5A, 30A or 50A, comma-separated");
                out.analyser.cards.push_back(card);
                at = comma + 1;
            }
        } else if (name == "--wander") {
            // Compared as text, so "01" or "true" is refused.
            if (value != "0" && value != "1")
                return bad("0 or 1");
            out.analyser.wander = value == "1";
        } else if (name == "--extra-trace") {
            if (value != "0" && value != "1")
                return bad("0 or 1");
            blocks.extraTrace = value == "1";
        } else if (name == "--mode") {
            // Takes every value of a byte, which is wider than the list of codes in the help text.
            auto v = Number(value, 0, 255);
            if (!v)
                return bad("a measurement-mode code");
            out.analyser.modeCode = *v;
        } else if (name == "--samples") {
            auto v = Number(value, 1, 4096);
            if (!v)
                return bad("1 to 4096");
            blocks.samples = *v;
        } else if (name == "--group-record") {
            auto v = Number(value, 368, 416);
            // The range given to Number lets 369 to 415 through as well, so the two sizes a record
            // can have are tested by themselves.
            if (!v || (*v != 368 && *v != 416))
                return bad("416 or 368");
            blocks.groupRecord = *v;
        } else if (name == "--discovery-port") {
            auto v = Number(value, 0, 65535);
            if (!v)
                return bad("0 to 65535");
            out.discoveryPort = static_cast<std::uint16_t>(*v);
        } else if (name == "--write-history") {
            out.history.folder = value;
        } else if (name == "--seconds") {
            auto v = Number(value, 1, 3600);
            if (!v)
                return bad("1 to 3600");
            out.history.seconds = static_cast<int>(*v);
        } else if (name == "--rate") {
            auto v = Number(value, 1, 2000000);
            if (!v)
                return bad("1 to 2000000");
            out.history.rate = static_cast<int>(*v);
        } else if (name == "--store-dir") {
            out.analyser.storeDir = value;
        } else if (name == "--store-close-ms") {
            auto v = Number(value, 0, 10000);
            if (!v)
                return bad("0 to 10000");
            out.analyser.storeCloseMs = static_cast<std::uint32_t>(*v);
        } else if (name == "--update-ms") {
            auto v = Number(value, 10, 60000);
            if (!v)
                return bad("10 to 60000");
            out.analyser.updateMs = *v;
        } else if (name == "--write-records" || name == "--write-recording") {
            out.records.folder = value;
        } else if (name == "--files") {
            // Zero is refused because it is the field's value for "not given", which leaves the
            // split to --records-per-file.
            auto v = Number(value, 1, 10000);
            if (!v)
                return bad("1 to 10000");
            out.records.files = static_cast<std::uint32_t>(*v);
        } else if (name == "--storage-mode") {
            auto v = Number(value, 0, 255);
            if (!v)
                return bad("0 to 255");
            out.records.storageMode = static_cast<std::uint8_t>(*v);
        } else if (name == "--updates" || name == "--frames") {
            auto v = Number(value, 1, 10000000);
            if (!v)
                return bad("1 to 10000000");
            // The raw-wave file takes its length from this count too: at 10 ms an update, the
            // default of 100 gives one second.
            out.records.updates = *v;
        } else if (name == "--store-name") {
            // The name is only the front part of a file name, so path separators are refused. ".."
            // is refused wherever it stands: "a..b" fails while "a.b" passes.
            if (value.empty() || value.find_first_of("/\\") != std::string::npos ||
                value.find("..") != std::string::npos)
                return bad("a file name without '/', '\\' or '..'");
            out.records.name = value;
        } else if (name == "--records-per-file") {
            // Zero is a real setting here: no limit by record count, so that the files are split
            // by size.
            auto v = Number(value, 0, 100000000);
            if (!v)
                return bad("0 to 100000000");
            out.records.perFile = *v;
        } else if (std::string why; qw750::ParseDipOption(name, value, out.dip, why)) {
            if (!why.empty()) {
                error = why;
                return false;
            }
            // Set by whichever option ParseDipOption took, so "--p-ramp" alone also marks the dip
            // model as given.
            out.dipGiven = true;
        } else if (name == "--write-rawwave") {
            if (value.empty())
                return bad("a file name");
            out.rawWave = value;
        } else if (name == "--fault") {
            std::string why;
            auto rule = ParseFaultRule(value, why);
            if (!rule) {
                error = "bad --fault: " + why;
                return false;
            }
            // Rules are appended in the order of the command line, so several can be armed at the
            // start.
            out.faults.push_back(*rule);
        } else {
            // A stray word with an argument behind it ends here as well: "foo bar" takes "bar" as
            // the value of "foo" and reports "unknown option foo".
            error = "unknown option " + name;
            return false;
        }
    }
    // A power meter listens where the meters do unless told otherwise.
    if (!portGiven && powermeter::IsPowerMeterModel(out.analyser.model))
        out.server.port = 5025;
    // The defaults from here on build on each other and must keep their order: elements, then
    // groups, then channel flags. A QW750 model with nothing else given gets 7 elements, so 3
    // groups and 7 flags of 1.
    auto& blocks = out.analyser.blocks;
    // The QW750 series has seven inputs unless told otherwise.
    if (!elementsGiven && qw750::IsQw750Model(out.analyser.model))
        blocks.elements = 7;
    // Needs the final element count: 5 elements give 2 groups, 6 give 3. Set any earlier, it would
    // miss the seven inputs put in just above.
    if (!groupsGiven)
        blocks.groups = blocks.elements <= 5 ? 2 : 3;
    // Flags never gives an empty list, so an empty one here means that --channels was absent, and
    // every element is switched on.
    if (blocks.channelEnable.empty())
        blocks.channelEnable.assign(blocks.elements, 1);
    // Cards that were not given stay an empty list and pass, unlike the flags, which have just
    // been filled. Two cards with "--elements 4" fail here.
    if (!out.analyser.cards.empty() && out.analyser.cards.size() != blocks.elements) {
        error = "--cards needs one card per element (" + std::to_string(blocks.elements) + ")";
        return false;
    }
    // After the fill above only a list from --channels can differ in length: "1101" with
    // "--elements 6" has 4 flags against 6 and fails.
    if (blocks.channelEnable.size() != blocks.elements) {
        error = "--channels needs one flag per element (" + std::to_string(blocks.elements) + ")";
        return false;
    }
    return true;
}

} // namespace sim
