#pragma once
// Web addresses the payment views hand to the desktop: the UnionPay pages built from the
// network configuration and a server's content text. An address is opened only when it is a web
// address (http or https with a host and nothing a shell could read as more than one argument),
// and always as one URL through the desktop's opener, never as a command line.
#include <cstdint>
#include <string>

namespace qwt::pay::widgets {

// http:// or https:// (any letter case), a host, and no blank or control character.
bool IsWebAddress(const std::string& address);

// The UnionPay page server of "AppComs/Net/NetCommunication.ncc" below the sub-application's
// folder: the first communication named "GRSDSFSJSCOMMUNICATION" (case ignored).
struct HttpServerInfo {
    std::string server;  // SERVERIP, trimmed
    std::string action;  // SERVERACTION, trimmed
    std::int32_t port = 0;      // PORT; 0 when missing or not a number
    std::int32_t timeout = 120;  // TIMEOUT; 120 when missing or not a number
};
// False (the reason in error, for the log) when the file is missing, has no ROOT or
// COMMUNICATIONS, or holds no such communication.
bool GetHttpServerInfo(const std::string& nccFile, HttpServerInfo& out, std::string& error);
// The file's path for a sub-application folder (ending with a separator or not).
std::string NetCommunicationFile(const std::string& subAppFolder);

// The UnionPay page: server + ":" + port + path + content, the path of the online server
// ("/doza/api/scjy/yljkPage?content=") or the other ("/doza/api/scjy/yljk?content="); the
// content is percent-encoded so that it stays one query value.
std::string UnionPayPageAddress(const std::string& server, std::int32_t port, bool serverOnline,
                                const std::string& content);
// Percent-encodes everything but unreserved characters.
std::string PercentEncoded(const std::string& text);

// Hands a web address to the desktop's opener; false (nothing opened) when it is no web address
// or the desktop refused it.
bool OpenWebAddress(const std::string& address);

}  // namespace qwt::pay::widgets
