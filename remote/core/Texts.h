#pragma once

// The viewer's fixed user-visible texts, with their resource numbers.
namespace remote::text {

inline constexpr const char* k50191 = "Error creating socket !";
inline constexpr const char* k50193 = "Failed to get server address !";
inline constexpr const char* k50195 = "Failed to connect to server !";
inline constexpr const char* k50197 = "Error disabling Nagle's algorithm";
inline constexpr const char* k50198 =
    "Sorry - this server uses an older authentication scheme\n\rwhich is no longer supported.";
inline constexpr const char* k50199 = "Protocol Version error";
inline constexpr const char* k50200 = "Empty password";
inline constexpr const char* k50201 = "Authentication cancelled";
inline constexpr const char* k50204 = "RVW authentication failed!";
inline constexpr const char* k50205 = "RVW authentication failed - too many tries!";
inline constexpr const char* k50206 = "Unknown RVW authentication result!";
inline constexpr const char* k50210 = "Unhandled SetColormap message type received!\n";
inline constexpr const char* k50211 = "Unhandled message type received!\n";
inline constexpr const char* k50216 =
    "Server closed connection \n\r -The server running as application don't have permission to unlock "
    "screen. \n\r -Manual closed \n\r -Network disconnect";
inline constexpr const char* k50217 = "Insufficient memory to allocate network buffer.";
inline constexpr const char* k50218 = "Insufficient memory to allocate zlib buffer.";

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
inline constexpr const char* k50188 = "QSXPlugin cannot be configured";
inline constexpr const char* k50212 = "WriteExact: QSXPlugin-RestoreBuffer Alloc Error.";
inline constexpr const char* k50213 = "WriteExact: QSXPlugin-RestoreBuffer Error.";
inline constexpr const char* k50215 = "WriteExact: QSXPlugin-TransformBuffer Error.";
inline constexpr const char* kPluginNameFailure =
    "The Plugin cannot be loaded.\n\rPlease check its name integrity.";
inline constexpr const char* kPluginStartFailure =
    "The Plugin cannot be loaded.\n\rPlease check its integrity.";
inline constexpr const char* kPluginLoadingCaption = "Plugin Loading";
inline constexpr const char* kInsecureRefused = "The insecure connection was refused.";
inline constexpr const char* kInsecureQuestion = "You have specified an encryption plugin, however this "
                                                 "connection in unencrypted! Do you want to continue?";
inline constexpr const char* kInsecureCaption = "Accept insecure connection";
inline constexpr const char* kInsecureRefusedByUser = "You refused the insecure connection.";
inline constexpr const char* kNoSupportedAuth = "No supported authentication methods!";

} // namespace remote::text
