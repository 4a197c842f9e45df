#include "wagetax/core/records/itemchecks.h"

#include <filesystem>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/schedsyylbx.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/hostfuncs.h"
#include "wagetax/core/records/taxitem.h"

namespace qwt::wagetax {

// ---- the check collector ---------------------------------------------------------------------

RecordChecks::RecordChecks(IQWT_YKYJ_TaxItem* record, const std::string& rowId, std::int32_t start)
    : record_(record), rowId_(rowId.empty() ? "-1" : rowId), result_(start) {}

std::string RecordChecks::format(const char* pattern, const char* caption) { return Format(pattern, caption); }

void RecordChecks::error(const std::string& prop, const std::string& message) {
    record_->AddError(prop, message, rowId_, false, false);
    result_ = -1;
}

void RecordChecks::hint(const std::string& prop, const std::string& message) {
    record_->AddError(prop, message, rowId_, true, false);
    if (result_ != -1) result_ = 1;
}

void RecordChecks::confirmHint(const std::string& prop, const std::string& message) {
    record_->AddError(prop, message, rowId_, true, true);
    if (result_ != -1) result_ = 1;
}

void RecordChecks::hintAsError(const std::string& prop, const std::string& message) {
    record_->AddError(prop, message, rowId_, true, false);
    result_ = -1;
}

// ---- nested copies -----------------------------------------------------------------------------

Currency AmountFromText(const std::string& text) {
    auto value = Currency::parse(trim(text));
    if (!value) throw std::invalid_argument("'" + text + "' is not a valid floating point value");
    return *value;
}

void CopyNestedAmounts(IBusinessObject* source, IBusinessObject* target, std::initializer_list<const char*> paths) {
    if (!source || !target) return;
    for (const char* path : paths) {
        std::string text;
        source->GetPropValueByName(path, text);
        const Currency value = AmountFromText(text);
        target->SetPropValueByName(path, value.toString(4));
    }
}

Currency RoundedPercent(Currency amount, int percent) {
    // One division of an exact integer: where a percentage divides the scale evenly (20 %, 25 %)
    // it is the amount over the quotient, which no product can overflow.
    constexpr std::int64_t whole = 100 * Currency::Scale;
    if (percent > 0 && whole % percent == 0)
        return RoundAmount(static_cast<double>(amount.raw()) / static_cast<double>(whole / percent), 2);
    const long double product = static_cast<long double>(amount.raw()) * percent;
    return RoundAmount(static_cast<double>(product / whole), 2);
}

// The names are made only while the log takes traces: every record of an import is calculated.
CalcTrace::CalcTrace(const char* className) {
    if (!IsLogEnabled()) return;
    name_ = className;
    TraceEnter(name_ + ".Calc Enter");
}

CalcTrace::~CalcTrace() {
    if (!name_.empty()) TraceExit(name_ + ".Calc Leave");
}

// ---- the other deductions (BQQTKC) -------------------------------------------------------------

void CheckOtherDeductions(RecordChecks& checks, IQWT_YKYJ_TaxItem& record, IQWT_YKYJ_BQQTKC& other,
                          std::initializer_list<OtherCheck> order, const char* overIncomeMsg) {
    for (OtherCheck check : order) {
        switch (check) {
        case OtherCheck::OverIncome:
            if (other.GetBQQTKCHJ() > record.GetSRE()) checks.error("SRE", overIncomeMsg);
            break;
        case OtherCheck::NjNotAllowed:
            if (!other.GetNJ().isZero()) checks.notAllowed("BQQTKC.NJ", "年金");
            break;
        case OtherCheck::SyjkbxNotAllowed:
            if (!other.GetSYJKBX().isZero()) checks.notAllowed("BQQTKC.SYJKBX", "商业健康保险费");
            break;
        case OtherCheck::SyylbxNotAllowed:
            if (!other.GetSYYLBX().isZero()) checks.notAllowed("BQQTKC.SYYLBX", "税延养老保险费");
            break;
        case OtherCheck::QtNegative:
            if (other.GetQT() < Currency()) checks.negative("BQQTKC.QT", "其他");
            break;
        case OtherCheck::QtTooLarge:
            if (other.GetQT() > MaxRecordAmount) checks.tooLarge("BQQTKC.QT", "其他");
            break;
        case OtherCheck::QtRemark: {
            std::string remark;
            record.GetBZ(remark);
            if (other.GetQT() > Currency() && remark.empty()) checks.error("BZ", kRemarkMsg);
            break;
        }
        case OtherCheck::JcfyNegative:
            if (other.GetJCFY() < Currency()) checks.negative("BQQTKC.JCFY", "减除费用");
            break;
        case OtherCheck::JcfyNotAllowed:
            if (!other.GetJCFY().isZero()) checks.notAllowed("BQQTKC.JCFY", "减除费用");
            break;
        case OtherCheck::YxkcdsfNotAllowed:
            if (!other.GetYXKCDSF().isZero()) checks.notAllowed("BQQTKC.YXKCDSF", "允许扣除的税费");
            break;
        case OtherCheck::ZycbNotAllowed:
            if (!other.GetZYCB().isZero()) checks.notAllowed("BQQTKC.ZYCB", "展业成本");
            break;
        }
    }
}

void CheckHealthInsuranceCap(RecordChecks& checks, Currency syjkbx) {
    const Currency cap = Currency::fromInt(200);
    if (syjkbx > cap)
        checks.hintAsError("BQQTKC.SYJKBX",
                           Format("填写的[商业健康保险费]超过上限[%s]元，请注意。", FormatCurrency("#0.00", cap)));
}

void CheckSyylbxCap(RecordChecks& checks, Currency syylbx) {
    if (syylbx > MaxRecordAmount) {
        checks.tooLarge("BQQTKC.SYYLBX", "税延养老保险费");
        return;
    }
    const Currency cap = SyylbxMonthlyCap();
    if (syylbx > cap)
        checks.hintAsError("BQQTKC.SYYLBX", Format("税延养老保险费每月最多允许扣除%s元，您填写的值已超上限，请注意。",
                                                   FormatCurrency("#0.00", cap)));
}

// ---- income-item codes -------------------------------------------------------------------------

ComPtr<ISDXMCodeDict> IncomeItemDict() { return GetCodeDict(&ICodeDictService::GetSDXMCodeDict); }

std::string ItemCode(void (ISDXMCodeDict::*reader)(std::string&)) {
    auto dict = IncomeItemDict();
    std::string out;
    (dict.get()->*reader)(out);
    return out;
}

bool IsItemCode(const std::string& sdxm, std::initializer_list<void (ISDXMCodeDict::*)(std::string&)> readers) {
    auto dict = IncomeItemDict();
    for (auto reader : readers) {
        std::string code;
        (dict.get()->*reader)(code);
        if (sameText(sdxm, code)) return true;
    }
    return false;
}

// ---- apportionment -----------------------------------------------------------------------------

namespace {

ComPtr<ISYGSCodeDict> formulaDict() {
    ComPtr<ISYGSCodeDict> dict;
    if (auto service = GetCodeDictService()) service->GetSYGSCodeDict(dict);
    if (!dict) throw ServiceError("创建编码字典访问接口失败！");
    return dict;
}

std::string formulaCode(ISYGSCodeDict* dict, void (ISYGSCodeDict::*reader)(std::string&)) {
    std::string out;
    (dict->*reader)(out);
    return out;
}

long double units(Currency c) { return static_cast<long double>(c.raw()) / Currency::Scale; }

// Whether a day count is a whole or a half number of days.
bool isWholeOrHalfDay(Currency days) {
    const std::int64_t fraction = days.raw() % Currency::Scale;
    return fraction == 0 || fraction == Currency::Scale / 2;
}

}  // namespace

ApportionRule ApportionRuleOf(const std::string& sygs) {
    auto dict = formulaDict();
    // The order of the tests is that of the formula table: 0, 4, 2, 6, 3, 5, 1.
    const struct {
        void (ISYGSCodeDict::*reader)(std::string&);
        ApportionRule rule;
    } table[] = {
        {&ISYGSCodeDict::GetSYGS0DM, ApportionRule::A}, {&ISYGSCodeDict::GetSYGS4DM, ApportionRule::A},
        {&ISYGSCodeDict::GetSYGS2DM, ApportionRule::B}, {&ISYGSCodeDict::GetSYGS6DM, ApportionRule::B},
        {&ISYGSCodeDict::GetSYGS3DM, ApportionRule::C}, {&ISYGSCodeDict::GetSYGS5DM, ApportionRule::C},
        {&ISYGSCodeDict::GetSYGS1DM, ApportionRule::D},
    };
    if (sygs.empty()) return ApportionRule::None;
    for (const auto& row : table)
        if (sygs == formulaCode(dict.get(), row.reader)) return row.rule;
    return ApportionRule::None;
}

bool ApportionChecked(const std::string& sygs) {
    if (sygs.empty()) return false;
    auto dict = formulaDict();
    return sygs != formulaCode(dict.get(), &ISYGSCodeDict::GetSYGS7DM) &&
           sygs != formulaCode(dict.get(), &ISYGSCodeDict::GetSYGS8DM);
}

Currency ApportionedIncome(ApportionRule rule, Currency jnts, Currency jwts, Currency jnzf, Currency jwzf,
                           Currency current) {
    const Currency gzts = jnts + jwts;
    const Currency srze = jnzf + jwzf;
    switch (rule) {
    case ApportionRule::A:
        if (gzts <= Currency()) return Currency();
        return RoundAmount(static_cast<double>(units(jnts) * units(jnzf) / units(gzts)), 2);
    case ApportionRule::B:
        if (gzts <= Currency()) return Currency();
        return RoundAmount(static_cast<double>(units(jnts) * units(srze) / units(gzts)), 2);
    case ApportionRule::C:
        if (gzts <= Currency() || srze <= Currency()) return Currency();
        return RoundAmount(
            static_cast<double>((1.0L - units(jwts) / units(gzts) * units(jwzf) / units(srze)) * units(srze)), 2);
    case ApportionRule::D:
        return jnzf;
    case ApportionRule::None:
        break;
    }
    return current;
}

void CheckApportionment(RecordChecks& checks, Currency jnts, Currency jwts, Currency jnzf, Currency jwzf) {
    if (jnts < Currency()) checks.error("JNTS", "项目[境内天数]必须大于等于0");
    if (jwts < Currency()) checks.error("JWTS", "项目[境外天数]必须大于等于0");
    if (jnzf < Currency()) checks.error("JNZF", "项目[境内支付]必须大于等于0");
    if (jwzf < Currency()) checks.error("JWZF", "项目[境外支付]必须大于等于0");
    if (jnts + jwts <= Currency()) {
        checks.error("JNTS", "项目[收入所属工作期间公历天数]必须大于0");
        checks.error("JWTS", "项目[收入所属工作期间公历天数]必须大于0");
        checks.error("SRE", "录入的明细中项目[收入所属工作期间公历天数]必须大于0");
    }
    if (jnts > Currency() && !isWholeOrHalfDay(jnts)) checks.error("JNTS", "项目[境内工作天数]只能为0.5的倍数，请检查！");
    if (jwts > Currency() && !isWholeOrHalfDay(jwts)) checks.error("JWTS", "项目[境外工作天数]只能为0.5的倍数，请检查！");
}

// ---- neighbours --------------------------------------------------------------------------------

namespace {
// Every category manager of the library hands out the same managers, so a local one reaches
// those of this module without a trip through the factory.
ComPtr<IQWT_YKYJ_CategoryManager> categoryManager() { return makeCom<TQWT_YKYJ_CategoryManager>(); }
}  // namespace

std::string DeclarationMonth() {
    std::string month;
    if (auto category = categoryManager()) {
        ComPtr<IYKYJDeclareManager> declare;
        category->GetDeclareManager(declare);
        if (declare) {
            declare->GetSDYF(month);
            return month;
        }
    }
    try {
        ComPtr<ISystemBusinessInfo> periods = GetGlobalSystemBusinessInfo();
        if (periods) periods->GetSDYF(month);
    } catch (const std::exception& e) {
        LogError(std::string("[DeclarationMonth]") + e.what());
    }
    return month;
}

Currency SyylbxMonthlyCap() {
    if (auto category = categoryManager()) {
        ComPtr<IQWT_YKYJ_SYYLBXManager> schedule;
        category->GetSYYLBXManager(schedule);
        if (schedule) return schedule->GetSyylbxSx(true, Currency(), Currency());
    }
    return Currency::fromInt(1000);
}

std::string GetRowIdField(const std::string& tableName) {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw ServiceError("数据库连接不可用。");
    std::string type;
    db->GetDBType(type);
    if (sameText(type, "SQLITE")) return "ROWID";
    if (db->FieldExists(tableName, "ID")) return "ID";
    return {};
}

std::string WriteTempReport(const std::string& text, ReportEncoding encoding) {
    ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
    std::string file;
    if (funcs) funcs->GetTempFileName(".~tmp", file);
    if (file.empty()) throw std::runtime_error("无法创建临时文件。");
    if (!SavePrivateFile(file, encoding == ReportEncoding::Gbk ? toGbk(text) : text)) throw std::runtime_error("写入文件失败：" + file);
    return std::filesystem::absolute(file).string();
}

}  // namespace qwt::wagetax
