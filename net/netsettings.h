#pragma once
// Where the managers post (server lists and the platform's server and proxy settings) and how
// the request head of each action looks ("Action.ini", "Actions.ini").
#include <cstdint>
#include <string>

#include "kernel/intf/httpclient.h"

namespace qwt {

struct IBaseFuncs;
struct IHttpHead;

// Relative names below the withholding sub-application's folder.
inline constexpr const char* kNetCommunicationFile = "AppComs/Net/NetCommunication.ncc";
inline constexpr const char* kSxfwCommunicationFile = "AppComs/Net/SxfwCommunication.ncc";
inline constexpr const char* kActionIniFile = "Action.ini";
inline constexpr const char* kActionsIniFile = "Actions.ini";
inline constexpr const char* kCommunicationName = "GRSDSFSJSCOMMUNICATION";

// The server of "NetCommunication.ncc".
struct NetServerInfo {
    bool hasServer = false;  // the communication had SERVERS/SERVER: the three below are set
    std::string address;     // SERVERIP, trimmed, scheme included
    std::string action;      // SERVERACTION, trimmed
    int port = 0;            // PORT; 0 when missing or not a number
    int timeout = 120;       // TIMEOUT; 120 when not a number
};
// Reads the first communication named "GRSDSFSJSCOMMUNICATION" (case ignored). False with the
// reason in error when the file is missing or no XML, no such communication exists, or its
// TIMEOUT element is missing.
bool ReadNetCommunication(const std::string& file, NetServerInfo& out, std::string& error);

// The server of "SxfwCommunication.ncc".
struct SxfwServerInfo {
    std::string serverIp;  // as written
    std::string portText;  // as written: it goes into the URL unchanged
    int port = 0;
    int timeout = 0;
};
enum class SxfwReadResult { Ok, Missing, NotXml, Invalid };
// Invalid: an element is missing or a number does not convert (reason in error).
SxfwReadResult ReadSxfwCommunication(const std::string& file, SxfwServerInfo& out, std::string& error);

// The per-action settings of one section.
struct ActionSettings {
    std::string hasBody = "1";
    std::string isCompress = "1";
    std::string isCrypt = "1";
    std::string ybfk = "0";
    std::int32_t ybfksj = 5;
    std::int32_t ybqqcs = 2;
    std::string jsonUrl;
    std::string jsonUrlFK = "/doza/service/synfk";
};
// readIsCrypt: "Actions.ini" readers take IsCrypt from the file; "Action.ini" readers keep "1".
ActionSettings ReadActionSettings(IBaseFuncs* funcs, const std::string& file, const std::string& section,
                                  bool readIsCrypt);

// An address selects TLS when its scheme is "https" in any letter case.
bool IsHttpsAddress(const std::string& address);
// The integer of a setting text, or fallback when it is not one.
std::int32_t SettingInt(const std::string& text, std::int32_t fallback);

// Switches TLS on with the system configuration's method when the address asks for it.
void ApplySSL(IHttpClient* client, const std::string& address);

// Sets the platform's proxy on a client when the platform has one and it is enabled (proxy
// time-out 120). Every manager configures its clients through this.
void ApplyPlatformProxy(IHttpClient* client);

// Fills a new request head: HAS_BODY, IS_COMPRESS, IS_CRYPT, YBFK, YBFKSJ, YBQQCS, JSONUrl and
// JSONUrlFK from the settings (a reader of "Action.ini" passes settings whose isCrypt is "1"),
// ACTION_CODE, SJJMFS "0004", the current agent's fields, CREATE_DATE, the sub-application's
// product code and version, and a new YBLSH when YBFK is "1". Without a current agent its fields
// keep the head's defaults. Without a sub-application it throws "初始化代扣代缴系统信息出错！"
// when requireSubApp is set, else leaves CPBM and VERSION as they are. Throws on a missing head
// or base functions; the caller logs under its own name and keeps what was filled.
void FillRequestHead(IBaseFuncs* funcs, IHttpHead* head, const std::string& actionCode,
                     const ActionSettings& settings, bool requireSubApp = true);

}  // namespace qwt
