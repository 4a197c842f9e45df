// Batch edit of a column, zero-income records and the copy of the previous month. The arithmetic
// of the edit is the one every income family shares (kernel/bo/itemmgr/columnedit.h).
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "kernel/bo/itemmgr/columnedit.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/info/progress.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/core/access.h"
#include "nonres/core/managers/base.h"

namespace qwt::nonres {

namespace {

constexpr std::int32_t kFJMMonthDeclared = 2002004;
constexpr std::int32_t kFJMOperationRefused = 2002040;
constexpr std::int32_t kFJMNoSuchColumn = 2002041;
constexpr const char* kFJMEditRule = "===================================================";  // 51 "="

// Reads the property as a typed value, so column arithmetic need not depend on display text alone.
// A record without an underlying object yields an empty PropValue.
PropValue fjmStoredValue(IQWT_FJM_TaxItem* record, const std::string& prop) {
    TBusinessObject* object = record->GetObject();
    return object ? object->getValue(prop) : PropValue();
}

// The payee of a notice: name, document type's name and number.
std::string fjmPayeeText(IQWT_FJM_TaxItem* r) {
    std::string xm, zzlx, zzhm, typeName;
    r->GetXM(xm);
    r->GetZZLX(zzlx);
    r->GetZZHM(zzhm);
    // The record holds just the code of the document type; the dictionary supplies the name a
    // reader of the report will recognise.
    GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode(zzlx, typeName);
    return Format("姓名：%s 证件类型：%s 证件号码：%s", xm, typeName, zzhm);
}

}  // namespace

// The common gate for operations that write a month's data. It also initializes the manager, so
// callers that start with it need no Init of their own. A result of -1 means either a failed Init
// or a declared month. Without a summary store the month counts as not declared.
std::int32_t TQWT_FJM_TaxItemManager::RefuseDeclaredMonth(const std::string& month) {
    if (!Initialized && Init() != 0) return -1;
    FJMSummaryStore* store = GetFJMSummaryStore();
    if (store && store->IsDeclared(month)) {
        ErrorInfo->SetError(kFJMMonthDeclared, Format("发放月份[%s]的数据已经正常申报，不能再重新生成数据！", month));
        return -1;
    }
    return 0;
}

// Applies one operation to one column of all given records, recalculates and verifies each, and
// saves those that pass. Records that fail get the old value back and a line in the report. The
// report reaches the caller through ErrorInfo, even after success, so the return value and not the
// error code tells whether saving worked.
std::int32_t TQWT_FJM_TaxItemManager::ModifyEntireColumn(IQWT_FJM_TaxItems* items, IColumnInfo* target,
                                                         IProgressView* progress, const std::string& opText,
                                                         const std::string& value) {
    TraceScope trace(TraceName("ModifyEntireColumn"));
    try {
        if (RefuseDeclaredMonth(FJMIncomeMonth()) != 0) return -1;
        if (!items || items->GetCount() == 0) {
            ErrorInfo->SetError(1, "没有可处理的数据！");
            // An empty selection has its own result, which lets a caller tell it apart from a
            // failure.
            return kItemMgrNothingDone;
        }
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        std::string caption;
        if (target) target->GetCaption(caption);
        // The column is looked up by caption in this manager's own list, because the index found
        // here is what GetTextByColumn and SetTextByColumn expect. A null target leaves the
        // caption empty.
        const int index = ColumnInfos->IndexOfCaption(caption);
        if (index < 0) {
            ErrorInfo->SetError(kFJMNoSuchColumn, Format("列[%s]不存在，请检查。", caption));
            return -1;
        }
        ComPtr<IColumnInfo> column;
        ColumnInfos->GetColumn(index, column);
        std::string prop;
        column->GetPropName(prop);
        const ColumnOperator op = ColumnEditOperator(opText);
        const ColumnArithmetic kind = ColumnEditArithmetic(column->GetColumnType());
        // Set is allowed for a column of any type, while arithmetic needs a whole-number or amount
        // column. When this is false the edit still runs through the records, so that the report
        // has a line for those it refuses.
        const bool applies = op == ColumnOperator::Set || (op != ColumnOperator::Unknown && kind != ColumnArithmetic::None);
        // The divisor is the same for every record: a zero one refuses the edit before any is touched.
        if (applies && op == ColumnOperator::Divide &&
            (kind == ColumnArithmetic::Whole ? ColumnEditWholeOperand(value, op) == 0
                                             : ColumnEditAmountOperand(value, op).isZero())) {
            ErrorInfo->SetError(kFJMOperationRefused, kColumnEditZeroDivisor);
            return -1;
        }
        // The operand is parsed once before the loop, and just in the form the column's type
        // needs; the other one stays zero and is not used.
        const std::int64_t wholeValue = kind == ColumnArithmetic::Whole ? ColumnEditWholeOperand(value, op) : 0;
        const Currency amountValue = kind == ColumnArithmetic::Amount ? ColumnEditAmountOperand(value, op) : Currency();

        ComPtr<IQWT_FJM_TaxItems> edited;
        NewTaxItems(edited);
        std::string name;
        GetSDXMMC(name);
        std::string report = std::string(kFJMEditRule) + "\r\n" + name + " 修改[" + caption + "]信息" + "\r\n" + kFJMEditRule;
        const int count = items->GetCount();
        std::string sdxm, xm, oldText;
        {
            ProgressRun run(view.get());
            run.start("", 100, "进度");
            for (int i = 0; i < count; ++i) {
                run->SetPosition(i);
                run->SetText(Format("正在修改整列[%d/%d], 请稍等", i + 1, count));
                run->ProcessMessages();
                ComPtr<IQWT_FJM_TaxItem> record;
                items->GetTaxItem(i, record);
                if (!record) continue;
                record->GetSDXM(sdxm);
                // Records with these four codes are edited only after UpdateTaxItemBasicData has
                // succeeded for them.
                if ((sdxm == "0400" || sdxm == "0500" || sdxm == "0600" || sdxm == "0103") &&
                    UpdateTaxItemBasicData(record.get(), nullptr, false) != 0)
                    continue;
                DoBeforeModifyColumn(record.get(), prop);
                record->GetXM(xm);
                std::string line = Format("纳税人[%s]：", xm);
                // The old value is read in three forms before anything changes: the column text
                // and the typed value feed the arithmetic, and the property text in before is what
                // a failed edit puts back.
                GetTextByColumn(record.get(), index, oldText);
                const PropValue stored = fjmStoredValue(record.get(), prop);
                std::string before;
                record->GetPropValueByName(prop, before);
                if (!applies) {
                    ErrorInfo->SetError(kFJMOperationRefused, Format("不支持的操作[%s]。", opText));
                    report += "\r\n" + line + Format("不支持的操作[%s]。", opText);
                    continue;
                }
                // Set writes the given text as it is. Otherwise the result is computed from the
                // old value and turned into text, so both cases go through the same column setter:
                // a whole number 12 divided by 4 is written as 3.
                std::string text = value;
                if (op != ColumnOperator::Set)
                    text = kind == ColumnArithmetic::Whole
                               ? std::to_string(ColumnEditWholeResult(ColumnEditWholeOf(stored, oldText), wholeValue, op))
                               : ColumnEditAmountResult(ColumnEditAmountOf(stored, oldText), amountValue, op).toPlainString();
                SetTextByColumn(record.get(), index, text);
                DoAfterModifyColumn(record.get(), prop);
                // Records which column the user changed. The tags are set before CalcTax and
                // Verify, so both run on a record that already carries them.
                record->SetTagValue("COL_USERCHANGE", prop);
                if (prop != "JCFY") record->SetTagValue("COL_READONLY", "JCFY");
                bool keep = true;
                // Income code 0109 is the one that may have ZYKCDJZE edited. The checks form a
                // chain in which the first failure decides, so Verify runs only on a record whose
                // tax was calculated. From Verify just -1 rejects the record.
                if (sdxm != "0109" && prop == "ZYKCDJZE") {
                    line += fjmPayeeText(record.get()) + " 不能修改准予扣除的捐赠额";
                    keep = false;
                } else if (record->CalcTax("") != 0) {
                    line += Format("第%d条算税错误", i + 1);
                    keep = false;
                } else if (record->Verify("") == -1) {
                    line += fjmPayeeText(record.get());
                    std::string first;
                    record->GetFirstError(first);
                    line += "\r\n" + first;
                    keep = false;
                }
                if (keep) {
                    edited->AddTaxItem(record.get());
                } else {
                    record->SetPropValueByName(prop, before);  // the old value back
                    report += "\r\n" + line;
                }
            }
        }
        report += "\r\n" + Format("%s\r\n共处理[%d]条信息，其中成功编辑[%d]条。\r\n%s\r\n", kFJMEditRule, count,
                                  edited->GetCount(), kFJMEditRule);
        // If no record passed, nothing is saved and this stays 0, so the call succeeds with a
        // report that explains each rejection.
        std::int32_t saved = 0;
        if (edited->GetCount() > 0) {
            ProgressRun saving(view.get());
            saving.start("正在保存修改, 请稍等", 100, "进度");
            std::string command = "SAVETYPE=UPDATE;";
            saved = SaveObjects(edited.get(), command, view.get());
        }
        std::string saveText;
        // The outcome of SaveObjects must be fetched now, because the SetError at the end replaces
        // it with the edit's own report.
        ErrorInfo->GetErrorMsg(saveText);
        // With this code the message is a file path, not a text. The file's content is taken over
        // into the new report and the file removed; the error_code form keeps a failed removal
        // from throwing and losing the report.
        if (ErrorInfo->GetErrorCode() == kItemMgrReportFile) {
            const std::string path = saveText;
            saveText = LoadFileToString(path);
            std::error_code ec;
            std::filesystem::remove(path, ec);  // its text now lives in the edit's report
        }
        ErrorInfo->SetError(kItemMgrReportFile, WriteTempReport(report + "\r\n" + saveText));
        return saved == 0 ? 0 : -1;
    } catch (const std::exception& e) {
        Fail("ModifyEntireColumn", e.what());
        return -1;
    }
}

// Makes one new record for each payee, calculates and verifies it, then saves the accepted ones
// together. Payees refused by verification do not stop the others; they are listed in a report
// file while the result is still 0. A null payee list simply produces nothing.
std::int32_t TQWT_FJM_TaxItemManager::GenerateZeroSRObjects(INsrItems* payees, IQWT_FJM_TaxItems* target,
                                                            IProgressView* progress, const std::string& options) {
    TraceScope trace(TraceName("GenerateZeroSRObjects"));
    try {
        if (RefuseDeclaredMonth(FJMIncomeMonth()) != 0) return -1;
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        const std::string code = ParamOf(options, "SDXM");
        const std::string source = ParamOf(options, "SJLY");
        ComPtr<IQWT_FJM_TaxItems> made;
        NewTaxItems(made);
        std::string refusals;
        const int count = payees ? payees->GetCount() : 0;
        {
            ProgressRun run(view.get());
            run.start(Format("正在准备生成数据[%d/%d]，请稍等", 0, count), count, "进度");
            for (int i = 0; i < count; ++i) {
                run->SetPosition(i);
                run->SetText(Format("正在准备生成数据[%d/%d]，请稍等", i + 1, count));
                run->ProcessMessages();
                ComPtr<INsrItem> payee;
                payees->GetNsrItem(i, payee);
                if (!payee) continue;
                ComPtr<IQWT_FJM_TaxItem> record;
                // Failing to create a record ends the whole run. Nothing has been saved at this
                // point, so no partial result remains.
                if (NewTaxItem(record, code) != 0 || !record) return -1;
                std::string nsrid;
                payee->GetNSRID(nsrid);
                record->SetNsr(payee.get());
                record->SetNSRID(nsrid);
                // The tag marks the record as new before CalcTax and VerifyObject see it.
                record->SetTagValue("SAVETYPE", "INSERT");
                record->CalcTax("");
                std::string rowId;
                if (VerifyObject(record.get(), rowId) != 0) {
                    std::string first;
                    record->GetFirstError(first);
                    if (!first.empty()) {
                        refusals += "\r\n" + fjmPayeeText(record.get()) + " " + first;
                        continue;
                    }
                }
                // StrictInt is called only for text that is present, so leaving SJLY out of the
                // options keeps the record's own value.
                if (!source.empty()) record->SetSJLY(StrictInt(source));
                made->AddTaxItem(record.get());
            }
        }
        if (made->GetCount() > 0) {
            std::string command = "SAVETYPE=INSERT;";
            // Saving comes before the records are added to the caller's list, so a failed save
            // leaves that list unchanged.
            if (SaveObjects(made.get(), command, view.get()) != 0) return -1;
        }
        // Without a target the new records join the manager's own AllItems; if that is null too,
        // they are saved but added nowhere.
        IQWT_FJM_TaxItems* into = target ? target : AllItems.get();
        for (int i = 0; into && i < made->GetCount(); ++i) {
            ComPtr<IQWT_FJM_TaxItem> record;
            made->GetTaxItem(i, record);
            into->AddTaxItem(record.get());
        }
        ErrorInfo->Reset();
        // Each refusal starts with a line break of two characters, so substr(2) removes the one at
        // the top of the report. The reset before it clears the errors left by verification and
        // saving.
        if (!refusals.empty()) ErrorInfo->SetError(kItemMgrReportFile, WriteTempReport(refusals.substr(2)));
        return 0;
    } catch (const std::exception& e) {
        Fail("GenerateZeroSRObjects", e.what());
        return -1;
    }
}

// Wraps the copy in a transaction after checking that this income type supports it and the month
// is still open. Init runs first here because CanImportFromPreMonth is asked before
// RefuseDeclaredMonth.
std::int32_t TQWT_FJM_TaxItemManager::ImportFromPreMonth(const std::string& sdyf, std::string& report,
                                                         IProgressView* progress, IQWT_FJM_TaxItems* target) {
    TraceScope trace(TraceName("ImportFromPreMonth"));
    try {
        if (!Initialized && Init() != 0) return -1;
        if (!CanImportFromPreMonth()) {
            ErrorInfo->SetError(1, "当前所得不支持复制上月数据。");
            return -1;
        }
        if (RefuseDeclaredMonth(FJMIncomeMonth()) != 0) return -1;
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        auto db = NonresDatabase();
        TransactionGuard transaction(db.get());
        const std::int32_t result = DoImportFromPreMonth(sdyf, report, view.get(), target);
        // The commit depends on a result of exactly 0; any other result, or an exception, leaves
        // the scope without it.
        if (result == 0) transaction.commit();
        return result;
    } catch (const std::exception& e) {
        Fail("ImportFromPreMonth", e.what());
        return -1;
    }
}

// This body copies nothing and reports failure, so with it the calling method does not commit. An
// income type that allows the copy has to supply its own.
std::int32_t TQWT_FJM_TaxItemManager::DoImportFromPreMonth(const std::string&, std::string&, IProgressView*,
                                                           IQWT_FJM_TaxItems*) {
    return -1;
}

}  // namespace qwt::nonres
