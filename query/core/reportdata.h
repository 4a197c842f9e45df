#pragma once
// The declaration query's data, as the tax servers hold it and the host's query manager hands it
// over: the agent's declarations of a span of periods (one group row per period, one child row per
// return filed in it) and the per-person detail rows of one return with the column set the
// detail dialog builds its grid from. Nothing here reads or writes the local database.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kernel/bo/businessobject.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/query.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"

namespace qwt::query {

// The host's query manager, kept for the library; none (logged "[QWT_QueryManager]") when it
// cannot be had.
ComPtr<IQWT_QueryManager> GetQWTQueryManager();

// A local date as the servers take it: milliseconds since 1970-01-01 00:00 UTC of that local
// midnight (201901 at UTC+8 gives 1546272000000).
std::int64_t EpochMsOfLocalDate(TDateTime date);
// A member of an answer's object as text: a string as it stands, nothing for an absent member, null
// or a non-object, any other value as its JSON text.
std::string AnswerMemberText(const nlohmann::ordered_json& obj, const char* member);
// The first and last day of a period "yyyyMM"; raises std::invalid_argument for another text.
TDateTime PeriodStartDate(const std::string& period);
TDateTime PeriodEndDate(const std::string& period);

// A row of the declaration query: a period's group row (its children the returns of the period)
// or a return's child row. The grid holds rows as interface pointers.
struct IDeclareReportInfo : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{3A1F0C6E-7B24-4D9A-9E51-6C0D2B8F4A71}");
    virtual class TDeclareReportInfo* Self() = 0;

protected:
    ~IDeclareReportInfo() = default;
};

class TDeclareReportInfo : public ComObject<IDeclareReportInfo> {
public:
    TDeclareReportInfo* Self() override { return this; }
    bool IsPeriodRow() const { return YWLXDM.empty(); }

    std::string SDYF, BBLB, SBLX, SBSJ;
    std::int32_t SBRC = 0;
    Currency DQSRE, YBTSE;
    std::vector<ComPtr<TDeclareReportInfo>> DetailList;  // the child rows (owned)
    std::string WYSBH, SBQD, SBZT, SBLSH, SBXH, SFYZ, BBMC, YWLXDM, YWWYM;
    // A return's kind and state as the answer tells them, and whether it is the return that stands
    // (its figures are the period's); a period row stands.
    bool Amendment = false;
    bool Invalidated = false;
    bool Stands = true;
};

// The kind and state of a return as the servers' answer words them: "sblx" is "正常申报" or
// "更正申报"; "sbzt" is "申报成功" while the return stands (absent, or a status text that begins
// "申报成功," or "作废处理中", also stands) and "申报成功,作废成功" once it was invalidated.
inline constexpr const char* kNormalReturnText = "正常申报";
inline constexpr const char* kAmendmentText = "更正申报";
inline constexpr const char* kDeclaredText = "申报成功";
inline constexpr const char* kInvalidatedText = "申报成功,作废成功";

// An answer of the declaration query that cannot be taken whole; what() tells the user, in
// Chinese, what failed.
class AnswerRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The period rows of an answer of the declaration query, one per period in the order the answer
// first names it, each with the returns filed for it in answer order. Of the returns of one
// business type and department the one that stands is the latest amendment not invalidated, else
// the latest normal return not invalidated (latest: by declaration time, then by answer order);
// the period's persons and amounts are the sums of the returns that stand. A period listing no
// returns keeps the figures the answer gives it. bblbOf gives the report category of a business
// type code (none: left empty). Raises AnswerRefused on an answer without "data", an amount,
// person count, period, kind or state present but unreadable, or sums past their range.
std::vector<ComPtr<TDeclareReportInfo>> DeclarationRowsOf(
    const std::string& answer, const std::function<std::string(const std::string&)>& bblbOf = {});

// Marks the returns of a period row that stand and gives the row their sums (the rule above).
// Raises AnswerRefused when a sum leaves its range.
void SettleStandingReturns(TDeclareReportInfo& period);

// The declarations of a span of periods.
class TReportDataProvider {
public:
    // 0 when the rows were rebuilt (also when there were none, told to the user), -1 on failure
    // (told to the user, the previous rows kept).
    int LoadData(const std::string& startPeriod, const std::string& endPeriod);
    int Count() const { return static_cast<int>(rows_.size()); }
    TDeclareReportInfo* Items(int index) const;
    // By period text, letters folded; ascending puts the earlier period first.
    void Sort(bool ascending);
    // The rows built from an answer text (DeclarationRowsOf); 0 when they were rebuilt, -1 when the
    // answer was refused (told to the user, the previous rows kept).
    int DoBuildResult(const std::string& answer);

private:
    std::vector<ComPtr<TDeclareReportInfo>> rows_;
};

// The detail rows of comprehensive, classified and non-resident income ("SB0701", "SB0702",
// "SB0703"): one per payee and income item.
class TMXInfo : public TBusinessObject {
    QWT_PROPERTIES(TMXInfo, TBusinessObject,
        qwt::prop("NSRXM", &TMXInfo::NSRXM),
        qwt::prop("SFZJLXDM", &TMXInfo::SFZJLXDM),
        qwt::prop("SFZJHM", &TMXInfo::SFZJHM))

public:
    std::string NSRXM, SFZJLXDM, SFZJHM;
};

class TZHSDYKYJInfo : public TMXInfo {
    QWT_PROPERTIES(TZHSDYKYJInfo, TMXInfo,
        qwt::prop("NSRSBH", &TZHSDYKYJInfo::NSRSBH), qwt::prop("SFFJMGR", &TZHSDYKYJInfo::SFFJMGR),
        qwt::prop("SDXM", &TZHSDYKYJInfo::SDXM), qwt::prop("BQSRE", &TZHSDYKYJInfo::BQSRE),
        qwt::prop("BQFY", &TZHSDYKYJInfo::BQFY), qwt::prop("BQMSSR", &TZHSDYKYJInfo::BQMSSR),
        qwt::prop("YJBJCFY", &TZHSDYKYJInfo::YJBJCFY), qwt::prop("JBYLBXF", &TZHSDYKYJInfo::JBYLBXF),
        qwt::prop("JBYILBXF", &TZHSDYKYJInfo::JBYILBXF), qwt::prop("SYBXF", &TZHSDYKYJInfo::SYBXF),
        qwt::prop("ZFGJJ", &TZHSDYKYJInfo::ZFGJJ), qwt::prop("NJ", &TZHSDYKYJInfo::NJ),
        qwt::prop("SYJKBX", &TZHSDYKYJInfo::SYJKBX), qwt::prop("SYYLBX", &TZHSDYKYJInfo::SYYLBX),
        qwt::prop("BQCCYZ", &TZHSDYKYJInfo::BQCCYZ), qwt::prop("YXKCDSF", &TZHSDYKYJInfo::YXKCDSF),
        qwt::prop("QTJE", &TZHSDYKYJInfo::QTJE), qwt::prop("LJSRE", &TZHSDYKYJInfo::LJSRE),
        qwt::prop("LJJBJCFY", &TZHSDYKYJInfo::LJJBJCFY), qwt::prop("LJZXKCHJ", &TZHSDYKYJInfo::LJZXKCHJ),
        qwt::prop("ZNJYZC", &TZHSDYKYJInfo::ZNJYZC), qwt::prop("ZFDKLXZC", &TZHSDYKYJInfo::ZFDKLXZC),
        qwt::prop("ZFZJZC", &TZHSDYKYJInfo::ZFZJZC), qwt::prop("SYLRZC", &TZHSDYKYJInfo::SYLRZC),
        qwt::prop("JXJYZC", &TZHSDYKYJInfo::JXJYZC), qwt::prop("LJQTKCHJ", &TZHSDYKYJInfo::LJQTKCHJ),
        qwt::prop("JAJSBL", &TZHSDYKYJInfo::JAJSBL), qwt::prop("BQZYKCDJZE", &TZHSDYKYJInfo::BQZYKCDJZE),
        qwt::prop("LJYNSSDE", &TZHSDYKYJInfo::LJYNSSDE), qwt::prop("SL", &TZHSDYKYJInfo::SL),
        qwt::prop("SSKCS", &TZHSDYKYJInfo::SSKCS), qwt::prop("LJYNSE", &TZHSDYKYJInfo::LJYNSE),
        qwt::prop("LJJMSE", &TZHSDYKYJInfo::LJJMSE), qwt::prop("LJYIYUJSE", &TZHSDYKYJInfo::LJYIYUJSE),
        qwt::prop("YBTSE", &TZHSDYKYJInfo::YBTSE), qwt::prop("BZ", &TZHSDYKYJInfo::BZ))

public:
    std::string NSRSBH, SFFJMGR, SDXM;
    Currency BQSRE, BQFY, BQMSSR, YJBJCFY, JBYLBXF, JBYILBXF, SYBXF, ZFGJJ, NJ, SYJKBX, SYYLBX, BQCCYZ, YXKCDSF,
        QTJE, LJSRE, LJJBJCFY, LJZXKCHJ, ZNJYZC, ZFDKLXZC, ZFZJZC, SYLRZC, JXJYZC, LJQTKCHJ;
    std::string JAJSBL;
    Currency BQZYKCDJZE, LJYNSSDE;
    std::string SL;
    Currency SSKCS, LJYNSE, LJJMSE, LJYIYUJSE, YBTSE;
    std::string BZ;
};

// The detail rows of restricted-share transfers ("SB0636"): one per payee and transfer. The price
// per share is kept rounded to six places and read by name with six decimals.
class TXSGZRKJInfo : public TMXInfo {
    QWT_PROPERTIES(TXSGZRKJInfo, TMXInfo,
        qwt::prop("ZQZHH", &TXSGZRKJInfo::ZQZHH), qwt::prop("GPDM", &TXSGZRKJInfo::GPDM),
        qwt::prop("GPMC", &TXSGZRKJInfo::GPMC), qwt::prop("MGJSJG", &TXSGZRKJInfo::MGJSJG),
        qwt::prop("ZRGFS", &TXSGZRKJInfo::ZRGFS), qwt::prop("ZRSRE", &TXSGZRKJInfo::ZRSRE),
        qwt::prop("XJ", &TXSGZRKJInfo::XJ), qwt::prop("YZ", &TXSGZRKJInfo::YZ),
        qwt::prop("HLSF", &TXSGZRKJInfo::HLSF), qwt::prop("YNSSDE", &TXSGZRKJInfo::YNSSDE),
        qwt::prop("SL", &TXSGZRKJInfo::SL), qwt::prop("KJSE", &TXSGZRKJInfo::KJSE))

public:
    void SetPropValueByName(const std::string& name, const std::string& value) override;
    void GetPropValueByName(const std::string& name, std::string& out) override;

    std::string ZQZHH, GPDM, GPMC;
    double MGJSJG = 0;
    std::int32_t ZRGFS = 0;
    Currency ZRSRE, XJ, YZ, HLSF, YNSSDE;
    std::string SL;
    Currency KJSE;
};

// Six places, half away from zero, as the price per share is kept.
double RoundPrice(double value);
// The shortest decimal text of a double (12.345679, 50, 0.5).
std::string ShortestDecimal(double value);

// The detail rows of one return.
class TDataProvider {
public:
    explicit TDataProvider(std::string bblb);
    // Loads the category's column set; false (told to the user) when it is missing or broken.
    bool InitColumns();
    // 0 when the rows were rebuilt, -1 (told to the user or logged) on failure.
    int LoadData(const std::string& sblsh, const std::string& sdyf, const std::string& sdxmdm,
                 const std::string& nsrxm, const std::string& sfzjlxdm, const std::string& sfzjhm);
    int DoBuildResult(const std::string& answer);
    int Count() const { return static_cast<int>(records_.size()); }
    IColumnInfos* Columns() const { return columns_.get(); }
    const std::vector<ComPtr<IBusinessObject>>& Records() const { return records_; }
    const std::string& Bblb() const { return bblb_; }

private:
    ComPtr<IColumnInfos> columns_;
    std::string bblb_;
    std::vector<ComPtr<IBusinessObject>> records_;
};

// Whether a report category uses the comprehensive layout ("SB0701", "SB0702", "SB0703").
bool IsComprehensiveLayout(const std::string& bblb);

}  // namespace qwt::query
