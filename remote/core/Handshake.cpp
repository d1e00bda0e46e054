// Version exchange, security negotiation, ClientInit and ServerInit (RFC 6143, 7.1 and 7.3).
#include "remote/core/ClientConnection.h"

#include "remote/core/Credentials.h"
#include "remote/core/Exception.h"
#include "remote/core/Log.h"
#include "remote/core/Texts.h"
#include "remote/core/rdr/Exception.h"
#include "remote/core/rdr/FdInStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace remote {

namespace {

// RFC 6143 sends its numbers in this order: 00 00 01 02 is 258.
uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
// The consent texts of incoming connections carry their length in this order instead: 58 02 00 00
// is 600.
uint32_t LittleEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The security types a server may offer in its list that this viewer runs.
bool IsSupportedSecurityType(uint32_t type)
{
    // Type 112 is missing here although Authenticate can run it: it is not picked from a list, and
    // comes up only when an older server names it directly.
    switch (type) {
    case 1:
    case 2:
    case 17:
    case 104:
    case 105:
    case 113:
    case 114:
        return true;
    default:
        return false;
    }
}
// Shown to the user when no offered type fits, so it has to change together with the switch above.
constexpr const char* kSupportedNames = "1 (None), 2 (VNC Authentication), 17 (Ultra), 104 (instant-support "
                                        "acceptance), 105 (session selection), 113 (logon scheme II), 114 "
                                        "(plug-in authentication)";
void PutLittleEndian32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Also names types this viewer cannot run, since the failure messages list whatever the server
// offered.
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
    case 104:
        return "instant-support acceptance";
    case 105:
        return "session selection";
    case 112:
        return "logon scheme I";
    case 113:
        return "logon scheme II";
    case 114:
        return "Plug-in authentication";
    default:
        return "unknown";
    }
}

// Types 2 and 19 become "2 (VNC Authentication), 19 (VeNCrypt)". The 64 bytes hold the longest
// name together with a ten-digit number.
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

// Reads the version text a proxy sends first. Version 0.0 is answered with the target in a fixed
// field; with any other version nothing is sent. NegotiateProtocolVersion later replaces the
// version numbers stored here.
void ClientConnection::NegotiateProxy()
{
    // Twelve bytes are read; the thirteenth stays zero and ends the string for sscanf.
    char version[13] = {};
    try {
        m_inStream->getBytes(version, 12);
    } catch (const rdr::Exception& e) {
        Log(0, "Error reading protocol version: %s\n", e.message());
        throw WarningException(m_pluginActive ? text::kProxyReadFailureLong : text::kProxyReadFailureShort);
    }
    int major = 0, minor = 0;
    if (std::sscanf(version, "RFB %03d.%03d\n", &major, &minor) != 2)
        throw WarningException(m_pluginActive ? text::kProxyInvalidProtocolLong
                                              : text::kProxyInvalidProtocolShort);
    m_majorVersion = major;
    m_minorVersion = minor;
    Log(1, "Connected to proxy \n");
    if (major != 0 || minor != 0)
        return; // not a repeater that wants to be told the target; the server's version comes next
    // The field goes out whole, filled with zeros after "host:port". With an empty host it is all
    // zeros, and a longer text is cut at 250 bytes.
    char target[250] = {};
    std::string where = m_host;
    if (!m_host.empty())
        where += ":" + std::to_string(m_port);
    std::memcpy(target, where.data(), std::min(where.size(), sizeof target));
    SendQueued(target, sizeof target, false, false, 0);
    Log(0, "Connected to RFB server, using protocol version %d.%d\n", 3, m_minorVersion);
}

// Settles the version in a fixed order: read the server's text, derive the logon flags from its
// minor number, send the reply, then hold the consent dialogue that some versions add. The
// security steps afterwards depend on the m_minorVersion left here.
void ClientConnection::NegotiateProtocolVersion()
{
    char version[13] = {};
    bool unencrypted = false;
    // A plug-in whose transform the server does not share shows as a broken or closed stream here: the
    // texts then name the plug-in's causes too (an integrated interface reads the version in clear).
    const auto pluginRead = [this] { return m_pluginActive && !m_pluginIntegrated; };
    try {
        ReadVersionText(version, unencrypted);
    } catch (const rdr::EndOfStream& e) {
        SignalUpdateEvent();
        Log(0, "Error reading protocol version: %s\n", e.message());
        if (pluginRead())
            throw WarningException(text::kPluginReadFailureAtEnd, 1003);
        throw WarningException(text::kEndOfStream, 1004);
    } catch (const rdr::Exception& e) {
        SignalUpdateEvent();
        Log(0, "Error reading protocol version: %s\n", e.message());
        if (pluginRead())
            throw WarningException(text::kPluginReadFailure, 1003);
        throw WarningException(text::kReadFailureShort, 1004);
    } catch (const Exception& e) {
        // The plug-in's restore of the version failed.
        SignalUpdateEvent();
        Log(0, "Error reading protocol version: %s\n", e.what());
        if (pluginRead())
            throw WarningException(text::kPluginReadFailure, 1003);
        throw WarningException(text::kReadFailureShort, 1004);
    }
    // The server answered in clear although a plug-in is active, so going on without it needs
    // consent. With an integrated interface the question waits until Authenticate knows the
    // scheme.
    if (m_pluginActive && unencrypted && !m_pluginIntegrated)
        AcceptInsecureConnection();
    int major = 0, minor = 0;
    if (version[0] != 'R' || std::sscanf(version, "RFB %03d.%03d\n", &major, &minor) != 2) {
        SignalUpdateEvent();
        throw WarningException(pluginRead() ? text::kInvalidProtocolLong : text::kInvalidProtocolShort);
    }
    Log(0, "RFB server supports protocol version %d.%d\n", major, minor);
    m_majorVersion = major;
    m_minorVersion = minor;
    // Only the minor number selects the flags. 4 and 14 turn on the account logon, which later
    // changes what security type 2 means.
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
            // A version not known here is answered as 3.8: a server announcing 3.889 gets "RFB
            // 003.008".
            m_majorVersion = 3;
            m_minorVersion = 8;
        }
        break;
    }
    char reply[16];
    // The remainders keep each number to three digits, so that the reply has the 12 characters
    // that are sent.
    std::snprintf(reply, sizeof reply, "RFB %03d.%03d\n", m_majorVersion % 1000, m_minorVersion % 1000);
    WriteExact(reply, 12);

    // These versions put a consent question between the version reply and the security types. The
    // reply above had to carry the number unreduced, so the 10 is taken off only at the end.
    if (m_minorVersion == 14 || m_minorVersion == 16 || m_minorVersion == 18) {
        uint8_t len[4];
        ReadExact(len, 4);
        const uint32_t n = LittleEndian32(len);
        // The length comes from the server and is limited before the text is read.
        if (n > 1024)
            throw WarningException("Buffer too big, ");
        const std::string textToAccept = ReadString(n);
        const bool accept =
            m_options.AutoAcceptIncoming || m_hostIf.AskYesNo(textToAccept, "Accept Incoming SC Connection");
        // The answer is sent before a refusal is thrown, so the server hears of it too.
        const uint8_t answer[4] = {uint8_t(accept ? 1 : 0), 0, 0, 0};
        WriteExact(answer, 4);
        if (!accept)
            throw WarningException("You refused the connection");
        // 14, 16 and 18 become 4, 6 and 8, which is what the later comparisons with 7 and 8
        // expect.
        m_minorVersion -= 10;
    }
    Log(0, "Connected to RFB server, using protocol version %d.%d\n", 3, m_minorVersion);
    // Has to follow the reduction: 3.16 counts as 6 here and does not qualify, 3.18 counts as 8
    // and does.
    if (m_minorVersion > 6 && m_pluginIntegrated) {
        m_serverStreams = true;
        m_clientStreams = true;
    }
}

// Delivers the 12 version bytes in clear, whichever way they arrive. The flag unencrypted is set
// only if an enabled plug-in was expected to transform them and the server sent plain text;
// without such a plug-in it stays false.
void ClientConnection::ReadVersionText(char* version, bool& unencrypted)
{
    unencrypted = false;
    if (!(m_pluginActive && m_plugin->Enabled())) {
        m_inStream->getBytes(version, 12);
        return;
    }
    // Held until the function returns, so the restore calls and the reads between them form one
    // unit under this lock.
    std::scoped_lock lock(m_pluginReadLock);
    if (m_inStream->hasPreRead()) {
        m_inStream->getBytes(version, 12);
        return;
    }
    // A server without the plug-in answers in clear; one with it sends the version transformed.
    m_inStream->getBytes(version, 4);
    // Four bytes are enough to tell the cases apart. They are used up by then, so the clear case
    // reads 8 more and the transformed case copies them to the front of the plug-in's buffer.
    if (std::memcmp(version, "RFB ", 4) == 0) {
        unencrypted = true;
        m_inStream->getBytes(version + 4, 8);
        return;
    }
    if (m_pluginIntegrated) {
        ForgetPluginInterfaces();
        m_pluginStream = m_plugin->CreateStreamInterface();
    }
    // Restoring takes two calls: the first, without a destination, gets the plug-in's buffer and
    // the transformed length of 12 plain bytes; the second writes the restored text to version.
    int raw = 0;
    unsigned char* area = m_pluginStream ? m_pluginStream->RestoreBuffer(nullptr, 12, &raw)
                                         : m_plugin->RestoreBuffer(nullptr, 12, &raw);
    // With fewer than 4 bytes the subtraction below would wrap round to a huge length, since 4
    // bytes have been read already. The upper limit bounds what a plug-in can make this read.
    if (!area || raw < 4 || std::size_t(raw) > kMaxWorkBuffer)
        throw WarningException(text::Message(50212), 50212);
    std::memcpy(area, version, 4);
    m_inStream->getBytes(area + 4, std::size_t(raw) - 4);
    int restored = 0;
    if (m_pluginStream)
        m_pluginStream->RestoreBuffer(reinterpret_cast<unsigned char*>(version), raw, &restored);
    else
        m_plugin->RestoreBuffer(reinterpret_cast<unsigned char*>(version), raw, &restored);
    // A version text has exactly 12 bytes; another length means the transform did not give one.
    if (restored != 12)
        throw WarningException(text::Message(50213), 50213);
}

// Leaves the plug-in out for the rest of the session. Required encryption refuses without asking.
// Otherwise the plug-in is switched off before the question, and a refusal ends the negotiation by
// throwing.
void ClientConnection::AcceptInsecureConnection()
{
    if (m_options.RequireEncryption)
        throw WarningException(text::kInsecureRefused);
    m_pluginActive = false;
    ForgetPluginInterfaces();
    if (!m_options.AutoAcceptNoQSX && !m_hostIf.AskYesNo(text::kInsecureQuestion, text::kInsecureCaption))
        throw WarningException(text::kInsecureRefusedByUser);
}

// Finds the next scheme and runs it. From 3.7 on the server offers a list and the viewer picks;
// before that the server names one type and expects no reply. The list in used carries the schemes
// already run from round to round, so that none is picked twice.
void ClientConnection::NegotiateSecurity(std::vector<uint32_t>& used)
{
    uint32_t chosen = 0;
    if (m_minorVersion >= 7) {
        uint8_t count = 0;
        ReadExact(&count, 1);
        // A count of zero leaves chosen at 0, and Authenticate then reads the server's reason. The
        // count is one byte, so it cannot exceed the 255 entries of the array.
        if (count != 0) {
            uint8_t offered[255];
            ReadExact(offered, count);
            std::vector<uint32_t> all(offered, offered + count);
            std::vector<uint32_t> kept;
            for (uint32_t t : all)
                if (std::find(used.begin(), used.end(), t) == used.end() && IsSupportedSecurityType(t))
                    kept.push_back(t);
            // The viewer's order decides, not the server's: an offer of 1, 2 and 17 gives 17, and
            // if the server then wants another scheme from the same list, 2.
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
                                       NameTypes(all) + ".\nThis viewer supports: " + kSupportedNames + ".");
            }
            const uint8_t c = static_cast<uint8_t>(chosen);
            WriteExact(&c, 1);
        }
    } else {
        uint8_t t[4];
        ReadExact(t, 4);
        chosen = BigEndian32(t);
        // Older servers number two schemes differently: their 17 is the plug-in scheme, which a
        // list calls 114, and 0xFFFFFFFA is logon scheme II.
        if (chosen == 17)
            chosen = 114;
        else if (chosen == 0xFFFFFFFAu)
            chosen = 113;
    }
    Authenticate(chosen, used);
}

// Runs one scheme and then reads the server's four-byte result, which ends the logon, fails it or
// asks for a further scheme. In that last case NegotiateSecurity is called again and comes back
// here, so the layers nest as calls; returning normally means the logon is complete.
void ClientConnection::Authenticate(uint32_t type, std::vector<uint32_t>& used)
{
    // A scheme the integrated interface cannot protect leaves the plug-in out, if the user allows it.
    if (std::find(used.begin(), used.end(), 114u) == used.end() && m_pluginActive && m_pluginIntegrated &&
        type != 0 && type != 17 && type != 114)
        AcceptInsecureConnection();
    switch (type) {
    // Type 0 means the server has refused the connection; only its reason follows.
    case 0: {
        const std::string reason = ReadFailureReason();
        Log(0, "RFB connection failed, reason: %s\n", reason.c_str());
        throw WarningException(reason);
    }
    case 1:
        Log(1, "No authentication needed\n");
        // Before 3.8 no result follows type 1, and reading one would take bytes of the next
        // message or wait for none.
        if (m_minorVersion < 8) {
            used.push_back(1);
            return;
        }
        break;
    case 2:
        // The same type number stands for two dialogues; the flag set from the server's version
        // decides which one it expects.
        if (m_accountLogon)
            AuthAccountLogonI();
        else
            AuthUserPassword();
        break;
    case 17:
        m_extendedServer = true;
        break;
    case 104:
        AuthAcceptIncoming();
        break;
    case 105:
        AuthSelectSession();
        break;
    case 112:
        // AuthAccountLogonI refuses to run without this flag, which the version alone may not have
        // set.
        m_accountLogon = true;
        AuthAccountLogonI();
        break;
    case 113:
        AuthAccountLogonII();
        break;
    case 114:
        if (std::find(used.begin(), used.end(), 114u) != used.end())
            throw ErrorException("Plug-in authentication cannot be layered twice");
        AuthPlugin();
        break;
    default:
        Log(0, "RFB connection failed, unknown authentication method: %lu\n",
            static_cast<unsigned long>(type));
        throw ErrorException(std::string("Unknown authentication method!") +
                             "\nThe server asks for security type " + NameTypes({type}) + ".");
    }
    m_securityType = type;
    // Entered before the result is read, so that a request for another scheme already finds this
    // one in the list.
    used.push_back(type);
    uint8_t r[4];
    ReadExact(r, 4);
    const uint32_t result = BigEndian32(r);
    // The plug-in's authentication is ended once the result has been read, whatever the result is,
    // and before a failure can throw.
    if (type == 114 && m_pluginIntegrated)
        m_pluginIntegrated->EndAuthentication();
    switch (result) {
    case 0:
        Log(1, "RVW authentication succeeded\n");
        return;
    case 1:
        Log(0, "RVW authentication failed!");
        // Only 3.8 follows a failure with its reason (RFC 6143, 7.1.3): a 3.7 server sends none, and
        // waiting for one would turn a wrong password into a lost connection.
        if (m_minorVersion < 8) {
            SignalUpdateEvent();
            throw WarningException(text::Message(50204), 50204);
        }
        [[fallthrough]];
    // Result 3 brings a reason in every version; result 1 arrives here only from 3.8 on.
    case 3: {
        Log(0, "RVW authentication failed! Extended information available.");
        const std::string reason = ReadFailureReason();
        Log(0, "RVW authentication failed! Extended information: %s\n", reason.c_str());
        throw WarningException(reason);
    }
    // No reason is read for this result, so the text comes from the viewer's own messages.
    case 2:
        SignalUpdateEvent();
        throw WarningException(text::Message(50205), 50205);
    case 0xFFFFFFFAu:
        if (m_minorVersion >= 7) {
            Log(0, "Invalid auth response for protocol version.\n");
            throw ErrorException("Invalid auth response");
        }
        // An older server asks, after the plug-in's logon, for logon scheme II as well.
        if (type == 114 && m_pluginIntegrated) {
            AuthAccountLogonII();
            return;
        }
        Log(0, "Invalid auth response response\n");
        throw ErrorException("Invalid auth response");
    case 0xFFFFFFFFu:
        if (m_minorVersion < 7) {
            Log(0, "Invalid auth continue response for protocol version.\n");
            throw ErrorException("Invalid auth continue response");
        }
        // Every further round adds an entry to used, so this also bounds the nesting: after the
        // sixth scheme a request for another one fails.
        if (used.size() < 6) {
            NegotiateSecurity(used);
            return;
        }
        Log(0, "Cannot layer more than six authentication schemes\n");
        throw ErrorException("Cannot layer more than six authentication schemes\n");
    default:
        Log(0, "Unknown RVW authentication result: %d\n", static_cast<int>(result));
        throw ErrorException(text::Message(50206), 50206);
    }
}

// Answers a 16-byte challenge with a password from the first source that has one: the command
// line, the stored masked password, then the logon password. The user is not asked here, and if
// all three are empty the logon fails before the challenge is read.
void ClientConnection::AuthUserPassword()
{
    if (m_majorVersion == 3 && m_minorVersion >= 0 && m_minorVersion <= 2) {
        Log(0, "Can't use IDEA authentication\n");
        m_hostIf.ShowError(text::Message(50198), text::Message(50199));
        throw WarningException("Can't use IDEA authentication any more!");
    }
    std::string password;
    if (!m_cmdlinePassword.empty()) {
        password = m_cmdlinePassword;
    } else if (HasObfuscatedPassword(m_storedPassword)) {
        password = RevealPassword(m_storedPassword);
    } else {
        password = m_logonPassword;
        if (password.empty()) {
            Log(0, "Password or username had zero length\n");
            throw WarningException(text::Message(50200), 50200);
        }
        // The challenge key takes no more than 8 characters. The cut password is kept masked,
        // where AuthPlugin or a later logon finds it as the stored one.
        password = password.substr(0, 8);
        m_storedPassword = ObfuscatePassword(password);
    }
    uint8_t challenge[16];
    ReadExact(challenge, 16);
    // The instrument's log-on names its user; a log-on without a user name is the VNC password of a server
    // that speaks RFC 6143 (x11vnc -passwd, Xvnc's VncAuth), answered as the standard says.
    if (m_standardChallengeAnswer || m_logonUser.empty()) {
        EncryptChallenge(challenge, password);
        WriteExact(challenge, 16);
        return;
    }
    // The challenge goes in as received, because it also masks the user name; the function
    // encrypts its own copy.
    const auto response = UserPasswordResponse(challenge, m_logonUser, password);
    m_userLogon = true;
    WriteExact(response.data(), response.size());
}

void ClientConnection::AuthAccountLogonI()
{
    if (!m_accountLogon) {
        Log(0, "AuthAccountLogonI should not be called!\n");
        throw WarningException("AuthAccountLogonI should not be called!\n");
    }
    // From here on the command-line password is gone, so a later scheme that looks for one starts
    // with the stored forms.
    m_cmdlinePassword.clear();
    std::string user;
    std::string password;
    if (HasObfuscatedPassword(m_storedPassword)) {
        // This stored form has no user name, so the name field of the answer stays empty.
        password = RevealPassword(m_storedPassword);
    } else if (m_haveLogonStored) {
        password = RevealLogonPassword(m_logonStoredPassword);
        user = m_logonStoredUser;
    } else {
        if (!m_hostIf.AskLogon(true, user, password))
            throw QuietException(text::Message(50201), 50201);
        // The name field has 256 bytes, so 255 characters leave room for a terminating zero.
        user = user.substr(0, 255);
        password = password.substr(0, 255);
        if (user.empty()) {
            // Without a user name this is the server's own password, of 8 characters at most.
            if (password.empty()) {
                Log(0, "Password had zero length\n");
                throw WarningException(text::Message(50200), 50200);
            }
            password = password.substr(0, 8);
        }
        m_logonStoredPassword = ObfuscateLogonPassword(password);
        m_logonStoredUser = user;
        // AuthAccountLogonII uses the same stored logon, so a user asked here is not asked again
        // there.
        m_haveLogonStored = true;
    }
    // The server sends the 64-byte block first and the challenge second. Both must be read before
    // the single answer built from them is sent.
    uint8_t block[64];
    ReadExact(block, 64);
    uint8_t challenge[16];
    ReadExact(challenge, 16);
    const auto response = AccountLogonResponse(block, challenge, user, password, m_logonStoredPassword);
    m_userLogon = true;
    WriteExact(response.data(), response.size());
}

// Agrees on a key with the server, then sends user name and password encrypted with it. The
// server's 24 bytes are three big-endian numbers: generator, modulus and its public value.
void ClientConnection::AuthAccountLogonII()
{
    uint8_t numbers[24];
    ReadExact(numbers, 24);
    const uint64_t generator = BytesToU64(numbers);
    const uint64_t modulus = BytesToU64(numbers + 8);
    const uint64_t serverValue = BytesToU64(numbers + 16);
    uint8_t key[8];
    try {
        DhKeyAgreement dh(generator, modulus);
        uint8_t mine[8];
        // Creating the public value also draws the private key, so it has to come before the
        // shared key.
        U64ToBytes(dh.CreatePublicValue(), mine);
        WriteExact(mine, 8);
        // A public value of the server that is out of range throws here, after ours has already
        // been sent. The catch below passes the text on as an ErrorException.
        U64ToBytes(dh.CreateSharedKey(serverValue), key);
    } catch (const DhKeyAgreement::Except& e) {
        Log(0, "Key agreement failed: %s\n", e.what());
        throw ErrorException(e.what());
    }
    std::string user;
    std::string password;
    if (m_haveLogonStored) {
        password = RevealLogonPassword(m_logonStoredPassword);
        user = m_logonStoredUser;
    } else {
        if (!m_hostIf.AskLogon(false, user, password))
            throw QuietException(text::Message(50201), 50201);
        password = password.substr(0, 64);
        user = user.substr(0, 254);
        m_logonStoredPassword = ObfuscateLogonPassword(password);
        m_logonStoredUser = user;
        m_haveLogonStored = true;
    }
    // Name and password are padded with zeros to fixed sizes. Both sizes are multiples of 8, so
    // EncryptChained covers them completely, padding included.
    uint8_t userField[256] = {};
    uint8_t passwordField[64] = {};
    std::memcpy(userField, user.data(), std::min<std::size_t>(user.size(), sizeof userField));
    std::memcpy(passwordField, password.data(), std::min<std::size_t>(password.size(), sizeof passwordField));
    // Each field starts a chain of its own from the key, so the server can decrypt them
    // separately.
    EncryptChained(userField, sizeof userField, key);
    EncryptChained(passwordField, sizeof passwordField, key);
    std::memset(key, 0, sizeof key);
    m_userLogon = true;
    WriteExact(userField, sizeof userField, true);
    WriteExact(passwordField, sizeof passwordField);
}

// The same question as in the consent versions, asked as a security type. A refusal does not throw
// here: the 0 is sent, and Authenticate reads what the server makes of it.
void ClientConnection::AuthAcceptIncoming()
{
    if (m_minorVersion < 7) {
        Log(0, "Invalid auth continue response for protocol version.\n");
        throw ErrorException("Invalid auth continue response");
    }
    uint8_t len[4];
    ReadExact(len, 4);
    const uint32_t n = LittleEndian32(len);
    if (n > 1024)
        throw WarningException("Buffer too big, ");
    const std::string textToAccept = ReadString(n);
    const bool accept =
        m_options.AutoAcceptIncoming || m_hostIf.AskYesNo(textToAccept, "Accept Incoming SC Connection");
    uint8_t answer[4];
    PutLittleEndian32(answer, accept ? 1 : 0);
    WriteExact(answer, 4);
}

// Lets the user pick one of the sessions the server lists. The count is one byte, so at most 255
// names are read, and none at all if it is zero.
void ClientConnection::AuthSelectSession()
{
    if (m_minorVersion < 7) {
        Log(0, "Invalid auth continue response for protocol version.\n");
        throw ErrorException("Invalid auth continue response");
    }
    uint8_t count = 0;
    ReadExact(&count, 1);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[128];
        ReadExact(name, sizeof name);
        // A name that fills all 128 bytes has no terminating zero, so the search for its end is
        // bounded.
        names.emplace_back(name, strnlen(name, sizeof name));
    }
    const int chosen = m_hostIf.SelectSession(names);
    uint8_t answer[4];
    // Keeps the dialogue's result within 0 .. count: with three names, -1 is sent as 0 and 7 as 3.
    PutLittleEndian32(answer, static_cast<uint32_t>(std::clamp(chosen, 0, int(count))));
    WriteExact(answer, 4);
}

// Relays a dialogue between server and plug-in. In each step the server's challenge goes to the
// plug-in, with passwords supplied as it wants them, and the plug-in's response goes back, until
// it reports that no more steps follow. Authenticate then reads the result.
void ClientConnection::AuthPlugin()
{
    // Only a data-stream plug-in with an integrated interface can run this scheme.
    if (!m_pluginIntegrated) {
        SignalUpdateEvent();
        throw ErrorException("Plug-in authentication failed: no data-stream plug-in interface is available");
    }
    std::string start;
    if (!m_cmdlinePassword.empty())
        start = m_cmdlinePassword;
    else if (HasObfuscatedPassword(m_storedPassword))
        start = RevealPassword(m_storedPassword);
    // Begins without a password; one is handed over only once the plug-in turns out to need it.
    m_pluginIntegrated->SetPassword(nullptr, 0);
    bool given = false;
    bool cancelled = false;
    bool ok = true;
    for (int step = 0;; ++step) {
        // The 16-bit length bounds the challenge to 64 KiB before anything is allocated.
        uint8_t len[2];
        ReadExact(len, 2);
        // The length is little-endian: 10 01 is 272 bytes. Zero is possible and gives an empty
        // challenge.
        std::vector<unsigned char> challenge(std::size_t(len[0]) | (std::size_t(len[1]) << 8));
        ReadExact(challenge.data(), challenge.size());
        bool done = false;
        // Repeats the same challenge after each new password, until the plug-in is done, fails or
        // the user cancels.
        for (;;) {
            bool passphrase = false;
            ok = m_pluginIntegrated->ProcessChallenge(challenge.data(), int(challenge.size()), step, &done,
                                                      &passphrase);
            if (!ok || done)
                break;
            // The plug-in wants a password: the session's own first, then the user's, again on each refusal.
            std::string password = start;
            // The session's own password is tried once. As given outlasts the step, a request in a
            // later step goes to the user as well.
            if (given || start.empty()) {
                if (!m_hostIf.AskPassword(passphrase, password)) {
                    cancelled = true;
                    break;
                }
                // Only plain passwords are cut to 8 characters; a passphrase is passed on in full.
                if (!passphrase)
                    password = password.substr(0, 8);
            }
            given = true;
            m_pluginIntegrated->SetPassword(password.c_str(), int(password.size()));
        }
        // Leaves before a response is built, so nothing is sent for the step that was cancelled or
        // failed.
        if (cancelled || !ok)
            break;
        unsigned char* block = nullptr;
        uint16_t length = 0;
        bool more = false;
        m_pluginIntegrated->BuildResponse(&block, &length, step, &more);
        // The length goes out even if it is 0, so the server gets a reply to every step.
        const uint8_t prefix[2] = {uint8_t(length), uint8_t(length >> 8)};
        try {
            WriteExact(prefix, 2);
            if (length > 0 && block)
                WriteExact(block, length);
        } catch (...) {
            // The block belongs to the plug-in and must go back to it also when sending throws.
            m_pluginIntegrated->FreeResponse(block);
            throw;
        }
        m_pluginIntegrated->FreeResponse(block);
        if (!more)
            break;
    }
    // Tested first because a cancelled dialogue leaves ok true.
    if (cancelled) {
        SignalUpdateEvent();
        throw ErrorException(text::Message(50201));
    }
    if (!ok) {
        SignalUpdateEvent();
        // The plug-in may give no text or an empty one; the fixed message stands in for both.
        const char* why = m_pluginIntegrated->ErrorText();
        throw ErrorException(why && *why ? why : "Plug-in authentication failed");
    }
}

// Serves both a refused connection and a failed logon. The length is checked before the text is
// read, so a server cannot make the viewer take in an arbitrarily long reason.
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

// Reads the 24 fixed bytes: width and height of 2 bytes each, the pixel format of 16 and the
// name's length of 4. The name itself follows.
void ClientConnection::ReadServerInit()
{
    uint8_t init[24];
    ReadExact(init, 24);
    // Big-endian: 07 80 is 1920.
    const int w = (init[0] << 8) | init[1];
    const int h = (init[2] << 8) | init[3];
    const PixelFormat format = PixelFormat::Read(init + 4);
    const uint32_t nameLength = BigEndian32(init + 20);
    if (nameLength > kMaxDesktopName)
        throw ErrorException("The server announced a desktop name of " + std::to_string(nameLength) +
                             " bytes; at most " + std::to_string(kMaxDesktopName) + " are accepted.");
    // Reckoned with 4 bytes per pixel whatever format the server names. 3840 x 2160 comes to about
    // 33 million bytes and passes; 65535 x 65535 would need some 17 thousand million and is
    // refused.
    if (Framebuffer::StrideFor(w, 4) * std::size_t(h) > Framebuffer::kMaxBytes)
        throw ErrorException("The server announced a framebuffer of " + std::to_string(w) + " x " +
                             std::to_string(h) + " pixels, larger than this viewer can hold.");
    // Size and format are stored only after both limits have been checked, so a refused
    // announcement leaves the members as they were.
    m_fbWidth = w;
    m_fbHeight = h;
    m_serverFormat = format;
    m_desktopName = ReadString(nameLength);
    // If the user agreed to go on without the plug-in, m_pluginActive is false by now and the name
    // stays as the server sent it.
    if (m_pluginActive && m_plugin->Enabled())
        m_desktopName += " [Farglass with " + m_plugin->DisplayName() + " " + m_plugin->Version() + " by " +
                         m_plugin->Author() + "]";
    Log(0, "Desktop name \"%s\"\n", m_desktopName.c_str());
    Log(1, "Geometry %d x %d depth %d\n", w, h, format.depth);
}

} // namespace remote
