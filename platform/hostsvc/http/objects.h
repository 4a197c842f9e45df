#pragma once
// The small objects the client hands out: the request form, the answer of a form post and the
// custom request headers.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/intf/httpclient.h"
#include "platform/hostsvc/http/multipart.h"

namespace qwt::http {

// Inside this library only: how the client reads a form and fills an answer it handed out.
struct IFormParts : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{0B591172-81CC-4BFC-AA3C-32C7C5910A8F}");
    // A copy of the parts in the order they were added.
    virtual std::vector<FormPart> Parts() = 0;

protected:
    ~IFormParts() = default;
};

struct IResponseSink : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{150B952E-C662-4A20-B29C-2478D7506720}");
    // Fills the answer from what the server sent. False when a multipart answer is damaged
    // (the answer is then empty apart from the status).
    virtual bool Assign(int status, const std::string& contentType, std::string body) = 0;

protected:
    ~IResponseSink() = default;
};

struct IHeaderEntries : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{E3DF3D14-EA4A-4704-9661-AE59E6EF3823}");
    // Name and value pairs in the order first set.
    virtual std::vector<std::pair<std::string, std::string>> Entries() = 0;

protected:
    ~IHeaderEntries() = default;
};

class TMultiPartFormDataEncoder final : public ComObject<IMultiPartFormDataEncoder, IFormParts> {
public:
    void Reset() override;
    void AddField(const std::string& name, const std::string& value) override;
    bool AddFile(const std::string& name, const std::string& fileName) override;
    int GetFieldCount() override;

    std::vector<FormPart> Parts() override;

private:
    std::mutex mutex_;
    std::vector<FormPart> parts_;
};

class TQXHttpResponse final : public ComObject<IQXHttpResponse, IResponseSink> {
public:
    void Clear() override;
    void GetFieldValue(const std::string& name, std::string& out) override;
    bool SaveDataToFile(const std::string& fileName) override;
    void GetData(std::string& out) override;
    int GetStatusCode() override;

    bool Assign(int status, const std::string& contentType, std::string body) override;

private:
    std::mutex mutex_;
    int status_ = 0;
    std::map<std::string, std::string> fields_;  // first value of each field name
    std::string data_;
};

class TCustomerReqHeader final : public ComObject<ICustomerReqHeader, IHeaderEntries> {
public:
    void GetHeaderValue(const std::string& name, std::string& out) override;
    void SetHeaderValue(const std::string& name, const std::string& value) override;
    void Clear() override;

    std::vector<std::pair<std::string, std::string>> Entries() override;

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace qwt::http
