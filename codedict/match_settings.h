#pragma once
// Three dictionaries that carry settings rather than the codes of a form: the income items the
// tax authority opened to summary declaration for the current agent (rules table, the agent's
// own row only), the mobile app's download and web addresses (enciphered file "AppDownLoad.dat")
// and the named system parameters (built in).
#include <cstdint>
#include <string>

#include "codedict/dictbase.h"
#include "kernel/intf/dicts_match.h"

namespace qwt {

class THZSBKTXXCodeDict : public BusinessObjectOn<TBaseCodeDict, IHZSBKTXXCodeDict> {
    QWT_CLASS_NAME(THZSBKTXXCodeDict)

public:
    THZSBKTXXCodeDict();

    bool IsSummaryOpened(const std::string& itemCode) override { return codes_.contains(itemCode); }
    // Each element of the array is an income-item code; a category code (0100, 0400, 0500,
    // 0600) also opens the items under it. 0 or -1.
    std::int32_t PraseGzxx(const std::string& arrayName) override;

    // The rules text of the type for the agent from its own row of PZB_NEW; empty when there is
    // none (never another agent's row). Never raises.
    static std::string GetConfigJOSNBySelf(const std::string& typeId, std::int32_t agentId);

protected:
    std::int32_t DoUpdateDict(std::int32_t force) override;

private:
    void addItem(std::string code, std::string name);
};

class TQHAPPDownLoadUrlCodeDict : public BusinessObjectOn<TBaseCodeDict, IQHAPPDownLoadUrlCodeDict> {
    QWT_CLASS_NAME(TQHAPPDownLoadUrlCodeDict)

public:
    TQHAPPDownLoadUrlCodeDict();

    void GetWebUrl(const std::string&, std::string& out) override { out = names_.at(0); }
    void GetAppUrl(const std::string&, std::string& out) override { out = codes_.at(0); }

protected:
    // Code = "AppUrl", name (and alias) = "WebUrl" of the file's JSON object.
    std::int32_t DoUpdateDict(std::int32_t force) override;
};

class TXTCSCodeDict : public BusinessObjectOn<TBaseCodeDict, IXTCSCodeDict> {
    QWT_CLASS_NAME(TXTCSCodeDict)

public:
    TXTCSCodeDict();

    void GetExtraList(std::string& out) override { out = extras_.text(); }
    void GetValueList(std::string& out) override { out = values_.text(); }
    std::int32_t IndexOfExtra(const std::string& text) override { return extras_.indexOf(text); }
    std::int32_t IndexOfValue(const std::string& text) override { return values_.indexOf(text); }
    void GetNRByCode(const std::string& code, std::string& out) override;

    void GetHQSBCode(std::string& out) override { out = "hqsb"; }
    void GetHQSBName(std::string& out) override { GetNameByCode("hqsb", out); }
    void GetHQSBValue(std::string& out) override { GetNRByCode("hqsb", out); }
    void GetQZSBBSCode(std::string& out) override { out = "qzsbbs"; }
    void GetQZSBBSName(std::string& out) override { GetNameByCode("qzsbbs", out); }
    void GetQZSBBSValue(std::string& out) override { GetNRByCode("qzsbbs", out); }
    void GetSFRZCode(std::string& out) override { out = "sfrz"; }
    void GetSFRZName(std::string& out) override { GetNameByCode("sfrz", out); }
    void GetSFRZValue(std::string& out) override { GetNRByCode("sfrz", out); }
    void GetSBCSQZCode(std::string& out) override { out = "sbcsqz"; }
    void GetSBCSQZName(std::string& out) override { GetNameByCode("sbcsqz", out); }
    void GetSBCSQZValue(std::string& out) override { GetNRByCode("sbcsqz", out); }
    void GetSFYZCXKGCode(std::string& out) override { out = "GZ_SFYZCXKG"; }
    void GetSFYZCXKGName(std::string& out) override { GetNameByCode("GZ_SFYZCXKG", out); }
    void GetSFYZCXKGValue(std::string& out) override { GetNRByCode("GZ_SFYZCXKG", out); }

    // Built in: the rules table is not read and the array name is not used.
    std::int32_t PraseGzxx(const std::string& arrayName) override;
    void Clear() override;

protected:
    std::int32_t DoUpdateDict(std::int32_t force) override;

private:
    THashedStrings extras_;  // parallel to the codes
    THashedStrings values_;  // parallel to the codes
};

}  // namespace qwt
