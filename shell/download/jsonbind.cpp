#include "shell/download/jsonbind.h"

#include <functional>
#include <stdexcept>

#include "kernel/rtl/files.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"

namespace qwt::shell::download {

JsonNode JsonNode::Make(Json value) { return JsonNode(std::make_shared<Json>(std::move(value)), Json::json_pointer()); }

JsonNode JsonNode::Member(const std::string& key) const {
    if (!doc_) return {};
    return JsonNode(doc_, path_ / key);
}

JsonNode JsonNode::Element(std::size_t index) const {
    if (!doc_) return {};
    return JsonNode(doc_, path_ / index);
}

bool JsonNode::IsNil() const { return !doc_; }

Json& JsonNode::Value() const {
    if (!doc_) throw std::logic_error("JSON值为空");
    return (*doc_)[path_];
}

bool JsonNode::SameAs(const JsonNode& other) const { return doc_ && doc_ == other.doc_ && path_ == other.path_; }

std::string JsonText(const Json& object, const std::string& key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

namespace jsonbind_detail {

class TJsonDataBinding : public ComObject<IJsonDataBinding> {
public:
    explicit TJsonDataBinding(JsonNode node) : node_(std::move(node)) {}

    void Clear() override { node_ = {}; }
    void SetJson(const JsonNode& value) override { node_ = value; }
    bool LoadFromText(const std::string& text) override {
        Json parsed = ParseBoundedJson<Json>(text);
        if (parsed.is_discarded()) return false;
        node_ = JsonNode::Make(std::move(parsed));
        return true;
    }
    bool Parse(const std::string& text, bool /*strict*/) override { return LoadFromText(text); }
    std::string AsText() override {
        if (node_.IsNil()) return {};
        const Json& v = node_.Value();
        return v.is_string() ? v.get<std::string>() : v.dump();
    }
    std::string AsJson(bool indent, bool escape) override {
        if (node_.IsNil()) return {};
        return node_.Value().dump(indent ? 2 : -1, ' ', escape);
    }
    bool SaveTo(const std::string& fileName, bool indent, bool escape) override {
        std::string text = AsJson(indent, escape);
        return !text.empty() && SavePrivateFile(fileName, text);
    }
    JsonNode GetJson() override {
        if (node_.IsNil()) node_ = JsonNode::Make(Json::object());
        return node_;
    }

protected:
    std::string text(const char* key) { return node_.IsNil() ? std::string() : JsonText(node_.Value(), key); }
    void setText(const char* key, const std::string& value) { GetJson().Value()[key] = value; }
    // The member array key, put there empty when missing or not an array.
    JsonNode arrayMember(const char* key) {
        Json& object = GetJson().Value();
        if (!object.is_object()) object = Json::object();
        auto it = object.find(key);
        if (it == object.end() || !it->is_array()) object[key] = Json::array();
        return node_.Member(key);
    }

    JsonNode node_;
};

using ItemFactory = std::function<ComPtr<IJsonDataBinding>(const JsonNode&)>;

ComPtr<IJsonDataBinding> MakePlainItem(const JsonNode& node) {
    return ComPtr<IJsonDataBinding>(makeCom<TJsonDataBinding>(node));
}

class TJsonDataBindingList : public ComObject<IJsonDataBindingList> {
public:
    TJsonDataBindingList(JsonNode array, ItemFactory factory) : array_(std::move(array)), factory_(std::move(factory)) {
        if (array_.IsNil()) array_ = JsonNode::Make(Json::array());
        if (!array_.Value().is_array()) array_.Value() = Json::array();
    }

    std::int32_t Count() override { return static_cast<std::int32_t>(items().size()); }
    ComPtr<IJsonDataBinding> GetItem(std::int32_t index) override {
        if (!inRange(index)) return nullptr;
        return factory_(array_.Element(static_cast<std::size_t>(index)));
    }
    ComPtr<IJsonDataBinding> FindItem(const std::string& key, const std::string& value) override {
        return GetItem(IndexOfKey(key, value));
    }
    void PutItem(std::int32_t index, IJsonDataBinding* item) override {
        if (!inRange(index)) return;
        Json copy = item ? item->GetJson().Value() : Json();
        items()[static_cast<std::size_t>(index)] = std::move(copy);
    }
    void PutItemByKey(const std::string& key, const std::string& value, IJsonDataBinding* item) override {
        PutItem(IndexOfKey(key, value), item);
    }
    ComPtr<IJsonDataBinding> CreateItem(const JsonNode& value) override { return factory_(value); }
    ComPtr<IJsonDataBinding> First() override { return GetItem(0); }
    ComPtr<IJsonDataBinding> Last() override { return GetItem(Count() - 1); }
    ComPtr<IJsonDataBinding> Add() override {
        items().push_back(Json::object());
        return GetItem(Count() - 1);
    }
    ComPtr<IJsonDataBinding> Insert(std::int32_t index) override {
        if (index < 0) index = 0;
        if (index > Count()) index = Count();
        items().insert(items().begin() + index, Json::object());
        return GetItem(index);
    }
    void Delete(std::int32_t index) override {
        if (inRange(index)) items().erase(items().begin() + index);
    }
    std::int32_t IndexOf(IJsonDataBinding* item) override { return item ? IndexOfObject(item->GetJson()) : -1; }
    std::int32_t IndexOfObject(const JsonNode& value) override {
        for (std::int32_t i = 0; i < Count(); ++i)
            if (array_.Element(static_cast<std::size_t>(i)).SameAs(value)) return i;
        return -1;
    }
    std::int32_t IndexOfKey(const std::string& key, const std::string& value) override {
        Json& list = items();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].is_object() && list[i].contains(key) && sameText(JsonText(list[i], key), value))
                return static_cast<std::int32_t>(i);
        }
        return -1;
    }
    std::int32_t Remove(IJsonDataBinding* item) override { return removeAt(IndexOf(item)); }
    std::int32_t RemoveObject(const JsonNode& value) override { return removeAt(IndexOfObject(value)); }
    std::int32_t RemoveByKey(const std::string& key, const std::string& value) override {
        return removeAt(IndexOfKey(key, value));
    }

private:
    Json& items() { return array_.Value(); }
    bool inRange(std::int32_t index) { return index >= 0 && index < Count(); }
    std::int32_t removeAt(std::int32_t index) {
        if (index >= 0) Delete(index);
        return index;
    }

    JsonNode array_;
    ItemFactory factory_;
};

// The typed lists forward to a plain list over the same array and convert its items.
template <class ListIface, class ItemIface>
class TypedList : public ComObject<ListIface> {
public:
    TypedList(const JsonNode& array, ItemFactory factory)
        : list_(makeCom<TJsonDataBindingList>(array, std::move(factory))) {}

    std::int32_t Count() override { return list_->Count(); }
    ComPtr<ItemIface> GetItem(std::int32_t index) override { return typed(list_->GetItem(index)); }
    ComPtr<ItemIface> FindItem(const std::string& key, const std::string& value) override {
        return typed(list_->FindItem(key, value));
    }
    void PutItem(std::int32_t index, ItemIface* item) override { list_->PutItem(index, plain(item).get()); }
    void PutItemByKey(const std::string& key, const std::string& value, ItemIface* item) override {
        list_->PutItemByKey(key, value, plain(item).get());
    }
    ComPtr<ItemIface> First() override { return typed(list_->First()); }
    ComPtr<ItemIface> Last() override { return typed(list_->Last()); }
    ComPtr<ItemIface> Add() override { return typed(list_->Add()); }
    ComPtr<ItemIface> Insert(std::int32_t index) override { return typed(list_->Insert(index)); }
    void Delete(std::int32_t index) override { list_->Delete(index); }
    std::int32_t IndexOf(ItemIface* item) override { return list_->IndexOf(plain(item).get()); }
    std::int32_t IndexOfKey(const std::string& key, const std::string& value) override {
        return list_->IndexOfKey(key, value);
    }
    std::int32_t Remove(ItemIface* item) override { return list_->Remove(plain(item).get()); }
    std::int32_t RemoveByKey(const std::string& key, const std::string& value) override {
        return list_->RemoveByKey(key, value);
    }

private:
    static ComPtr<ItemIface> typed(const ComPtr<IJsonDataBinding>& item) { return item.template as<ItemIface>(); }
    static ComPtr<IJsonDataBinding> plain(ItemIface* item) { return queryAs<IJsonDataBinding>(item); }

    ComPtr<TJsonDataBindingList> list_;
};

using TJsonUserDataTypeList = TypedList<IJsonUserDataTypeList, IJsonDataBinding>;

class TJsonAppUrlsType : public ComImplements<TJsonDataBinding, IJsonAppUrlsType> {
public:
    explicit TJsonAppUrlsType(JsonNode node) : ComImplements(std::move(node)) {}

    std::string GetId() override { return text("id"); }
    std::string GetUrl() override { return text("url"); }
    std::string GetDesc() override { return text("desc"); }
    std::string GetVer() override { return text("ver"); }
    std::string GetMd5() override { return text("md5"); }
    std::string GetBakUrl() override { return text("bakUrl"); }
    std::string GetForced() override { return text("forced"); }
    std::string GetPreFilename() override { return text("preFilename"); }
    std::string GetBeloneGroup() override { return text("beloneGroup"); }
    std::string GetSetupPath() override { return text("setupPath"); }
    std::string GetXsbSetupFile() override { return text("xsbSetupFile"); }
    std::string GetInstallExe() override { return text("InstallExe"); }
    std::string GetWaitForSingle() override { return text("waitforsingle"); }
    std::string GetXsbDestPath() override { return text("xsbDestPath"); }
    std::string GetDigestType() override { return text("digestType"); }
    std::string GetBlankNsrFile() override { return text("blankNsrFile"); }
    ComPtr<IJsonUserDataTypeList> GetUserData() override {
        if (!userData_) userData_ = makeCom<TJsonUserDataTypeList>(arrayMember("userData"), MakePlainItem);
        return userData_;
    }
    void SetId(const std::string& value) override { setText("id", value); }
    void SetUrl(const std::string& value) override { setText("url", value); }
    void SetDesc(const std::string& value) override { setText("desc", value); }
    void SetVer(const std::string& value) override { setText("ver", value); }
    void SetMd5(const std::string& value) override { setText("md5", value); }
    void SetBakUrl(const std::string& value) override { setText("bakUrl", value); }
    void SetForced(const std::string& value) override { setText("forced", value); }
    void SetPreFilename(const std::string& value) override { setText("preFilename", value); }
    void SetBeloneGroup(const std::string& value) override { setText("beloneGroup", value); }
    void SetSetupPath(const std::string& value) override { setText("setupPath", value); }
    void SetXsbSetupFile(const std::string& value) override { setText("xsbSetupFile", value); }
    void SetInstallExe(const std::string& value) override { setText("InstallExe", value); }
    void SetWaitForSingle(const std::string& value) override { setText("waitforsingle", value); }
    void SetXsbDestPath(const std::string& value) override { setText("xsbDestPath", value); }
    void SetDigestType(const std::string& value) override { setText("digestType", value); }
    void SetBlankNsrFile(const std::string& value) override { setText("blankNsrFile", value); }

private:
    ComPtr<IJsonUserDataTypeList> userData_;
};

ComPtr<IJsonDataBinding> MakeAppUrlsItem(const JsonNode& node) {
    return ComPtr<IJsonDataBinding>(makeCom<TJsonAppUrlsType>(node));
}

using TJsonAppUrlsTypeList = TypedList<IJsonAppUrlsTypeList, IJsonAppUrlsType>;

class TJsonPredownloadUrlsType : public ComImplements<TJsonDataBinding, IJsonPredownloadUrlsType> {
public:
    explicit TJsonPredownloadUrlsType(JsonNode node) : ComImplements(std::move(node)) {}

    ComPtr<IJsonAppUrlsTypeList> GetAppUrls() override {
        if (!appUrls_) appUrls_ = makeCom<TJsonAppUrlsTypeList>(arrayMember("appUrls"), MakeAppUrlsItem);
        return appUrls_;
    }
    std::string GetVersion() override { return text("Version"); }
    void SetVersion(const std::string& value) override { setText("Version", value); }

private:
    ComPtr<IJsonAppUrlsTypeList> appUrls_;
};

}  // namespace jsonbind_detail

ComPtr<IJsonDataBinding> NewJsonDataBinding(const JsonNode& value) {
    return jsonbind_detail::MakePlainItem(value.IsNil() ? JsonNode::Make(Json::object()) : value);
}

ComPtr<IJsonDataBindingList> NewJsonDataBindingList(const JsonNode& value) {
    return ComPtr<IJsonDataBindingList>(
        makeCom<jsonbind_detail::TJsonDataBindingList>(value, jsonbind_detail::MakePlainItem));
}

ComPtr<IJsonPredownloadUrlsType> GetJsonPredownloadUrls(const JsonNode& value) {
    return ComPtr<IJsonPredownloadUrlsType>(makeCom<jsonbind_detail::TJsonPredownloadUrlsType>(value));
}

}  // namespace qwt::shell::download
