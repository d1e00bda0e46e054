#pragma once

#include <exception>
#include <string>

namespace remote {

// The viewer's failure objects. A QuietException ends what it interrupts without a message; a warning or
// an error is shown to the user by the window layer, with the text it carries.
class Exception : public std::exception {
public:
    enum class Kind { Quiet, Warning, Error };
    Exception(std::string text, Kind kind, int code = 0) : m_text(std::move(text)), m_kind(kind), m_code(code)
    {
    }
    const char* what() const noexcept override { return m_text.c_str(); }
    const std::string& Text() const { return m_text; }
    Kind GetKind() const { return m_kind; }
    int Code() const { return m_code; }

private:
    std::string m_text;
    Kind m_kind;
    int m_code;
};

class QuietException : public Exception {
public:
    explicit QuietException(std::string text, int code = 0) : Exception(std::move(text), Kind::Quiet, code) {}
};

class WarningException : public Exception {
public:
    explicit WarningException(std::string text, int code = 0)
        : Exception(std::move(text), Kind::Warning, code)
    {
    }
};

class ErrorException : public Exception {
public:
    explicit ErrorException(std::string text, int code = 0) : Exception(std::move(text), Kind::Error, code) {}
};

} // namespace remote
