#pragma once
// One person's declarations over a span of periods, as the tax servers report them through the
// host's query manager: five record lists (summary, comprehensive, classified, restricted-share
// and non-resident income), their column sets (which answer member fills which property), and
// the summary workbook of all five.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/com/com.h"
#include "kernel/info/errorinfo.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/excel.h"
#include "kernel/rtl/currency.h"

namespace qwt::query {

class TGRSBMXInfo : public TBusinessObject {
    QWT_PROPERTIES(TGRSBMXInfo, TBusinessObject,
        qwt::prop("SKSSQQ", &TGRSBMXInfo::SKSSQQ),
        qwt::prop("SDXMDM", &TGRSBMXInfo::SDXMDM))

public:
    std::string SKSSQQ, SDXMDM;
};

#define QWT_M(C, N) qwt::prop(#N, &C::N)

class TGRSBHZInfo : public TGRSBMXInfo {
    QWT_PROPERTIES(TGRSBHZInfo, TGRSBMXInfo, QWT_M(TGRSBHZInfo, SRE), QWT_M(TGRSBHZInfo, MSSR),
        QWT_M(TGRSBHZInfo, JCFY), QWT_M(TGRSBHZInfo, JBYLBXF), QWT_M(TGRSBHZInfo, JBYLBXF1),
        QWT_M(TGRSBHZInfo, SYBXF), QWT_M(TGRSBHZInfo, ZFGJJ), QWT_M(TGRSBHZInfo, ZNJY), QWT_M(TGRSBHZInfo, ZFDKLX),
        QWT_M(TGRSBHZInfo, SYLR), QWT_M(TGRSBHZInfo, ZFZJ), QWT_M(TGRSBHZInfo, JXJY), QWT_M(TGRSBHZInfo, NJ),
        QWT_M(TGRSBHZInfo, SYJKBX), QWT_M(TGRSBHZInfo, SYYLBX), QWT_M(TGRSBHZInfo, QTKC),
        QWT_M(TGRSBHZInfo, SQKCXMCCYZ), QWT_M(TGRSBHZInfo, SQKCXMYXKCDSF), QWT_M(TGRSBHZInfo, QTKCQT),
        QWT_M(TGRSBHZInfo, ZYKCDJZJE), QWT_M(TGRSBHZInfo, BQJMSE), QWT_M(TGRSBHZInfo, LJYKJSE),
        QWT_M(TGRSBHZInfo, BQYKJSE), QWT_M(TGRSBHZInfo, LJYYJSE), QWT_M(TGRSBHZInfo, BQYYJSE),
        QWT_M(TGRSBHZInfo, YBTSE), QWT_M(TGRSBHZInfo, YKJSE), QWT_M(TGRSBHZInfo, YJSE))

public:
    Currency SRE, MSSR, JCFY, JBYLBXF, JBYLBXF1, SYBXF, ZFGJJ, ZNJY, ZFDKLX, SYLR, ZFZJ, JXJY, NJ, SYJKBX, SYYLBX,
        QTKC, SQKCXMCCYZ, SQKCXMYXKCDSF, QTKCQT, ZYKCDJZJE, BQJMSE, LJYKJSE, BQYKJSE, LJYYJSE, BQYYJSE, YBTSE, YKJSE,
        YJSE;
};

class TGRSBYKYJInfo : public TGRSBMXInfo {
    QWT_PROPERTIES(TGRSBYKYJInfo, TGRSBMXInfo, QWT_M(TGRSBYKYJInfo, BQSRE), QWT_M(TGRSBYKYJInfo, BQFY),
        QWT_M(TGRSBYKYJInfo, BQMSSR), QWT_M(TGRSBYKYJInfo, JBJCFY), QWT_M(TGRSBYKYJInfo, JBYLBXF),
        QWT_M(TGRSBYKYJInfo, JBYLBXF1), QWT_M(TGRSBYKYJInfo, SYBXF), QWT_M(TGRSBYKYJInfo, ZFGJJ),
        QWT_M(TGRSBYKYJInfo, ZNJYZC), QWT_M(TGRSBYKYJInfo, SYLRZC), QWT_M(TGRSBYKYJInfo, ZFDKLXZC),
        QWT_M(TGRSBYKYJInfo, ZFZJZC), QWT_M(TGRSBYKYJInfo, JXJYZC), QWT_M(TGRSBYKYJInfo, NJ),
        QWT_M(TGRSBYKYJInfo, SYJKBX), QWT_M(TGRSBYKYJInfo, SYYLBX), QWT_M(TGRSBYKYJInfo, YXKCDSF),
        QWT_M(TGRSBYKYJInfo, QTKCQT), QWT_M(TGRSBYKYJInfo, BQZYKCDJZE), QWT_M(TGRSBYKYJInfo, LJSRE),
        QWT_M(TGRSBYKYJInfo, LJJBJCFY), QWT_M(TGRSBYKYJInfo, LJZXKCHJ), QWT_M(TGRSBYKYJInfo, LJZNJYZC),
        QWT_M(TGRSBYKYJInfo, LJZFDKLXZC), QWT_M(TGRSBYKYJInfo, LJZFZJZC), QWT_M(TGRSBYKYJInfo, LJSYLRZC),
        QWT_M(TGRSBYKYJInfo, LJJXJYZC), QWT_M(TGRSBYKYJInfo, LJZXFJKCHJ), QWT_M(TGRSBYKYJInfo, LJQTKCHJ),
        QWT_M(TGRSBYKYJInfo, LJZYKCDJZE), QWT_M(TGRSBYKYJInfo, LJYNSSDE), QWT_M(TGRSBYKYJInfo, SL1),
        QWT_M(TGRSBYKYJInfo, SSKCS), QWT_M(TGRSBYKYJInfo, LJYNSE), QWT_M(TGRSBYKYJInfo, LJJMSE),
        QWT_M(TGRSBYKYJInfo, LJYKJSE), QWT_M(TGRSBYKYJInfo, LJYYJSE), QWT_M(TGRSBYKYJInfo, YBTSE),
        QWT_M(TGRSBYKYJInfo, BZ))

public:
    Currency BQSRE, BQFY, BQMSSR, JBJCFY, JBYLBXF, JBYLBXF1, SYBXF, ZFGJJ, ZNJYZC, SYLRZC, ZFDKLXZC, ZFZJZC, JXJYZC,
        NJ, SYJKBX, SYYLBX, YXKCDSF, QTKCQT, BQZYKCDJZE, LJSRE, LJJBJCFY, LJZXKCHJ, LJZNJYZC, LJZFDKLXZC, LJZFZJZC,
        LJSYLRZC, LJJXJYZC, LJZXFJKCHJ, LJQTKCHJ, LJZYKCDJZE, LJYNSSDE, SL1, SSKCS, LJYNSE, LJJMSE, LJYKJSE, LJYYJSE,
        YBTSE;
    std::string BZ;
};

class TGRSBFLSDInfo : public TGRSBMXInfo {
    QWT_PROPERTIES(TGRSBFLSDInfo, TGRSBMXInfo, QWT_M(TGRSBFLSDInfo, SRE), QWT_M(TGRSBFLSDInfo, MSSR),
        QWT_M(TGRSBFLSDInfo, SQKCXMCCYZ), QWT_M(TGRSBFLSDInfo, SQKCXMYXKCDSF), QWT_M(TGRSBFLSDInfo, QTKCQT),
        QWT_M(TGRSBFLSDInfo, JBJCFY), QWT_M(TGRSBFLSDInfo, ZYKCDJZJE), QWT_M(TGRSBFLSDInfo, JJBL),
        QWT_M(TGRSBFLSDInfo, YNSSDE), QWT_M(TGRSBFLSDInfo, SL1), QWT_M(TGRSBFLSDInfo, SSKCS),
        QWT_M(TGRSBFLSDInfo, YNSE), QWT_M(TGRSBFLSDInfo, JMSE), QWT_M(TGRSBFLSDInfo, YKJSE1),
        QWT_M(TGRSBFLSDInfo, YJSE), QWT_M(TGRSBFLSDInfo, YBTSE), QWT_M(TGRSBFLSDInfo, BZ))

public:
    Currency SRE, MSSR, SQKCXMCCYZ, SQKCXMYXKCDSF, QTKCQT, JBJCFY, ZYKCDJZJE;
    std::string JJBL;
    Currency YNSSDE, SL1, SSKCS, YNSE, JMSE, YKJSE1, YJSE, YBTSE;
    std::string BZ;
};

// The price per share is kept rounded to six places and read by name as its shortest decimal.
class TGRSBXSGZRInfo : public TGRSBMXInfo {
    QWT_PROPERTIES(TGRSBXSGZRInfo, TGRSBMXInfo, QWT_M(TGRSBXSGZRInfo, ZQZH), QWT_M(TGRSBXSGZRInfo, GPDM),
        QWT_M(TGRSBXSGZRInfo, GPMC), QWT_M(TGRSBXSGZRInfo, MGJSJG), QWT_M(TGRSBXSGZRInfo, ZRGFS),
        QWT_M(TGRSBXSGZRInfo, ZRSRE), QWT_M(TGRSBXSGZRInfo, XSGYZHHLSFXJ), QWT_M(TGRSBXSGZRInfo, XSGYZ),
        QWT_M(TGRSBXSGZRInfo, HLSF), QWT_M(TGRSBXSGZRInfo, YNSSDE), QWT_M(TGRSBXSGZRInfo, KJSE))

public:
    void SetPropValueByName(const std::string& name, const std::string& value) override;
    void GetPropValueByName(const std::string& name, std::string& out) override;

    std::string ZQZH, GPDM, GPMC;
    double MGJSJG = 0;
    Currency ZRGFS, ZRSRE, XSGYZHHLSFXJ, XSGYZ, HLSF, YNSSDE, KJSE;
};

class TGRSBFJMInfo : public TGRSBMXInfo {
    QWT_PROPERTIES(TGRSBFJMInfo, TGRSBMXInfo, QWT_M(TGRSBFJMInfo, SRE), QWT_M(TGRSBFJMInfo, FY),
        QWT_M(TGRSBFJMInfo, MSSR), QWT_M(TGRSBFJMInfo, SQKCXMCCYZ), QWT_M(TGRSBFJMInfo, SQKCXMYXKCDSF),
        QWT_M(TGRSBFJMInfo, QTKCQT), QWT_M(TGRSBFJMInfo, SQKCXMHJ), QWT_M(TGRSBFJMInfo, JBJCFY),
        QWT_M(TGRSBFJMInfo, ZYKCDJZJE), QWT_M(TGRSBFJMInfo, JJBL), QWT_M(TGRSBFJMInfo, YNSSDE),
        QWT_M(TGRSBFJMInfo, SL1), QWT_M(TGRSBFJMInfo, SSKCS), QWT_M(TGRSBFJMInfo, YNSE), QWT_M(TGRSBFJMInfo, XDSL),
        QWT_M(TGRSBFJMInfo, JMSE), QWT_M(TGRSBFJMInfo, YJSE), QWT_M(TGRSBFJMInfo, YBTSE), QWT_M(TGRSBFJMInfo, BZ))

public:
    Currency SRE, FY, MSSR, SQKCXMCCYZ, SQKCXMYXKCDSF, QTKCQT, SQKCXMHJ, JBJCFY, ZYKCDJZJE;
    std::string JJBL;
    Currency YNSSDE, SL1, SSKCS, YNSE;
    std::string XDSL;
    Currency JMSE, YJSE, YBTSE;
    std::string BZ;
};

#undef QWT_M

// An owning list of one kind of record.
class TGRSBInfos {
public:
    void Add(ComPtr<TGRSBMXInfo> record) { items_.push_back(std::move(record)); }
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    TGRSBMXInfo* Items(int index) const;
    void Exchange(int a, int b);
    // Orders the records by one property: amounts and numbers by value, texts letter case folded;
    // a property the records lack leaves them as they are.
    void Sort(bool ascending, const std::string& propName);

private:
    std::vector<ComPtr<TGRSBMXInfo>> items_;
};

// The kinds, in the order of the lists, grids and sheets.
enum class PersonKind { HZ = 0, YKYJ = 1, FLSD = 2, XSGZR = 3, FJM = 4 };
inline constexpr int kPersonKinds = 5;

class TGRSBDataProvider {
public:
    TGRSBDataProvider();
    // 0 when the five column sets are loaded, -1 with the message in the error information.
    int Init();
    // 0 or -1 (the query manager's reason in the error information).
    int LoadData(const std::string& startPeriod, const std::string& endPeriod, const std::string& name,
                 const std::string& docTypeCode, const std::string& docNumber, const std::string& nationalityCode,
                 const std::string& zrrdah, IProgressView* progress);
    int DoBuildResult(const std::string& answer);
    // The summary workbook of the five lists; 0 ("导出成功！" in the error information) or -1.
    int ExportObjects(const std::string& fileName, IProgressView* progress);
    IErrorInfo* GetErrorInfo() const { return error_.get(); }

    TGRSBInfos& List(int kind) { return lists_[kind]; }
    const TGRSBInfos& List(int kind) const { return lists_[kind]; }
    IColumnInfos* Columns(int kind) const { return columns_[kind].get(); }
    int TotalCount() const;
    const std::string& StartPeriod() const { return start_; }
    const std::string& EndPeriod() const { return end_; }

private:
    int InitColumns(int kind, const std::string& file);
    int DoExportSheet(int kind, IExcelSheets* sheets, IProgressView* progress);

    std::string start_, end_, name_, docType_, docNumber_, nationality_;
    TGRSBInfos lists_[kPersonKinds];
    ComPtr<IColumnInfos> columns_[kPersonKinds];
    ComPtr<TErrorInfo> error_;
};

// A date of the servers' records ("yyyy-MM-dd", as they send it, or the local short date) as
// "yyyy年MM月"; empty when it reads as no date.
std::string PeriodMonthText(const std::string& skssqq);
// A period text of a record as PeriodMonthText has it when it reads as a date, else as it is.
std::string PeriodCellText(const std::string& skssqq);
// Whether an income item is withheld cumulatively (normal wages, insurance agents', securities
// brokers' and other continuous labour remuneration).
bool IsCumulativeItem(const std::string& code);
// The income item's code of a name the dictionary knows, else empty.
std::string ItemCodeOfName(const std::string& name);
std::string ItemNameOfCode(const std::string& code);

}  // namespace qwt::query
