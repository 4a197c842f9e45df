#pragma once
// Typed access to the download list "DownloadApps.cfg": a small binding layer that puts a JSON
// object or array behind counted interfaces, and the typed bindings of the list built on it.
//
// A binding addresses a place in a shared document (the document and a path in it), so every
// binding over one document sees the changes the others make. An item binding taken from a list
// addresses the item's position: after an insertion or deletion before it, it sees the item
// that moved there.
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/com/com.h"

namespace qwt::shell::download {

using Json = nlohmann::ordered_json;

// A JSON value in a shared document. Empty (no document) stands for nil.
class JsonNode {
public:
    JsonNode() = default;
    // A new document holding value.
    static JsonNode Make(Json value);
    // The member key of this object (made an empty object, when create and it is missing).
    JsonNode Member(const std::string& key) const;
    JsonNode Element(std::size_t index) const;

    bool IsNil() const;
    // The value; raises std::logic_error on a nil node.
    Json& Value() const;
    // Same document and same place.
    bool SameAs(const JsonNode& other) const;

private:
    JsonNode(std::shared_ptr<Json> doc, Json::json_pointer path) : doc_(std::move(doc)), path_(std::move(path)) {}
    std::shared_ptr<Json> doc_;  // shared with every binding over the document
    Json::json_pointer path_;
};

// The text form of a member: strings as they are, numbers and Booleans in their JSON text, a
// missing member or null as "", objects and arrays as compact JSON.
std::string JsonText(const Json& object, const std::string& key);

struct IJsonDataBinding : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{AEBBFBC1-5753-41B6-B718-228FA3A9C809}");
    virtual void Clear() = 0;
    virtual void SetJson(const JsonNode& value) = 0;
    // Parses text into a new document; false (and nothing changed) when it is no JSON or nests
    // too deep.
    virtual bool LoadFromText(const std::string& text) = 0;
    // As LoadFromText; every text is read strictly (the flag is kept for callers).
    virtual bool Parse(const std::string& text, bool strict) = 0;
    virtual std::string AsText() = 0;
    virtual std::string AsJson(bool indent, bool escape) = 0;
    virtual bool SaveTo(const std::string& fileName, bool indent, bool escape) = 0;
    // The value; an empty object is made when there is none.
    virtual JsonNode GetJson() = 0;

protected:
    ~IJsonDataBinding() = default;
};

struct IJsonDataBindingList : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{5CBF7F08-3F9B-464E-A305-BF89FBD2A2EC}");
    virtual std::int32_t Count() = 0;
    virtual ComPtr<IJsonDataBinding> GetItem(std::int32_t index) = 0;
    virtual ComPtr<IJsonDataBinding> FindItem(const std::string& key, const std::string& value) = 0;
    virtual void PutItem(std::int32_t index, IJsonDataBinding* item) = 0;
    virtual void PutItemByKey(const std::string& key, const std::string& value, IJsonDataBinding* item) = 0;
    virtual ComPtr<IJsonDataBinding> CreateItem(const JsonNode& value) = 0;
    virtual ComPtr<IJsonDataBinding> First() = 0;
    virtual ComPtr<IJsonDataBinding> Last() = 0;
    virtual ComPtr<IJsonDataBinding> Add() = 0;
    virtual ComPtr<IJsonDataBinding> Insert(std::int32_t index) = 0;
    virtual void Delete(std::int32_t index) = 0;
    virtual std::int32_t IndexOf(IJsonDataBinding* item) = 0;
    virtual std::int32_t IndexOfObject(const JsonNode& value) = 0;
    virtual std::int32_t IndexOfKey(const std::string& key, const std::string& value) = 0;
    virtual std::int32_t Remove(IJsonDataBinding* item) = 0;
    virtual std::int32_t RemoveObject(const JsonNode& value) = 0;
    virtual std::int32_t RemoveByKey(const std::string& key, const std::string& value) = 0;

protected:
    ~IJsonDataBindingList() = default;
};

struct IJsonUserDataTypeList : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{F4B4624A-4B9B-4B19-BDBB-5BE2CFC3C919}");
    virtual std::int32_t Count() = 0;
    virtual ComPtr<IJsonDataBinding> GetItem(std::int32_t index) = 0;
    virtual ComPtr<IJsonDataBinding> FindItem(const std::string& key, const std::string& value) = 0;
    virtual void PutItem(std::int32_t index, IJsonDataBinding* item) = 0;
    virtual void PutItemByKey(const std::string& key, const std::string& value, IJsonDataBinding* item) = 0;
    virtual ComPtr<IJsonDataBinding> First() = 0;
    virtual ComPtr<IJsonDataBinding> Last() = 0;
    virtual ComPtr<IJsonDataBinding> Add() = 0;
    virtual ComPtr<IJsonDataBinding> Insert(std::int32_t index) = 0;
    virtual void Delete(std::int32_t index) = 0;
    virtual std::int32_t IndexOf(IJsonDataBinding* item) = 0;
    virtual std::int32_t IndexOfKey(const std::string& key, const std::string& value) = 0;
    virtual std::int32_t Remove(IJsonDataBinding* item) = 0;
    virtual std::int32_t RemoveByKey(const std::string& key, const std::string& value) = 0;

protected:
    ~IJsonUserDataTypeList() = default;
};

struct IJsonAppUrlsType : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{2269E8DB-BCB0-4910-A24D-BDF4CC751D4E}");
    virtual std::string GetId() = 0;
    virtual std::string GetUrl() = 0;
    virtual std::string GetDesc() = 0;
    virtual std::string GetVer() = 0;
    virtual std::string GetMd5() = 0;
    virtual std::string GetBakUrl() = 0;
    virtual std::string GetForced() = 0;
    virtual std::string GetPreFilename() = 0;
    virtual std::string GetBeloneGroup() = 0;
    virtual std::string GetSetupPath() = 0;
    virtual std::string GetXsbSetupFile() = 0;
    virtual std::string GetInstallExe() = 0;
    virtual std::string GetWaitForSingle() = 0;
    virtual std::string GetXsbDestPath() = 0;
    virtual std::string GetDigestType() = 0;
    virtual std::string GetBlankNsrFile() = 0;
    virtual ComPtr<IJsonUserDataTypeList> GetUserData() = 0;
    virtual void SetId(const std::string& value) = 0;
    virtual void SetUrl(const std::string& value) = 0;
    virtual void SetDesc(const std::string& value) = 0;
    virtual void SetVer(const std::string& value) = 0;
    virtual void SetMd5(const std::string& value) = 0;
    virtual void SetBakUrl(const std::string& value) = 0;
    virtual void SetForced(const std::string& value) = 0;
    virtual void SetPreFilename(const std::string& value) = 0;
    virtual void SetBeloneGroup(const std::string& value) = 0;
    virtual void SetSetupPath(const std::string& value) = 0;
    virtual void SetXsbSetupFile(const std::string& value) = 0;
    virtual void SetInstallExe(const std::string& value) = 0;
    virtual void SetWaitForSingle(const std::string& value) = 0;
    virtual void SetXsbDestPath(const std::string& value) = 0;
    virtual void SetDigestType(const std::string& value) = 0;
    virtual void SetBlankNsrFile(const std::string& value) = 0;

protected:
    ~IJsonAppUrlsType() = default;
};

struct IJsonAppUrlsTypeList : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{2F9BD512-9322-4C53-850D-A3C20A061B85}");
    virtual std::int32_t Count() = 0;
    virtual ComPtr<IJsonAppUrlsType> GetItem(std::int32_t index) = 0;
    virtual ComPtr<IJsonAppUrlsType> FindItem(const std::string& key, const std::string& value) = 0;
    virtual void PutItem(std::int32_t index, IJsonAppUrlsType* item) = 0;
    virtual void PutItemByKey(const std::string& key, const std::string& value, IJsonAppUrlsType* item) = 0;
    virtual ComPtr<IJsonAppUrlsType> First() = 0;
    virtual ComPtr<IJsonAppUrlsType> Last() = 0;
    virtual ComPtr<IJsonAppUrlsType> Add() = 0;
    virtual ComPtr<IJsonAppUrlsType> Insert(std::int32_t index) = 0;
    virtual void Delete(std::int32_t index) = 0;
    virtual std::int32_t IndexOf(IJsonAppUrlsType* item) = 0;
    virtual std::int32_t IndexOfKey(const std::string& key, const std::string& value) = 0;
    virtual std::int32_t Remove(IJsonAppUrlsType* item) = 0;
    virtual std::int32_t RemoveByKey(const std::string& key, const std::string& value) = 0;

protected:
    ~IJsonAppUrlsTypeList() = default;
};

struct IJsonPredownloadUrlsType : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{D901B47D-8E00-4E5B-9C4F-C008AD3BCA9B}");
    // The packages; an empty array is put under "appUrls" first when the set has none.
    virtual ComPtr<IJsonAppUrlsTypeList> GetAppUrls() = 0;
    virtual std::string GetVersion() = 0;
    virtual void SetVersion(const std::string& value) = 0;

protected:
    ~IJsonPredownloadUrlsType() = default;
};

// A binding of any JSON value (an empty object when value is nil).
ComPtr<IJsonDataBinding> NewJsonDataBinding(const JsonNode& value);
// A list binding over the array at value (made an empty array when it is none).
ComPtr<IJsonDataBindingList> NewJsonDataBindingList(const JsonNode& value);
ComPtr<IJsonPredownloadUrlsType> GetJsonPredownloadUrls(const JsonNode& value);

}  // namespace qwt::shell::download
