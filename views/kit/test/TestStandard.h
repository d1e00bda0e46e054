#pragma once

// The standard's side of a compliance test, in three small interfaces: the standard itself (what the test
// runs under on the analyser, how its settings reach the analyser, how recorded frames become verdicts),
// its result views and its report. The bench (TestRun, Capture, DeviceSession) calls them; a test plug-in
// implements them and keeps nothing of the run's flow itself.

#include "app/sdk/LiveFrame.h"
#include "base/SmartPtr.h"

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class IDevice;

namespace testkit {

// The frames of one run as the device delivered them: shared and never changed, so the worker that
// evaluates them needs no lock.
using FrameList = std::vector<Utility::SmartPtr<QwLiveFrame>>;

struct Verdict {
    std::wstring item;
    bool passed = false;
    std::wstring text;
};

// What an evaluation gives; a standard derives from it to carry its own figures to its views and report.
class TestResult {
public:
    virtual ~TestResult() = default;
    bool Passed() const
    {
        for (const Verdict& v : verdicts)
            if (!v.passed)
                return false;
        return true;
    }

    std::vector<Verdict> verdicts;
};

// What an evaluation throws when it fails for a reason it words for the user itself (a file it refuses):
// the run shows that text as it stands.
class EvaluationRefused : public std::runtime_error {
public:
    explicit EvaluationRefused(std::wstring text)
        : std::runtime_error("evaluation refused"), m_text(std::move(text))
    {
    }
    const std::wstring& Text() const { return m_text; }

private:
    std::wstring m_text;
};

// The work of one evaluation, run on a worker: it holds copies of everything it reads (the frames and
// the settings as they were when the run stopped), returns early with nullptr once cancelled turns true,
// and may throw a std::exception whose text the run shows after its own failure text, or an
// EvaluationRefused.
using Evaluation = std::function<std::shared_ptr<const TestResult>(const std::atomic<bool>& cancelled)>;

// What ends a run of a standard as a lost link: by default the device's disconnection and the end of its
// reading, heard from the moment the run's session opens, fail the run with the device's text.
struct LinkRule {
    // The end of the device's reading is a loss; false: only the disconnection is (a test that goes on
    // while the analyser stops reading and starts again).
    bool readingStopped = true;
    // A loss heard while the run starts (its device connecting, its view starting, its settings applied) is
    // the run's; false: the run hears its link only once it has started, for an analyser that renews its
    // link when a test connects may announce the old link's end meanwhile.
    bool whileStarting = true;
};

class ITestStandard {
public:
    virtual ~ITestStandard() = default;
    // The name the test registers under on the device and the analyser mode it runs in.
    virtual std::wstring Name() const = 0;
    virtual int Mode() const = 0;
    // Window thread, on a connected device before its view starts: whether the test can run on it (its
    // source exists). False stops the start with the view not started; with a text the run fails with
    // it, without one the standard has told the user itself and the run stays as it was.
    virtual bool Check(IDevice&, std::wstring&) { return true; }
    // Window thread, on a connected device whose view runs, before the lead-in: applies the settings
    // record to the analyser. False with the text to show the user when the analyser refused.
    virtual bool Apply(IDevice& device, std::wstring& error) = 0;
    // Window thread, once the run has stopped: the evaluation of these frames.
    virtual Evaluation MakeEvaluation(FrameList frames) = 0;
    // Window thread, once a run that evaluates live has stopped: its result so far (may be null).
    virtual std::shared_ptr<const TestResult> LiveResult() { return nullptr; }
    // Window thread, at every start: what ends the run as a lost link.
    virtual LinkRule Link() const { return {}; }
};

// The panes that show a run: fed on the window thread only.
class ITestResultViews {
public:
    virtual ~ITestResultViews() = default;
    virtual void Clear() = 0;
    // The latest frame while running; frames in between may be skipped.
    virtual void ShowLive(const QwLiveFrame& frame) = 0;
    virtual void ShowResult(const TestResult& result) = 0;
};

class ITestReport {
public:
    virtual ~ITestReport() = default;
    // Writes the report of a result; false with the text to show the user.
    virtual bool Write(const TestResult& result, const std::string& path, std::wstring& error) = 0;
};

// A test's settings record, owned by its test object: a dialog edits a copy and hands it back, so a
// cancelled dialog changes nothing and two views never share one record.
template <class Settings> class SettingsRecord {
public:
    SettingsRecord() = default;
    explicit SettingsRecord(Settings initial) : m_settings(std::move(initial)) {}
    const Settings& Get() const { return m_settings; }
    Settings Copy() const { return m_settings; }
    void Take(Settings edited) { m_settings = std::move(edited); }

private:
    Settings m_settings{};
};

} // namespace testkit
