/*
 * Finds the payment page server in a network configuration file, builds the page's address and
 * passes web addresses to the desktop. The functions share no state, and a caller can chain them:
 * NetCommunicationFile gives the path, GetHttpServerInfo reads that file, UnionPayPageAddress
 * joins server, port and encoded content, and OpenWebAddress opens the result. OpenWebAddress runs
 * IsWebAddress itself, so its callers need not check first.
 */
#include "pay/views/widgets/weblinks.h"

#include <QDesktopServices>
#include <QUrl>
#include <cstdio>
#include <filesystem>
#include <pugixml.hpp>

#include "kernel/log.h"
#include "kernel/rtl/text.h"

namespace qwt::pay::widgets {

namespace links_impl {

std::int32_t numberOr(const std::string& text, std::int32_t fallback) {
    const std::string t = trim(text);
    // Nine characters at most keep the value below 2147483647, so stoi cannot overflow. A sign
    // counts towards the nine: "-12345678" is read, "-123456789" gives the fallback.
    if (t.empty() || t.size() > 9) return fallback;
    std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size()) return fallback;
    for (std::size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return fallback;
    return std::stoi(t);
}

}  // namespace links_impl

bool IsWebAddress(const std::string& address) {
    const bool web = (address.size() > 7 && sameText(address.substr(0, 7), "http://")) ||
                     (address.size() > 8 && sameText(address.substr(0, 8), "https://"));
    if (!web) return false;
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7F) return false;
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty();
}

bool GetHttpServerInfo(const std::string& nccFile, HttpServerInfo& out, std::string& error) {
    // Reset first, so that a failed call leaves the defaults and not an earlier result.
    out = HttpServerInfo{};
    if (!std::filesystem::exists(nccFile)) {
        error = "GetHttpServerInfo 文件【" + nccFile + "】不存在。";
        return false;
    }
    pugi::xml_document doc;
    doc.load_file(nccFile.c_str());
    pugi::xml_node root;
    for (auto n : doc.children())
        if (n.type() == pugi::node_element && std::string(n.name()) == "ROOT") root = n;
    if (!root) {
        error = "GetHttpServerInfo 网络配置文件缺少【ROOT】节点。";
        return false;
    }
    auto comms = root.child("COMMUNICATIONS");
    if (!comms) {
        error = "GetHttpServerInfo 网络配置文件缺少【COMMUNICATIONS】节点。";
        return false;
    }
    for (auto comm : comms.children()) {
        if (comm.type() != pugi::node_element) continue;
        auto name = comm.child("NAME");
        if (!name || !sameText(trim(name.text().as_string()), "GRSDSFSJSCOMMUNICATION")) continue;
        if (auto server = comm.child("SERVERS").child("SERVER")) {
            if (auto ip = server.child("SERVERIP")) out.server = trim(ip.text().as_string());
            if (auto action = server.child("SERVERACTION")) out.action = trim(action.text().as_string());
            // A missing PORT is a null node whose text reads as "", which numberOr turns into 0.
            out.port = links_impl::numberOr(server.child("PORT").text().as_string(), 0);
        }
        out.timeout = links_impl::numberOr(comm.child("TIMEOUT").text().as_string(), 120);
        // The first match ends the search even without a SERVER; the caller then gets true with an
        // empty server and port 0.
        return true;
    }
    error = "GetHttpServerInfo 网络配置文件中没有GRSDSFSJSCOMMUNICATION通讯配置。";
    return false;
}

std::string NetCommunicationFile(const std::string& subAppFolder) {
    return (std::filesystem::path(subAppFolder) / "AppComs" / "Net" / "NetCommunication.ncc").string();
}

std::string PercentEncoded(const std::string& text) {
    std::string out;
    // Works on bytes, so one UTF-8 character can become several escapes: 中 gives "%E4%B8%AD".
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Room for "%", two hex digits and the terminating null.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

std::string UnionPayPageAddress(const std::string& server, std::int32_t port, bool serverOnline,
                                const std::string& content) {
    // The scheme has to come with server, since nothing here adds one and OpenWebAddress refuses
    // an address without it.
    return server + ":" + std::to_string(port) +
           (serverOnline ? "/doza/api/scjy/yljkPage?content=" : "/doza/api/scjy/yljk?content=") +
           PercentEncoded(content);
}

bool OpenWebAddress(const std::string& address) {
    if (!IsWebAddress(address)) {
        LogError("[OpenWebAddress]不是网页地址，未打开：" + address);
        return false;
    }
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::StrictMode));
}

}  // namespace qwt::pay::widgets
