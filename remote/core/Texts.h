#pragma once

#include "remote/texts/MessageTexts.h"

// The viewer's user-visible texts: the numbered ones come from the text table (Message), these are the
// texts that have no number.
namespace remote::text {

inline constexpr const char* kEndOfStream = "Connection failed - End of Stream\r\n\r\nPossible causes:\r\r- "
                                            "Another user is already listening on this "
                                            "ID\r\n- Bad connection\r\n";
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
inline constexpr const char* kPluginStartFailure =
    "The Plugin cannot be loaded.\n\rPlease check its integrity.";
inline constexpr const char* kInsecureRefused = "The insecure connection was refused.";
inline constexpr const char* kInsecureQuestion = "You have specified an encryption plugin, however this "
                                                 "connection in unencrypted! Do you want to continue?";
inline constexpr const char* kInsecureCaption = "Accept insecure connection";
inline constexpr const char* kInsecureRefusedByUser = "You refused the insecure connection.";
inline constexpr const char* kNoSupportedAuth = "No supported authentication methods!";

} // namespace remote::text
