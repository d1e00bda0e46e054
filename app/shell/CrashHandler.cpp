/*
 * Turns a fatal signal into a crash report and then lets the process die of that same signal.
 * InstallCrashHandler does the work that needs time-zone data or the heap in advance and leaves
 * the folder and the UTC offset in globals, which OnCrash reads when a signal arrives. In the
 * handler, text is built in stack arrays and sent out with write, and the local date comes from
 * integer arithmetic alone.
 */
#include "app/shell/CrashHandler.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace shell {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kPathMax = 4096;

// Everything the handler needs is prepared at install time: it may neither allocate nor take locks.
char g_folder[kPathMax];
// Seconds to add to UTC for local time, fixed at install; it stays 0, so file names use UTC, when
// localtime_r fails.
long g_utcOffset = 0;
// OnCrash's largest locals, the path buffer and the frame array, take under 5 KB of this on a
// 64-bit system; the rest is left for the calls it makes.
alignas(16) char g_altStack[64 * 1024];

void WriteAll(int fd, const char* text, std::size_t size)
{
    // write may take only part of the text, so the loop continues from where it stopped. An error
    // ends the output silently, as the handler has nowhere to report it.
    while (size > 0) {
        ssize_t n = ::write(fd, text, size);
        if (n <= 0)
            return;
        text += n;
        size -= static_cast<std::size_t>(n);
    }
}

void WriteText(int fd, const char* text)
{
    WriteAll(fd, text, std::strlen(text));
}

// Appends a number in decimal (width digits at least, zero-padded) at out; returns the new end.
char* PutNumber(char* out, long long value, int width)
{
    char digits[24];
    int n = 0;
    bool negative = value < 0;
    // Negating in unsigned arithmetic keeps the most negative value correct, where negating the
    // signed value would overflow.
    unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value) : value;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    // Digits are collected last first, so zeros appended here come out in front: 7 with width 2 is
    // stored as '7', '0' and written as "07". A minus sign is not counted in width, and width must
    // not exceed the 24 bytes of digits.
    while (n < width)
        digits[n++] = '0';
    if (negative)
        *out++ = '-';
    while (n)
        *out++ = digits[--n];
    return out;
}

const char* SignalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

void WriteReport(int fd, int sig, void* const* frames, int count)
{
    char line[96];
    char* end = line;
    const char head[] = "Orvix crashed: ";
    std::memcpy(end, head, sizeof head - 1);
    end += sizeof head - 1;
    const char* name = SignalName(sig);
    std::size_t nameLength = std::strlen(name);
    std::memcpy(end, name, nameLength);
    end += nameLength;
    *end++ = ' ';
    *end++ = '(';
    end = PutNumber(end, sig, 1);
    *end++ = ')';
    *end++ = '\n';
    WriteAll(fd, line, static_cast<std::size_t>(end - line));
    WriteText(fd, "backtrace:\n");
    ::backtrace_symbols_fd(frames, count, fd);
}

// The signal stays blocked while its handler runs, so the raise at the end leaves it pending and
// it takes effect when this function returns.
void OnCrash(int sig, siginfo_t*, void*)
{
    int savedErrno = errno;
    void* frames[64];
    int count = ::backtrace(frames, 64);

    char path[kPathMax + 64];
    std::size_t folderLength = std::strlen(g_folder);
    std::memcpy(path, g_folder, folderLength);
    bool named =
        FormatDumpFileName(::time(nullptr), g_utcOffset, path + folderLength, sizeof path - folderLength);
    // A failed FormatDumpFileName leaves its buffer untouched, so path is ended here before it is
    // printed.
    if (!named)
        path[folderLength] = '\0';

    if (named) {
        int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            WriteReport(fd, sig, frames, count);
            ::close(fd);
        }
    }
    WriteReport(STDERR_FILENO, sig, frames, count);
    WriteText(STDERR_FILENO, "抱歉，软件异常，请将文件");
    WriteText(STDERR_FILENO, path);
    WriteText(STDERR_FILENO, "发送给塔维电子；谢谢！\n");

    // SA_RESETHAND gave the signal its default action back: raise it again to end the process as the
    // signal would have.
    errno = savedErrno;
    ::raise(sig);
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian), without the time-zone tables.
void CivilFromDays(long long days, long long& year, int& month, int& day)
{
    // Shifts the count to start at 1 March of year 0. With years beginning in March the leap day
    // falls last, which keeps the month formula regular. Day 0 becomes 719468: era 4, yoe 369, doy
    // 306, mp 10, giving 1 January 1970.
    days += 719468;
    long long era = (days >= 0 ? days : days - 146096) / 146097;
    long long doe = days - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

} // namespace

bool FormatDumpFileName(std::time_t now, long utcOffset, char* buffer, std::size_t size)
{
    long long local = static_cast<long long>(now) + utcOffset;
    // Division truncates towards zero, so times before 1970 need this adjustment to round down:
    // local -1 gives day -1 and second 86399, which is 23:59:59.
    long long days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    long long seconds = local - days * 86400;
    long long year;
    int month, day;
    CivilFromDays(days, year, month, day);

    char name[64];
    char* end = name;
    const char head[] = "/Orvix_";
    std::memcpy(end, head, sizeof head - 1);
    end += sizeof head - 1;
    end = PutNumber(end, year, 4);
    const long long parts[] = {month, day, seconds / 3600, seconds / 60 % 60, seconds % 60};
    for (long long part : parts) {
        *end++ = '_';
        end = PutNumber(end, part, 2);
    }
    const char tail[] = ".dmp";
    std::memcpy(end, tail, sizeof tail);
    std::size_t length = static_cast<std::size_t>(end - name) + sizeof tail - 1;
    // The extra byte is for the terminating NUL. Time 0 with offset 0 gives
    // "/Orvix_1970_01_01_00_00_00.dmp", 30 characters, so size must be at least 31.
    if (length + 1 > size)
        return false;
    std::memcpy(buffer, name, length + 1);
    return true;
}

bool InstallCrashHandler(const std::string& folder)
{
    // A folder that does not fit with its NUL is refused before any handler is installed.
    if (folder.size() >= kPathMax)
        return false;
    std::memcpy(g_folder, folder.c_str(), folder.size() + 1);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local))
        g_utcOffset = local.tm_gmtoff;

    // backtrace loads its unwinder on first use, which allocates: do that now, not in the handler.
    void* warmUp[2];
    ::backtrace(warmUp, 2);

    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    ::sigaltstack(&stack, nullptr); // a stack overflow still gets its report

    struct sigaction action {};
    action.sa_sigaction = OnCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    bool ok = true;
    // The call stands before && ok, so one failed registration does not keep the remaining signals
    // from being installed.
    for (int sig : kSignals)
        ok = ::sigaction(sig, &action, nullptr) == 0 && ok;
    return ok;
}

} // namespace shell
