#include "platform/taxsim/tests/support.h"

#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "kernel/rtl/cipher.h"
#include "platform/hostsvc/base/ziparchive.h"

namespace fs = std::filesystem;

namespace taxsim_test {

namespace {

void writeFile(const std::string& file, const std::string& data) {
    std::ofstream out(file, std::ios::binary);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The first match counts. Since name=" also occurs inside filename=", a part's name is found
// correctly only when it stands before its filename in the header.
std::string attribute(const std::string& header, const std::string& name) {
    std::string key = name + "=\"";
    auto p = header.find(key);
    if (p == std::string::npos) return {};
    p += key.size();
    auto e = header.find('"', p);
    return e == std::string::npos ? std::string() : header.substr(p, e - p);
}

}  // namespace

Fields xmlHead(const std::string& code, bool crypt, bool compress) {
    return {{"HAS_BODY", "1"},     {"IS_CRYPT", crypt ? "1" : "0"}, {"SJJMFS", "0004"},
            {"IS_COMPRESS", compress ? "1" : "0"}, {"ACTION_CODE", code}, {"SENDER", "K001"},
            {"XJHZBZ", "N"},       {"ZZDJXH", "10013101000000000001"}, {"CREATE_DATE", "2024-05-01 10:00:00"},
            {"CPBM", "P01"},       {"RESERVE", ""},  {"SBMM", "pw123"}, {"NEWSBMM", ""},
            {"WYSBH", "W1"},       {"ZYXX", ""},     {"RESUME", "0"},  {"RESUME_BEGIN", "0"},
            {"TAG", "reqsource=RV4.DUVOD.KJXT;"}, {"DJXHHZBZ", "0"}, {"VERSION", "1.0"},
            {"token", "good-token"}};
}

// Without compress only the first file's data is used and its name is dropped; an empty list then
// gives an empty body. A failed zip or encryption also returns an empty string.
std::string xmlBody(const std::vector<qwt::taxsim::SimFile>& files, bool crypt, bool compress,
                    const std::string& key) {
    const TempFolder tmp("taxsim-test-");
    std::string body;
    if (compress) {
        std::vector<std::string> paths;
        for (const auto& f : files) {
            writeFile((tmp / f.name).string(), f.data);
            paths.push_back((tmp / f.name).string());
        }
        if (!qwt::hostsvc::ZipFileList(paths, (tmp / "req.zip").string())) return {};
        body = readFile((tmp / "req.zip").string());
    } else if (!files.empty()) {
        body = files.front().data;
    }
    if (crypt) {
        std::string sealed;
        if (!qwt::EncryptBytes(body, key, sealed)) return {};
        body = sealed;
    }
    return body;
}

// Returns true only on reaching the closing delimiter. On false, parts may still hold those read
// before the break.
bool splitForm(const std::string& contentType, const std::string& body, std::vector<Part>& parts) {
    parts.clear();
    auto b = contentType.find("boundary=");
    if (b == std::string::npos) return false;
    std::string delim = "--" + contentType.substr(b + 9);
    std::size_t pos = body.find(delim);
    while (pos != std::string::npos) {
        pos += delim.size();
        if (body.compare(pos, 2, "--") == 0) return true;
        pos += 2;  // CR LF
        auto headEnd = body.find("\r\n\r\n", pos);
        if (headEnd == std::string::npos) return false;
        std::string head = body.substr(pos, headEnd - pos);
        // The search starts right at the data, so an empty part is found too. With headEnd at 40
        // and next at 54, the data is the 10 bytes from 44.
        auto next = body.find("\r\n" + delim, headEnd + 4);
        if (next == std::string::npos) return false;
        parts.push_back({attribute(head, "name"), attribute(head, "filename"),
                         body.substr(headEnd + 4, next - headEnd - 4)});
        // Skips only the CR LF, leaving pos on the delimiter itself, where the loop expects it.
        pos = next + 2;
    }
    // Reached only when the body holds no delimiter at all.
    return false;
}

std::string XmlAnswer::field(const std::string& name) const {
    for (const auto& [k, v] : fields)
        if (k == name) return v;
    return {};
}

// True means the file was there and parsed. Missing elements give empty strings, as pugixml's null
// nodes read as empty text.
bool XmlAnswer::head(std::string& code, std::string& message) const {
    auto it = files.find("SB_HEAD.xml");
    if (it == files.end()) return false;
    pugi::xml_document doc;
    if (!doc.load_string(it->second.c_str())) return false;
    auto ggcw = doc.document_element().child("GGCW");
    code = ggcw.child("GGCWDM").text().get();
    message = ggcw.child("GGCWXX").text().get();
    return true;
}

// Each failure returns what was gathered so far: hasData set with no files means the data came but
// could not be decrypted or unpacked. A null body leaves the DATA part out, while an empty one
// still sends it.
XmlAnswer postXml(httplib::Client& cli, const Fields& fields, const std::string* body, const std::string& key,
                  const std::string& path) {
    httplib::MultipartFormDataItems items;
    for (const auto& [k, v] : fields) items.push_back({k, v, "", ""});
    if (body) items.push_back({"DATA", *body, "Request_X_1.dat", "application/octet-stream"});
    XmlAnswer answer;
    auto res = cli.Post(path.c_str(), items);
    if (!res) return answer;
    answer.status = res->status;
    std::vector<Part> parts;
    if (!splitForm(res->get_header_value("Content-Type"), res->body, parts)) return answer;
    std::string data;
    for (const auto& p : parts) {
        if (p.name == "DATA" && !p.fileName.empty()) {
            answer.hasData = true;
            data = p.data;
        } else {
            answer.fields.emplace_back(p.name, p.data);
        }
    }
    if (!answer.hasData) return answer;
    // Decided after the loop because the IS_CRYPT part may follow the data part.
    if (answer.field("IS_CRYPT") == "1") {
        std::string plain;
        if (!qwt::DecryptBytes(data, key, plain)) return answer;
        data = plain;
    }
    const TempFolder tmp("taxsim-test-");
    writeFile((tmp / "answer.zip").string(), data);
    std::vector<std::string> unpacked;
    if (!qwt::hostsvc::UnzipToFolder((tmp / "answer.zip").string(), (tmp / "out").string(), 1u << 26, unpacked))
        return answer;
    // Keyed by bare file name, so of two entries with the same name in different folders the later
    // one stays.
    for (const auto& f : unpacked) answer.files[fs::path(f).filename().string()] = readFile(f);
    return answer;
}

long long localMidnightMs(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    // Lets mktime work out whether summer time applies on that date; a fixed 0 would put midnight
    // an hour off in summer.
    tm.tm_isdst = -1;
    return static_cast<long long>(std::mktime(&tm)) * 1000;
}

void JsonServiceTest::SetUp() {
    qwt::taxsim::TaxSimOptions opt;
    opt.fileKey = "test-file-key";
    server_ = std::make_unique<qwt::taxsim::TaxSimServer>(opt);
    // Must come before the client is made, which needs the port of the started server.
    ASSERT_TRUE(server_->start()) << server_->lastError();
    cli_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
}

JsonAnswer JsonServiceTest::postJson(const std::string& path, const nlohmann::ordered_json& body,
                                     const httplib::Headers& headers) {
    auto res = cli_->Post(path.c_str(), headers, body.dump(), "application/json;charset=UTF-8");
    JsonAnswer a;
    if (!res) return a;
    a.status = res->status;
    a.body = res->body;
    // Text that is not JSON gives a discarded value instead of an exception; the raw text stays in
    // body.
    a.json = nlohmann::json::parse(res->body, nullptr, false);
    return a;
}

void JsonServiceTest::state(const nlohmann::json& entries) {
    auto res = cli_->Post("/_sim/state", entries.dump(), "application/json");
    // A failure here ends only this helper, and the calling test runs on unless it checks for it.
    ASSERT_TRUE(res && res->status == 200);
}

}  // namespace taxsim_test
