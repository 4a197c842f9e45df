#pragma once
// Helpers of the stand-in's tests: the kernel tests' temporary folder, the XML channel's request built as
// the client builds it (zip and file cipher of the kernel) and its multipart answer taken apart.
#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "kernel/tests/support/tempfolder.h"
#include "platform/taxsim/registry.h"
#include "platform/taxsim/server.h"

namespace taxsim_test {

using qwt::test::TempFolder;

using Fields = std::vector<std::pair<std::string, std::string>>;

// The standard head of an XML request for code (the fields the manager sends, in its order).
Fields xmlHead(const std::string& code, bool crypt, bool compress);

// The DATA body: the files zipped (compress) or the single file, then enciphered (crypt).
std::string xmlBody(const std::vector<qwt::taxsim::SimFile>& files, bool crypt, bool compress,
                    const std::string& key);

struct XmlAnswer {
    int status = 0;
    Fields fields;                               // in the order received
    std::map<std::string, std::string> files;    // unpacked answer files
    bool hasData = false;
    std::string field(const std::string& name) const;
    // GGCWDM and GGCWXX of "SB_HEAD.xml"; false when there is none.
    bool head(std::string& code, std::string& message) const;
};

// Posts the form (fields, then DATA when body is not null) and takes the answer apart.
XmlAnswer postXml(httplib::Client& cli, const Fields& fields, const std::string* body, const std::string& key,
                  const std::string& path = "/action");

// Splits a multipart/form-data body: (name, filename, data) per part.
struct Part {
    std::string name, fileName, data;
};
bool splitForm(const std::string& contentType, const std::string& body, std::vector<Part>& parts);

// A JSON-channel answer: HTTP status (0 when nothing came back), body and the body parsed (a
// discarded value when it is no JSON).
struct JsonAnswer {
    int status = 0;
    std::string body;
    nlohmann::json json;
    std::string type() const { return json.is_object() ? json.value("type", "") : ""; }
};

// Local midnight of a day as epoch milliseconds, as the query views send a period's bounds.
long long localMidnightMs(int year, int month, int day);

// A stand-in in memory on a free port (file key "test-file-key") and a client of it, per test.
class JsonServiceTest : public ::testing::Test {
protected:
    void SetUp() override;
    JsonAnswer postJson(const std::string& path, const nlohmann::ordered_json& body, const httplib::Headers& headers);
    // Handler state through POST /_sim/state.
    void state(const nlohmann::json& entries);

    std::unique_ptr<qwt::taxsim::TaxSimServer> server_;
    std::unique_ptr<httplib::Client> cli_;
};

}  // namespace taxsim_test
