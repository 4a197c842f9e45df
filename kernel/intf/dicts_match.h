#pragma once
// The interfaces of the column-matching dictionary of spreadsheet imports, the follow-along help
// texts, the summary-declaration items, the mobile-app download addresses and the system
// parameters. Operations are in slot order; text arguments and results are UTF-8 and empty when
// there is nothing to give; list texts end every entry with CR LF.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/dictbase.h"

namespace qwt {

// One field of the column-matching dictionary: the system's field name, its standard caption,
// further captions, the header the agent mapped to it by hand ("Empty": a mapping the agent
// removed) and the pass (1 to 4) in which the last match found it.
struct IMatchDictItem : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{54A9568C-03F2-47DE-A9AB-0E4F0471C272}");
    virtual void GetBaseCaption(std::string& out) = 0;
    virtual void GetExCaptionsText(std::string& out) = 0;
    virtual void GetFieldName(std::string& out) = 0;
    virtual void GetUserCaption(std::string& out) = 0;
    virtual void SetBaseCaption(const std::string& value) = 0;
    virtual void SetFieldName(const std::string& value) = 0;
    virtual void SetUserCaption(const std::string& value) = 0;
    // Without regard to letter case; -1 when absent.
    virtual std::int32_t IndexOfExCaption(const std::string& caption) = 0;
    virtual std::int32_t AddExCaption(const std::string& caption) = 0;
    virtual std::int32_t GetMatchKind() = 0;
    virtual void SetMatchKind(std::int32_t kind) = 0;

protected:
    ~IMatchDictItem() = default;
};

// Matches spreadsheet column headers to the system's fields in four passes of falling
// strictness and keeps the agent's own mappings in a section of the per-user settings.
struct IInterLigentMatchDict : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{A9433761-7066-42B9-940B-B616EB986E2C}");
    // False when the file is missing or unreadable (the items stay as they were).
    virtual bool LoadDict(const std::string& fileName) = 0;
    // Names the settings section of the mappings and applies them; 1.
    virtual std::int32_t SetSection(const std::string& name) = 0;
    // None when Index is outside the items.
    virtual void GetItem(std::int32_t index, ComPtr<IMatchDictItem>& out) = 0;
    // None when no pass matches; the item found remembers the pass.
    virtual void MatchCaption(const std::string& header, ComPtr<IMatchDictItem>& out) = 0;
    virtual std::int32_t GetCount() = 0;
    virtual void Clear() = 0;
    // Replaces the section with the mappings held.
    virtual void Save() = 0;
    // The item Header matches now loses its mapping; the item of FieldName gets NewCaption.
    virtual void SetUserMapping(const std::string& header, const std::string& newCaption,
                                const std::string& fieldName) = 0;
    // Exact field name (letter case counts); none when absent.
    virtual void FindByFieldName(const std::string& fieldName, ComPtr<IMatchDictItem>& out) = 0;
    // Every caption a header may hold, one per line.
    virtual void GetCaptionsText(std::string& out) = 0;
    // Writes the field names and base captions back into the file loaded.
    virtual void UpdateDict() = 0;

protected:
    ~IInterLigentMatchDict() = default;
};

// Follow-along help: per property name (code) a hint (name) and a caption (alias).
struct IFollowHelpCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{62C15BE6-25E0-444D-B88F-29E1B2F5F4E1}");
    using Parent = IBaseCodeDict;
    // The hint of Prefix + "_" + PropName, else of PropName; empty until loaded.
    virtual void HintByPropName(const std::string& propName, const std::string& prefix, std::string& out) = 0;
    // 0, or -1 with the reason in the error information.
    virtual std::int32_t ReLoadDict(const std::string& fileName) = 0;
    // Re-binds a custom column ("ZDYL" property) of that caption; -1 when the caption is unknown.
    virtual std::int32_t SetPropNameByCaption(const std::string& caption, const std::string& propName) = 0;
    // Writes the property names back into the file last loaded; 0 or -1.
    virtual std::int32_t Save() = 0;

protected:
    ~IFollowHelpCodeDict() = default;
};

// The income items the tax authority has opened to summary declaration for the current agent.
struct IHZSBKTXXCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{506B0176-66E2-4013-96E6-2B379CDDD241}");
    using Parent = IBaseCodeDict;
    virtual bool IsSummaryOpened(const std::string& itemCode) = 0;

protected:
    ~IHZSBKTXXCodeDict() = default;
};

// The download address of the tax authority's mobile app and the address of its web page. The
// argument of both is not used (callers pass empty text).
struct IQHAPPDownLoadUrlCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{C7841DB5-B440-47B3-B04D-81EE07964F3E}");
    using Parent = IBaseCodeDict;
    virtual void GetWebUrl(const std::string& unused, std::string& out) = 0;
    virtual void GetAppUrl(const std::string& unused, std::string& out) = 0;

protected:
    ~IQHAPPDownLoadUrlCodeDict() = default;
};

// Named system parameters (code, name) with an extra text and a value each.
struct IXTCSCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{D4B8552E-090A-4863-A9F1-049F22081AED}");
    using Parent = IBaseCodeDict;
    virtual void GetExtraList(std::string& out) = 0;
    virtual void GetValueList(std::string& out) = 0;
    virtual std::int32_t IndexOfExtra(const std::string& text) = 0;
    virtual std::int32_t IndexOfValue(const std::string& text) = 0;
    // The value in the row of the code.
    virtual void GetNRByCode(const std::string& code, std::string& out) = 0;
    virtual void GetHQSBCode(std::string& out) = 0;
    virtual void GetHQSBName(std::string& out) = 0;
    virtual void GetHQSBValue(std::string& out) = 0;
    virtual void GetQZSBBSCode(std::string& out) = 0;
    virtual void GetQZSBBSName(std::string& out) = 0;
    virtual void GetQZSBBSValue(std::string& out) = 0;
    virtual void GetSFRZCode(std::string& out) = 0;
    virtual void GetSFRZName(std::string& out) = 0;
    virtual void GetSFRZValue(std::string& out) = 0;
    virtual void GetSBCSQZCode(std::string& out) = 0;
    virtual void GetSBCSQZName(std::string& out) = 0;
    virtual void GetSBCSQZValue(std::string& out) = 0;
    virtual void GetSFYZCXKGCode(std::string& out) = 0;
    virtual void GetSFYZCXKGName(std::string& out) = 0;
    virtual void GetSFYZCXKGValue(std::string& out) = 0;

protected:
    ~IXTCSCodeDict() = default;
};

}  // namespace qwt
