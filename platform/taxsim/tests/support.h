#pragma once
// Helpers of the stand-in's tests: a private temporary folder, the XML channel's request built as
// the client builds it (zip and file cipher of the kernel) and its multipart answer taken apart.
#include <httplib.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/taxsim/registry.h"

namespace taxsim_test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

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

}  // namespace taxsim_test
