#pragma once
// The two base classes every code dictionary derives from.
//
// TCodeDict gives a dictionary its caption, configuration type id, error information, the load
// and clear protocol and the three sources of configuration text: the rules table PZB_NEW, a
// plain dictionary file and an encrypted dictionary file in the sub-application's Configs folder.
// TBaseCodeDict adds rows of code, name and alias with case-insensitive look-ups, the lists as
// CR LF text and the default loader PraseGzxx over one array of the rules JSON.
//
// A concrete dictionary sets caption, type id and keys in its constructor and overrides
// DoUpdateDict (errors inside are exceptions; UpdateDict turns them into -1 and error 1000001).
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/dictbase.h"

namespace qwt {

// Error code of an exception caught inside a dictionary operation.
inline constexpr std::int32_t kDictExceptionCode = 1000001;
// "编码字典[%s]配置文件不存在！": a dictionary without a source of its own.
inline constexpr std::int32_t kDictNoSourceCode = 2000005;

// A string list with a case-insensitive (ASCII letters) hash index: the first entry of equal
// texts is the one found.
class THashedStrings {
public:
    int add(std::string text);
    int indexOf(std::string_view text) const;
    bool contains(std::string_view text) const { return indexOf(text) >= 0; }
    // Empty text for an index outside the list.
    const std::string& at(int index) const;
    int count() const { return static_cast<int>(items_.size()); }
    const std::vector<std::string>& items() const { return items_; }
    void clear();
    // Every entry followed by CR LF.
    std::string text() const;

private:
    std::vector<std::string> items_;
    std::unordered_map<std::string, int> index_;  // upper-cased text -> first index
};

// Splits a comma-text as the platform's string lists do: commas separate, blanks outside double
// quotes separate too, a double-quoted element may hold commas and blanks ("" is one quote).
std::vector<std::string> SplitCommaText(std::string_view text);

// Text of a member of a JSON row object: a string as it stands, any other value in its JSON form;
// empty when the member is missing or null, the member name is empty or the row is no object.
std::string JsonMemberText(const nlohmann::json& row, const std::string& member);

class TCodeDict : public BusinessObject<ICodeDict> {
    QWT_CLASS_NAME(TCodeDict)

public:
    TCodeDict(std::string caption = {}, std::string typeId = {});

    // ICodeDict
    void GetDictName(std::string& out) override { out = caption_; }
    void GetDictKey(std::string& out) override { out = typeId_; }
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = errorInfo_; }
    std::int32_t UpdateDict(std::int32_t force) override;
    // Resets the error information.
    void Clear() override;

    const std::string& caption() const { return caption_; }
    const std::string& typeId() const { return typeId_; }
    IErrorInfo* errorInfo() const { return errorInfo_.get(); }

    // The rules text (GZXX of PZB_NEW) of a type id for an agent: the agent's own row; when the
    // agent has no rule of any type, the newest row of the type; else empty. Never raises.
    static std::string GetConfigJOSN(const std::string& typeId, std::int32_t agentId);
    // The text of the encrypted dictionary file ConfigsPath + Name + ".dat", deciphered with the
    // file key of the global-variables service; empty when it cannot be read or deciphered
    // (never raises). The temporary plain copy is removed.
    static std::string GetConfigDecrypted(const std::string& name);
    // The configuration JSON of a type id: the plain file ConfigsPath + TypeId + ".dat" when it
    // holds JSON, else the rules text; a null value when neither gives an object.
    nlohmann::json GetConfigJSonEx(const std::string& typeId, std::int32_t agentId);

    // What the loads read through the global-variables service (raise when it is unreachable).
    static std::int32_t CurrentAgentId();
    static std::string CurrentAgentCode();
    static std::string ConfigsPath();
    // The income month (SDYF) of the system business information; empty when it is unavailable.
    // Never raises.
    static std::string CurrentIncomeMonth();

protected:
    // The load; 0 on success, -1 on failure. May raise: UpdateDict records the exception.
    virtual std::int32_t DoUpdateDict(std::int32_t force) = 0;

    // Logs TagText ("[Class.Operation]") + message as an error and records it with code 1000001.
    // routine: the data is simply not there yet (rules the servers have not sent): a warning, not an error.
    void recordException(std::string_view tagText, std::string_view message, bool routine = false);
    // "[" + class name + "." + operation + "]".
    std::string tag(std::string_view operation) const;
    void logUpdate() const;  // "更新编码字典[%s] 类型ID[%s]"
    // The array ArrayName of a parsed rules object, or null: a Root that is no object means the
    // rules were never sent (logged as "字典未下发！"); a missing or non-array member fails quietly.
    static const nlohmann::json* rulesArray(const nlohmann::json& root, const std::string& arrayName);

    std::string caption_;
    std::string typeId_;

private:
    ComPtr<IErrorInfo> errorInfo_;  // owned; created at construction
};

class TBaseCodeDict : public BusinessObjectOn<TCodeDict, IBaseCodeDict> {
    QWT_CLASS_NAME(TBaseCodeDict)

public:
    TBaseCodeDict(std::string caption = {}, std::string typeId = {}, std::string codeKey = {},
                  std::string nameKey = {}, std::string aliasKey = {});

    // IBaseCodeDict
    void GetCodeByName(const std::string& name, std::string& out) override;
    void GetNameByCode(const std::string& code, std::string& out) override;
    void GetCodeByNameEx(const std::string& text, std::string& out) override;
    void GetAliasByCode(const std::string& code, std::string& out) override;
    void GetCodeByAny(const std::string& text, std::string& out) override;
    void GetCodesText(std::string& out) override { out = codes_.text(); }
    void GetNamesText(std::string& out) override { out = names_.text(); }
    void GetAliasesText(std::string& out) override { out = aliases_.text(); }
    std::int32_t IndexOfCode(const std::string& code) override { return codes_.indexOf(code); }
    std::int32_t IndexOfName(const std::string& name) override { return names_.indexOf(name); }
    std::int32_t IndexOfAlias(const std::string& alias) override { return aliases_.indexOf(alias); }

    // Empty in every dictionary so far.
    virtual void GetDefaultCode(std::string& out) { out.clear(); }
    // Fills the rows from the array ArrayName of the rules JSON of the type id for the current
    // agent; 0 or -1.
    virtual std::int32_t PraseGzxx(const std::string& arrayName);
    // Resets the error information and empties the rows.
    void Clear() override;

    // Value-returning forms for code of this library.
    std::string nameByCode(const std::string& code) { std::string s; GetNameByCode(code, s); return s; }
    std::string codeByName(const std::string& name) { std::string s; GetCodeByName(name, s); return s; }
    int rowCount() const { return codes_.count(); }

protected:
    // No source of its own: clears, logs and records 2000005; -1.
    std::int32_t DoUpdateDict(std::int32_t force) override;

    void addRow(std::string code, std::string name, std::string alias);
    // Every row object of a JSON array as it stands: code, name and the alias (the name when the
    // dictionary has no alias key).
    void addRows(const nlohmann::json& rows);
    // Row code/name only; the aliases are left to the dictionary.
    void addCodeName(std::string code, std::string name);
    // The alias list becomes a copy of the name list.
    void copyNamesToAliases();

    THashedStrings codes_;
    THashedStrings names_;
    THashedStrings aliases_;
    std::string codeKey_;
    std::string nameKey_;
    std::string aliasKey_;  // empty: every alias equals its name
};

}  // namespace qwt
