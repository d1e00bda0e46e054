/*
 * Holds the wording for connection failures, plug-in trouble and the prompt about an unencrypted
 * connection, with the line breaks built in. Texts complete in themselves are constexpr pointers
 * to literals. The long ones join a failure heading to one of two shared lists of plug-in causes,
 * so they are std::string objects built at run time. Being inline, each constant is one object for
 * the whole program, however many sources include the header.
 */
#pragma once

#include "remote/texts/MessageTexts.h"

#include <string>

// The viewer's user-visible texts: the numbered ones come from the text table (Message), these are the
// texts that have no number.
namespace remote::text {

inline constexpr const char* kEndOfStream = "Connection failed - End of Stream\r\n\r\nPossible causes:\r\r- "
                                            "Another user is already listening on this "
                                            "ID\r\n- Bad connection\r\n";
// The short read failures, direct and proxy, end with a bad connection as a possible cause; the
// short invalid-protocol texts leave it out.
inline constexpr const char* kReadFailureShort =
    "Connection failed - Error reading Protocol Version\r\n\r\nPossible causes:\r\n- You've forgotten to "
    "select "
    "a QSXPlugin and the Server uses a QSXPlugin\r\n- Viewer and Server are not compatible (they use "
    "different "
    "RFB protocols)\r\n- Bad connection\r\n";
inline constexpr const char* kInvalidProtocolShort =
    "Connection failed - Invalid protocol !\r\n\r\nPossible causes:\r\r- You've forgotten to select a "
    "QSXPlugin "
    "and the Server uses a QSXPlugin\r\n- Viewer and Server are not compatible (they use different RFB "
    "protocols)\r\n";
inline constexpr const char* kProxyReadFailureShort =
    "Proxy Connection failed - Error reading Protocol Version\r\n\n\rPossible causes:\r\r- You've forgotten "
    "to "
    "select a QSXPlugin and the Server uses a QSXPlugin\r\n- Viewer and Server are not compatible (they use "
    "different RFB protocoles)\r\n- Bad connection\r\n";
inline constexpr const char* kProxyInvalidProtocolShort =
    "Proxy Connection failed - Invalid protocol !\r\n\r\nPossible causes:\r\r- You've forgotten to select a "
    "QSXPlugin and the Server uses a QSXPlugin\r\n- Viewer and Server are not compatible (they use different "
    "RFB protocols)\r\n";
// The same failures while a data-stream plug-in is in use: they name the plug-in's own causes too.
inline constexpr const char* kPluginCauses =
    "Possible causes:\r\r- You've forgotten to select a QSXPlugin and the Server uses a QSXPlugin\r\n- The "
    "selected QSXPlugin is not compatible with the one running on the Server\r\n- The selected QSXPlugin is "
    "not correctly configured (also possibly on the Server)\r\n- The password you've possibly entered is "
    "incorrect\r\n- Another viewer using a QSXPlugin is already connected to the Server (more than one is "
    "forbidden)\r\n";
// Same words as kPluginCauses, but the heading ends in \r\n where that one ends in \r\r. A cause
// changed in one list must be changed in the other too, or the messages drift apart.
inline constexpr const char* kPluginReadCauses =
    "Possible causes:\r\n- You've forgotten to select a QSXPlugin and the Server uses a QSXPlugin\r\n- The "
    "selected QSXPlugin is not compatible with the one running on the Server\r\n- The selected QSXPlugin is "
    "not correctly configured (also possibly on the Server)\r\n- The password you've possibly entered is "
    "incorrect\r\n- Another viewer using a QSXPlugin is already connected to the Server (more than one is "
    "forbidden)\r\n";
// The std::string is needed for the +, since two char pointers cannot be added. kPluginCauses is
// constexpr and so is ready before this is built, but a global initialised in another source must
// not count on this string existing yet.
inline const std::string kProxyReadFailureLong =
    std::string("Proxy Connection failed - Error reading Protocol Version\r\n\n\r") + kPluginCauses;
inline const std::string kProxyInvalidProtocolLong =
    std::string("Proxy Connection failed - Invalid protocol !\r\n\r\n") + kPluginCauses;
inline const std::string kInvalidProtocolLong =
    std::string("Connection failed - Invalid protocol !\r\n\r\n") + kPluginCauses;
inline const std::string kPluginReadFailureAtEnd =
    std::string("Connection failed - Error reading Protocol Version\r\n\r\n") + kPluginReadCauses;
// Differs from kPluginReadFailureAtEnd only in the break before the causes: \n\r here, \r\n there.
inline const std::string kPluginReadFailure =
    std::string("Connection failed - Error reading Protocol Version\r\n\n\r") + kPluginReadCauses;
inline constexpr const char* kPluginStartFailure =
    "The Plugin cannot be loaded.\n\rPlease check its integrity.";
inline constexpr const char* kInsecureRefused = "The insecure connection was refused.";
inline constexpr const char* kInsecureQuestion = "You have specified an encryption plugin, however this "
                                                 "connection in unencrypted! Do you want to continue?";
inline constexpr const char* kInsecureCaption = "Accept insecure connection";
// Says that the user made the choice, where kInsecureRefused leaves open who refused.
inline constexpr const char* kInsecureRefusedByUser = "You refused the insecure connection.";
inline constexpr const char* kNoSupportedAuth = "No supported authentication methods!";

} // namespace remote::text
