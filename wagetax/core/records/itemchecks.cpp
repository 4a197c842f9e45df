/*
 * Checks the amounts of a tax record and gathers the outcome in a RecordChecks, which writes each
 * finding to the record and keeps one result code. The check functions read amounts, compare them
 * with fixed or looked-up limits and report through that collector; they carry on after a finding,
 * so one pass can report several. Beside them stand helpers that copy amounts between business
 * objects, trace a calculation, and ask the library managers for the declaration month and a
 * monthly cap, with a fallback when no manager is there.
 */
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
#include "kernel/rules/hostfuncs.h"

namespace qwt::wagetax {

// ---- the check collector ---------------------------------------------------------------------

RecordChecks::RecordChecks(IQWT_YKYJ_TaxItem* record, const std::string& rowId, std::int32_t start)
    : record_(record), rowId_(rowId.empty() ? "-1" : rowId), result_(start) {}

std::string RecordChecks::format(const char* pattern, const char* caption) { return Format(pattern, caption); }

// Once the result is -1 it stays so, because the hint methods below raise it to 1 only when it is
// not -1. Errors and hints may therefore come in either order.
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

// The record gets the same flags as from hint, but the result becomes -1 as with error.
void RecordChecks::hintAsError(const std::string& prop, const std::string& message) {
    record_->AddError(prop, message, rowId_, true, false);
    result_ = -1;
}

// ---- nested copies -----------------------------------------------------------------------------

Currency AmountFromText(const std::string& text) {
    // Surrounding blanks are dropped before parsing, while the exception quotes the text as it
    // came.
    auto value = Currency::parse(trim(text));
    if (!value) throw std::invalid_argument("'" + text + "' is not a valid floating point value");
    return *value;
}

void CopyNestedAmounts(IBusinessObject* source, IBusinessObject* target, std::initializer_list<const char*> paths) {
    if (!source || !target) return;
    for (const char* path : paths) {
        std::string text;
        source->GetPropValueByName(path, text);
        // An amount that cannot be parsed throws here, leaving the earlier paths already copied
        // and the later ones untouched.
        const Currency value = AmountFromText(text);
        target->SetPropValueByName(path, value.toString(4));
    }
}


// The names are made only while the log takes traces: every record of an import is calculated.
CalcTrace::CalcTrace(const char* className) {
    // The empty name_ also tells the destructor to stay silent, so a leave line is written only
    // after an enter line, even if logging is switched in between.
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
    // The caller's list selects the checks and also fixes the order in which their messages reach
    // the record.
    for (OtherCheck check : order) {
        switch (check) {
        case OtherCheck::OverIncome:
            // Deductions equal to the income pass; only a larger sum is an error.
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
            // Only a positive amount calls for a remark; zero and negative amounts pass here.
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
    // Exactly 200 passes; 200.01 is recorded with the hint flag and still turns the result to -1.
    if (syjkbx > cap)
        checks.hintAsError("BQQTKC.SYJKBX",
                           Format("填写的[商业健康保险费]超过上限[%s]元，请注意。", FormatCurrency("#0.00", cap)));
}

void CheckSyylbxCap(RecordChecks& checks, Currency syylbx) {
    // Returning here keeps an amount beyond the general limit from also drawing the monthly cap
    // message.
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


// ---- apportionment -----------------------------------------------------------------------------

void CheckApportionment(RecordChecks& checks, Currency jnts, Currency jwts, Currency jnzf, Currency jwzf) {
    // Every finding goes through error, so a single one sets the result to -1.
    CheckApportionmentDays([&](const char* prop, const char* message) { checks.error(prop, message); }, jnts, jwts,
                           jnzf, jwzf);
}

// ---- neighbours --------------------------------------------------------------------------------

std::string DeclarationMonth() {
    std::string month;
    // Asked each time: the month the declaration works on changes between imports.
    if (auto declare = LibraryDeclareManager()) {
        // When this manager exists its answer is final, even an empty one; the system information
        // below is not consulted.
        declare->GetSDYF(month);
        return month;
    }
    // A standard exception is logged and goes no further, so callers must expect a month that may
    // be empty.
    try {
        ComPtr<ISystemBusinessInfo> periods = GetGlobalSystemBusinessInfo();
        if (periods) periods->GetSDYF(month);
    } catch (const std::exception& e) {
        LogError(std::string("[DeclarationMonth]") + e.what());
    }
    return month;
}

Currency SyylbxMonthlyCap() {
    // The schedule is asked with two zero amounts, so the cap does not depend on the record being
    // checked; without a schedule it is 1000.
    if (auto schedule = LibrarySYYLBXManager()) return schedule->GetSyylbxSx(true, Currency(), Currency());
    return Currency::fromInt(1000);
}



}  // namespace qwt::wagetax
