// Version exchange, security negotiation, ClientInit and ServerInit (RFC 6143, 7.1 and 7.3).
#include "remote/core/ClientConnection.h"

#include "remote/core/Exception.h"
#include "remote/core/Log.h"
#include "remote/core/Texts.h"
#include "remote/core/rdr/Exception.h"
#include "remote/core/rdr/FdInStream.h"

#include <algorithm>
#include <cstdio>

namespace remote {

namespace {

uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint32_t LittleEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The security types this build runs. The password schemes come with a later version of the viewer.
bool IsSupportedSecurityType(uint32_t type)
{
    return type == 1;
}

const char* SecurityTypeName(uint32_t type)
{
    switch (type) {
    case 0:
        return "Invalid";
    case 1:
        return "None";
    case 2:
        return "VNC Authentication";
    case 5:
        return "RA2";
    case 6:
        return "RA2ne";
    case 16:
        return "Tight";
    case 17:
        return "Ultra";
    case 18:
        return "TLS";
    case 19:
        return "VeNCrypt";
    case 20:
        return "GTK-VNC SASL";
    case 21:
        return "MD5 hash";
    case 22:
        return "Colin Dean xvp";
    case 30:
        return "Apple Remote Desktop";
    case 113:
        return "MS-Logon II";
    case 114:
        return "Plug-in authentication";
    default:
        return "unknown";
    }
}

std::string NameTypes(const std::vector<uint32_t>& types)
{
    std::string s;
    for (uint32_t t : types) {
        char one[64];
        std::snprintf(one, sizeof one, "%s%u (%s)", s.empty() ? "" : ", ", t, SecurityTypeName(t));
        s += one;
    }
    return s.empty() ? std::string("none") : s;
}

} // namespace

void ClientConnection::NegotiateProtocolVersion()
{
    char version[13] = {};
    try {
        m_inStream->getBytes(version, 12);
    } catch (const rdr::EndOfStream& e) {
        SignalUpdateEvent();
        Log(0, "Error reading protocol version: %s\n", e.message());
        throw WarningException(text::kEndOfStream, 1004);
    } catch (const rdr::Exception& e) {
        SignalUpdateEvent();
        Log(0, "Error reading protocol version: %s\n", e.message());
        throw WarningException(text::kReadFailureShort, 1004);
    }
    int major = 0, minor = 0;
    if (version[0] != 'R' || std::sscanf(version, "RFB %03d.%03d\n", &major, &minor) != 2) {
        SignalUpdateEvent();
        throw WarningException(text::kInvalidProtocolShort);
    }
    Log(0, "RFB server supports protocol version %d.%d\n", major, minor);
    m_majorVersion = major;
    m_minorVersion = minor;
    switch (minor) {
    case 4:
    case 14:
        m_accountLogon = true;
        m_extendedServer = true;
        break;
    case 6:
    case 16:
    case 18:
        m_extendedServer = true;
        break;
    case 7:
    case 8:
        break;
    default:
        if (major == 3 && minor == 3) {
            Log(1, "RFB version 3.3, Legacy \n");
        } else if (major == 3 && minor >= 0 && minor <= 2) {
            Log(1, "Can't use IDEA authentication\n");
        } else {
            m_majorVersion = 3;
            m_minorVersion = 8;
        }
        break;
    }
    char reply[16];
    std::snprintf(reply, sizeof reply, "RFB %03d.%03d\n", m_majorVersion % 1000, m_minorVersion % 1000);
    WriteExact(reply, 12);

    if (m_minorVersion == 14 || m_minorVersion == 16 || m_minorVersion == 18) {
        uint8_t len[4];
        ReadExact(len, 4);
        const uint32_t n = LittleEndian32(len);
        if (n > 1024)
            throw WarningException("Buffer too big, ");
        const std::string textToAccept = ReadString(n);
        const bool accept =
            m_options.AutoAcceptIncoming || m_hostIf.AskYesNo(textToAccept, "Accept Incoming SC Connection");
        const uint8_t answer[4] = {uint8_t(accept ? 1 : 0), 0, 0, 0};
        WriteExact(answer, 4);
        if (!accept)
            throw WarningException("You refused the connection");
        m_minorVersion -= 10;
    }
    Log(0, "Connected to RFB server, using protocol version %d.%d\n", 3, m_minorVersion);
}

void ClientConnection::NegotiateSecurity(std::vector<uint32_t>& used)
{
    uint32_t chosen = 0;
    if (m_minorVersion >= 7) {
        uint8_t count = 0;
        ReadExact(&count, 1);
        if (count != 0) {
            uint8_t offered[255];
            ReadExact(offered, count);
            std::vector<uint32_t> all(offered, offered + count);
            std::vector<uint32_t> kept;
            for (uint32_t t : all)
                if (std::find(used.begin(), used.end(), t) == used.end() && IsSupportedSecurityType(t))
                    kept.push_back(t);
            static constexpr uint32_t kPreference[] = {17, 114, 104, 105, 113, 2, 1};
            bool found = false;
            for (uint32_t p : kPreference) {
                if (std::find(kept.begin(), kept.end(), p) != kept.end()) {
                    chosen = p;
                    found = true;
                    break;
                }
            }
            if (!found) {
                // Name what was offered, so that the user sees why no session came up.
                throw WarningException(std::string(text::kNoSupportedAuth) + "\nThe server offered: " +
                                       NameTypes(all) + ".\nThis viewer supports: 1 (None).");
            }
            const uint8_t c = static_cast<uint8_t>(chosen);
            WriteExact(&c, 1);
        }
    } else {
        uint8_t t[4];
        ReadExact(t, 4);
        chosen = BigEndian32(t);
        if (chosen == 17)
            chosen = 114;
        else if (chosen == 0xFFFFFFFAu)
            chosen = 113;
    }
    Authenticate(chosen, used);
}

void ClientConnection::Authenticate(uint32_t type, std::vector<uint32_t>& used)
{
    switch (type) {
    case 0: {
        const std::string reason = ReadFailureReason();
        Log(0, "RFB connection failed, reason: %s\n", reason.c_str());
        throw WarningException(reason);
    }
    case 1:
        Log(1, "No authentication needed\n");
        if (m_minorVersion < 8) {
            used.push_back(1);
            return;
        }
        break;
    default:
        if (!IsSupportedSecurityType(type)) {
            Log(0, "RFB connection failed, unknown authentication method: %lu\n",
                static_cast<unsigned long>(type));
            throw WarningException(std::string(text::kNoSupportedAuth) +
                                   "\nThe server asks for security type " + NameTypes({type}) +
                                   ".\nThis viewer supports: 1 (None).");
        }
        break;
    }
    used.push_back(type);
    uint8_t r[4];
    ReadExact(r, 4);
    const uint32_t result = BigEndian32(r);
    switch (result) {
    case 0:
        Log(1, "RVW authentication succeeded\n");
        return;
    case 1:
        Log(0, "RVW authentication failed!");
        if (m_minorVersion < 7) {
            SignalUpdateEvent();
            throw WarningException(text::k50204, 50204);
        }
        [[fallthrough]];
    case 3: {
        const std::string reason = ReadFailureReason();
        Log(0, "RVW authentication failed! Extended information: %s\n", reason.c_str());
        throw WarningException(reason);
    }
    case 2:
        SignalUpdateEvent();
        throw WarningException(text::k50205, 50205);
    case 0xFFFFFFFAu:
        Log(0, "Invalid auth response response\n");
        throw ErrorException("Invalid auth response");
    case 0xFFFFFFFFu:
        if (m_minorVersion < 7) {
            Log(0, "Invalid auth continue response for protocol version.\n");
            throw ErrorException("Invalid auth continue response");
        }
        if (used.size() < 6) {
            NegotiateSecurity(used);
            return;
        }
        Log(0, "Cannot layer more than six authentication schemes\n");
        throw ErrorException("Cannot layer more than six authentication schemes\n");
    default:
        Log(0, "Unknown RVW authentication result: %d\n", static_cast<int>(result));
        throw ErrorException(text::k50206, 50206);
    }
}

std::string ClientConnection::ReadFailureReason()
{
    uint8_t len[4];
    ReadExact(len, 4);
    const uint32_t n = BigEndian32(len);
    if (n > kMaxReasonText)
        throw ErrorException("The server sent a failure reason of " + std::to_string(n) + " bytes; at most " +
                             std::to_string(kMaxReasonText) + " are accepted.");
    return ReadString(n);
}

void ClientConnection::ReadServerInit()
{
    uint8_t init[24];
    ReadExact(init, 24);
    const int w = (init[0] << 8) | init[1];
    const int h = (init[2] << 8) | init[3];
    const PixelFormat format = PixelFormat::Read(init + 4);
    const uint32_t nameLength = BigEndian32(init + 20);
    if (nameLength > kMaxDesktopName)
        throw ErrorException("The server announced a desktop name of " + std::to_string(nameLength) +
                             " bytes; at most " + std::to_string(kMaxDesktopName) + " are accepted.");
    if (Framebuffer::StrideFor(w, 4) * std::size_t(h) > Framebuffer::kMaxBytes)
        throw ErrorException("The server announced a framebuffer of " + std::to_string(w) + " x " +
                             std::to_string(h) + " pixels, larger than this viewer can hold.");
    m_fbWidth = w;
    m_fbHeight = h;
    m_serverFormat = format;
    m_desktopName = ReadString(nameLength);
    Log(0, "Desktop name \"%s\"\n", m_desktopName.c_str());
    Log(1, "Geometry %d x %d depth %d\n", w, h, format.depth);
}

} // namespace remote
