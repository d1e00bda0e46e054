#pragma once

#include <memory>
#include <string>
#include <vector>

namespace remote::test {

// A child process of a test, stopped (by its own id) when the object goes.
class ChildProcess {
public:
    // Starts argv with the extra environment entries; with captureStdout its output can be read by line.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 bool captureStdout, bool pipeStdin = false);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // The next line the child wrote, waiting at most ms; false at its end or on time-out.
    bool ReadLine(std::string& line, int ms);
    // Waits for the child to end by itself; its exit status, or -1 after a time-out.
    int Wait(int ms);
    int Pid() const { return m_pid; }
    // Writes a line (a line feed is added) to the child's standard input (with pipeStdin only).
    bool WriteLine(const std::string& line);

private:
    int m_pid = -1;
    int m_out = -1;
    int m_in = -1;
    std::string m_pending;
};

// Runs a command to its end and returns its standard output.
// Runs argv and returns what it wrote on stdout and stderr; it stops reading when the child is silent for
// lineWaitMs.
std::string RunAndCapture(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          int lineWaitMs = 10000);

// <build>/screenshots (the program folder is <build>/stage), made when missing: where the tests leave the
// pictures a person checks.
std::string ShotFolder();

// The port a peer reports on a line "port N" of its output, waiting at most ms for each line; 0 when the
// peer ends or falls silent first.
int ReadPeerPort(ChildProcess& peer, int ms = 10000);

// ASAN_OPTIONS for a child that uses the X libraries: they read strings in ways strict_string_checks
// refuses, so that one check is off; the rest stay as the test's own.
std::string XChildAsanOptions();

// Runs program (a test program, with --gtest_filter=filter) as a child on an Xvfb display of its own
// (screen e.g. "1024x768x24") with Qt's xcb platform and the extra environment entries, and gathers all
// it writes into out. False when Xvfb did not start. The child's exit status says nothing (under ctest it
// ends with 1 after its test passed): its verdict is its own report in out.
bool RunOnOwnDisplay(const std::string& program, const std::string& filter,
                     const std::vector<std::string>& env, const std::string& screen, std::string& out);

// Switches added to x11vnc's command line (e.g. "-ultrafilexfer"), and the display's depth (16: x11vnc
// serves 16-bit pixels).
struct X11vncSwitches {
    std::vector<std::string> extra;
    int depth = 24;
};

// An Xvfb display with x11vnc serving it on a loopback port of its own.
class X11vncPeer {
public:
    X11vncPeer(int width, int height);
    X11vncPeer(int width, int height, const X11vncSwitches& switches);
    // Xvnc instead: one process that is the X display and its RFB server, with the given server options
    // (e.g. "-SecurityTypes", "VncAuth", "-PasswordFile", file).
    X11vncPeer(int width, int height, const std::vector<std::string>& xvncOptions);
    ~X11vncPeer();
    int Display() const { return m_display; }
    int Port() const { return m_port; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::string DisplayEnv() const { return "DISPLAY=:" + std::to_string(m_display); }
    bool Ok() const { return m_ok; }
    // The process id of the RFB server (x11vnc, or Xvnc itself), for a test that ends it in mid-session.
    int ServerPid() const { return m_vnc ? m_vnc->Pid() : (m_xvfb ? m_xvfb->Pid() : -1); }
    // Puts a known still picture on the root window: a vertical gradient from #ff2000 to #0030ff, a
    // #10c020 block at (20, 30)-(120, 90), a white disc around (200, 150) and a black band along the right
    // edge, 20 pixels wide. The PNG is made in folder.
    void ShowKnownPicture(const std::string& folder);
    // The display's pixels as 0x00RRGGBB, top row first, taken with ImageMagick's import (a file in folder).
    std::vector<uint32_t> Screenshot(const std::string& folder) const;
    std::string error;

private:
    std::unique_ptr<ChildProcess> m_xvfb;
    std::unique_ptr<ChildProcess> m_vnc;
    int m_width;
    int m_height;
    int m_display = -1;
    int m_port = 0;
    bool m_ok = false;
};

} // namespace remote::test
