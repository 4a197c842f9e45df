#pragma once
// The column-matching dictionary of spreadsheet imports: the system's fields read from an XML
// file, each with its standard caption and further captions, matched against a sheet's column
// headers in four passes of falling strictness; the headers the agent mapped by hand are kept per
// agent in a section of the per-user settings.
//
// Match file: the document element's children are the fields, in order, whatever their element
// names: attributes "FieldName" and "BaseCaption"; each child element of a field adds one
// further caption from its attribute "ExCaption".
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/gvconfig.h"

namespace qwt {

// The user caption that marks a mapping the agent removed.
inline constexpr const char* kRemovedMapping = "Empty";

class TMatchDictItem : public ComObject<IMatchDictItem> {
public:
    void GetBaseCaption(std::string& out) override { out = baseCaption_; }
    void GetExCaptionsText(std::string& out) override;
    void GetFieldName(std::string& out) override { out = fieldName_; }
    void GetUserCaption(std::string& out) override { out = userCaption_; }
    void SetBaseCaption(const std::string& value) override { baseCaption_ = value; }
    void SetFieldName(const std::string& value) override { fieldName_ = value; }
    void SetUserCaption(const std::string& value) override { userCaption_ = value; }
    std::int32_t IndexOfExCaption(const std::string& caption) override;
    std::int32_t AddExCaption(const std::string& caption) override;
    std::int32_t GetMatchKind() override { return matchKind_; }
    void SetMatchKind(std::int32_t kind) override { matchKind_ = kind; }

    const std::string& fieldName() const { return fieldName_; }
    const std::string& baseCaption() const { return baseCaption_; }
    const std::string& userCaption() const { return userCaption_; }
    // The user caption as a caption to match: empty for the removal marker.
    std::string mappedCaption() const;
    const std::vector<std::string>& exCaptions() const { return exCaptions_; }

private:
    std::string fieldName_;
    std::string baseCaption_;
    std::vector<std::string> exCaptions_;
    std::string userCaption_;
    std::int32_t matchKind_ = 0;
};

class TInterLigentMatchDict : public ComObject<IInterLigentMatchDict> {
public:
    // Settings: the per-user settings store; none takes the global-variables service's at use.
    explicit TInterLigentMatchDict(ComPtr<IUserConfig> settings = nullptr);

    bool LoadDict(const std::string& fileName) override;
    std::int32_t SetSection(const std::string& name) override;
    void GetItem(std::int32_t index, ComPtr<IMatchDictItem>& out) override;
    void MatchCaption(const std::string& header, ComPtr<IMatchDictItem>& out) override;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(items_.size()); }
    void Clear() override { items_.clear(); }
    void Save() override;
    void SetUserMapping(const std::string& header, const std::string& newCaption,
                        const std::string& fieldName) override;
    void FindByFieldName(const std::string& fieldName, ComPtr<IMatchDictItem>& out) override;
    void GetCaptionsText(std::string& out) override;
    void UpdateDict() override;

private:
    ComPtr<IUserConfig> settings();
    void applyUserCaptions();
    TMatchDictItem* match(const std::string& header);

    ComPtr<IUserConfig> settings_;             // none: the global one
    std::vector<ComPtr<TMatchDictItem>> items_;  // in file order; owned
    std::string section_;
    std::string fileName_;
};

}  // namespace qwt
