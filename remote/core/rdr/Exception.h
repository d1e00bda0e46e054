#pragma once

#include <cstdio>
#include <cstring>

// The buffered byte streams of the viewer and their failures. Thrown by value; the connection's read
// routine turns them into the viewer's own exceptions.
namespace rdr {

class Exception {
public:
    explicit Exception(const char* detail = nullptr) { Set("rdr::Exception", detail); }
    virtual ~Exception() = default;
    virtual const char* message() const { return m_text; }

protected:
    struct NoText {};
    explicit Exception(NoText) { m_text[0] = 0; }
    // Every append is cut to fit the 256-byte text, which always stays terminated.
    void Set(const char* name, const char* detail)
    {
        if (detail && *detail)
            std::snprintf(m_text, sizeof m_text, "%s: %s", name, detail);
        else
            std::snprintf(m_text, sizeof m_text, "%s", name);
    }
    char m_text[256];
};

class EndOfStream : public Exception {
public:
    explicit EndOfStream(const char* detail = nullptr) : Exception(NoText{})
    {
        Set("rdr::EndOfStream", detail);
    }
};

class SystemException : public Exception {
public:
    SystemException(const char* operation, int err) : Exception(NoText{}), m_err(err)
    {
        std::snprintf(m_text, sizeof m_text, "rdr::SystemException: %s: %s (%d)", operation,
                      std::strerror(err), err);
    }
    int err() const { return m_err; }

private:
    int m_err;
};

class TimedOut : public Exception {
public:
    TimedOut() : Exception(NoText{}) { Set("rdr::TimedOut", nullptr); }
};

} // namespace rdr
