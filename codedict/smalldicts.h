/*
 * Turns constant code and name tables into dictionaries through one class template, so a concrete
 * list adds little more than its table and its fixed-code getters. The constructor keeps a view of
 * the table, and DoUpdateDict copies the rows into the base dictionary, then fills the aliases if
 * asked to. The getters bypass those rows and return literals, so table and literals must be
 * changed together.
 */
#pragma once
// The eleven small built-in code lists: short fixed tables of the tax authority's forms, each
// with a few operations that return fixed codes (independent of the load).
#include <span>
#include <string>

#include "codedict/dictbase.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"

namespace qwt {

// Plain pointers, so that the tables can be constexpr arrays of string literals; nothing here owns
// or frees the text.
struct BuiltInRow {
    const char* code;
    const char* name;
};

// How a built-in list fills its aliases.
enum class BuiltInAliases { CopyOfNames, None };

// Loads its rows from a table of the program; the log tag is the class name + ".DoUpdateDict".
template <class I>
class TBuiltInCodeDict : public BusinessObjectOn<TBaseCodeDict, I> {
public:
    // The span is stored, not the rows, so the array behind it must outlive the dictionary. A
    // temporary or local table would leave rows_ dangling by the time of the load.
    TBuiltInCodeDict(std::string caption, std::string typeId, std::span<const BuiltInRow> rows,
                     BuiltInAliases aliases = BuiltInAliases::CopyOfNames)
        : BusinessObjectOn<TBaseCodeDict, I>(std::move(caption), std::move(typeId)), rows_(rows), aliases_(aliases) {}

protected:
    // The force argument is left unnamed because the source is a constant table: every load adds
    // the same rows, forced or not.
    std::int32_t DoUpdateDict(std::int32_t) override {
        // Written with this-> because the base depends on I, and the compiler would not look up
        // the name there otherwise. The same applies to the calls below.
        const std::string tagText = std::string(this->ClassName()) + ".DoUpdateDict";
        TraceScope trace(tagText);
        try {
            // Has to precede the loop, so that a repeated load replaces the rows instead of adding
            // a second set.
            this->Clear();
            this->logUpdate();
            for (const auto& row : rows_) this->addCodeName(row.code, row.name);
            // Comes after the loop because it needs the names already in place.
            if (aliases_ == BuiltInAliases::CopyOfNames) this->copyNamesToAliases();
            return 0;
        } catch (const std::exception& e) {
            this->recordException("[" + tagText + "]", e.what());
            return -1;
        }
    }

private:
    std::span<const BuiltInRow> rows_;  // static tables of smalldicts.cpp
    // CopyOfNames unless the constructor says otherwise, which only TNJLQYYCodeDict does.
    BuiltInAliases aliases_;
};

class TRZSGCYLXCodeDict : public TBuiltInCodeDict<IRZSGCYLXCodeDict> {
    QWT_CLASS_NAME(TRZSGCYLXCodeDict)
public:
    TRZSGCYLXCodeDict();
    void GetEmployeeCode(std::string& out) override { out = "10"; }
    void GetInsuranceAgentCode(std::string& out) override { out = "21"; }
    void GetSecuritiesBrokerCode(std::string& out) override { out = "22"; }
    void GetOtherEmploymentCode(std::string& out) override { out = "29"; }
    // "23" lies between the broker's "22" and the catch-all "29", though this getter stands last;
    // go by the literal, not by the order of the methods.
    void GetInternCode(std::string& out) override { out = "23"; }
};

class TSSSYCodeDict : public TBuiltInCodeDict<ISSSYCodeDict> {
    QWT_CLASS_NAME(TSSSYCodeDict)
public:
    TSSSYCodeDict();
    // The codes of the comma-separated names, in their order, joined by commas (names without
    // a code add nothing); NameListByCodeList the reverse.
    void CodeListByNameList(const std::string& names, std::string& out) override;
    void NameListByCodeList(const std::string& codes, std::string& out) override;

private:
    // With byName true the elements are names and the result is codes; false is the reverse. The
    // tagText only labels a recorded exception.
    void mapList(const char* tagText, const std::string& list, bool byName, std::string& out);
};

class TLJJZTSCodeDict : public TBuiltInCodeDict<ILJJZTSCodeDict> {
    QWT_CLASS_NAME(TLJJZTSCodeDict)
public:
    TLJJZTSCodeDict();
    void GetNotOver90Code(std::string& out) override { out = "0"; }
    // The text must stay identical to the name in row "0" of kLJJZTS, or this getter and a lookup
    // by code would disagree. The other name getters here are bound to their rows in the same way.
    void GetNotOver90Name(std::string& out) override { out = "不超过90天"; }
    void GetOver90Under183Code(std::string& out) override { out = "1"; }
    void GetOver90Under183Name(std::string& out) override { out = "超过90天不满183天"; }
    void GetNotOver183Code(std::string& out) override { out = "2"; }
    void GetNotOver183Name(std::string& out) override { out = "不超过183天"; }
    void GetUnderSixYearsCode(std::string& out) override { out = "3"; }
    void GetUnderSixYearsName(std::string& out) override { out = "满183天的年度连续不满六年"; }
    void GetSixYearsCode(std::string& out) override { out = "4"; }
    void GetSixYearsName(std::string& out) override { out = "满183天的年度连续满六年"; }
    void GetTreatyResidentCode(std::string& out) override { out = "5"; }
    void GetTreatyResidentName(std::string& out) override { out = "税收协定居民超过183天，但满183天的年度连续不满六年"; }
};

class TSBFSCodeDict : public TBuiltInCodeDict<ISBFSCodeDict> {
    QWT_CLASS_NAME(TSBFSCodeDict)
public:
    TSBFSCodeDict();
    void GetDetailDeclareCode(std::string& out) override { out = "1"; }
    void GetSummaryDeclareCode(std::string& out) override { out = "2"; }
};

class TKCBLCodeDict : public TBuiltInCodeDict<IKCBLCodeDict> {
    QWT_CLASS_NAME(TKCBLCodeDict)
public:
    TKCBLCodeDict();
    // The suffix is the percentage in the row's name, not the code: "30%" has code "1" and "100%"
    // has code "2".
    void GetKCBLCode_30(std::string& out) override { out = "1"; }
    void GetKCBLCode_100(std::string& out) override { out = "2"; }
};

class TRZNDJYQKCodeDict : public TBuiltInCodeDict<IRZNDJYQKCodeDict> {
    QWT_CLASS_NAME(TRZNDJYQKCodeDict)
public:
    TRZNDJYQKCodeDict();
    // Codes are strings, and the leading zero is part of them; "1" would not match the row "01".
    void GetStudentHireCode(std::string& out) override { out = "01"; }
    void GetOtherHireCode(std::string& out) override { out = "99"; }
};

class TYQQRZTCodeDict : public TBuiltInCodeDict<IYQQRZTCodeDict> {
    QWT_CLASS_NAME(TYQQRZTCodeDict)
public:
    TYQQRZTCodeDict();
    void GetNotSentCode(std::string& out) override { out = "0"; }
    // Pending is "2" and refusal is "1", so the order of these methods does not give the codes.
    void GetPendingCode(std::string& out) override { out = "2"; }
    void GetAgreedCode(std::string& out) override { out = "3"; }
    void GetDisagreedCode(std::string& out) override { out = "1"; }
};

class TSKZLCodeDict : public TBuiltInCodeDict<ISKZLCodeDict> {
    QWT_CLASS_NAME(TSKZLCodeDict)
public:
    TSKZLCodeDict();
    // The "10" has this meaning only within this list; kRZSGCYLX and kSSSY use the same code for
    // other things. Keep a code together with the list it came from.
    void GetTaxCode(std::string& out) override { out = "10"; }
    void GetLateFeeCode(std::string& out) override { out = "20"; }
};

class TXSXZFXXCLXCodeDict : public TBuiltInCodeDict<IXSXZFXXCLXCodeDict> {
    QWT_CLASS_NAME(TXSXZFXXCLXCodeDict)
public:
    TXSXZFXXCLXCodeDict();
    // Not a yes/no flag for cleared: "1" means not cleared and "0" cleared, with "2" for revoked.
    void GetNotClearedCode(std::string& out) override { out = "1"; }
    void GetClearedCode(std::string& out) override { out = "0"; }
    void GetRevokedCode(std::string& out) override { out = "2"; }
};

class TNJLQFSCodeDict : public TBuiltInCodeDict<INJLQFSCodeDict> {
    QWT_CLASS_NAME(TNJLQFSCodeDict)
public:
    TNJLQFSCodeDict();
    // The literals follow kNJLQFS, where "01" is monthly; in TNJLQYYCodeDict the same "01" is a
    // reason instead.
    void GetMonthlyCode(std::string& out) override { out = "01"; }
    void GetQuarterlyCode(std::string& out) override { out = "02"; }
    void GetYearlyCode(std::string& out) override { out = "03"; }
};

class TNJLQYYCodeDict : public TBuiltInCodeDict<INJLQYYCodeDict> {
    QWT_CLASS_NAME(TNJLQYYCodeDict)
public:
    TNJLQYYCodeDict();
    // One code covers both emigration and death, so the two cannot be told apart from it
    // afterwards.
    void GetEmigrationOrDeathCode(std::string& out) override { out = "01"; }
    void GetOtherReasonCode(std::string& out) override { out = "02"; }
};

}  // namespace qwt
