// The whole-column edit of a classified-income item manager: one column of many records set or
// changed by arithmetic, each record recalculated and checked, the old value put back where the
// record does not take the new one, the others saved as one update, and a report in a file.
#include <exception>
#include <stdexcept>
#include <string>

#include "classinc/core/managers/manager.h"
#include "kernel/bo/itemmgr/columnedit.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/info/progress.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::classinc {

namespace {

constexpr const char* kModifyRule = "===================================================\r\n";

// Keeps a message of several lines on one line of the report, next to the payee it belongs to. The
// breaks are removed without putting a space in their place.
std::string withoutLineBreaks(const std::string& text) { return replaceAll(replaceAll(text, "\r", ""), "\n", ""); }

}  // namespace

std::int32_t TQWT_FLSD_TaxItemManager::ModifyEntireColumn(IQWT_FLSD_TaxItems* items, const std::string& op,
                                                          const std::string& caption, const std::string& operand,
                                                          IProgressView* progress) {
    TraceScope trace(TraceName("ModifyEntireColumn"));
    return RunItemOperation(Initialized, [&] { return Init(); }, progress,
                            [&](const char* name, const char* what) { Fail(name, what); }, "ModifyEntireColumn",
                            [&](IProgressView* view) -> std::int32_t {
        // Checked before anything is touched: once the month is declared, no record is changed,
        // not even in memory.
        if (MonthDeclared()) {
            ErrorInfo->SetError(kFLSDDeclaredEdit,
                                Format("发放月份[%s]的数据已经正常申报，不能再重新生成数据！", IncomeMonth()));
            return -1;
        }
        if (!items || items->GetCount() == 0) {
            ErrorInfo->SetError(1, "没有可处理的数据！");
            // An empty list has its own result code, so a caller can tell nothing to do from a
            // failure.
            return kItemMgrNothingDone;
        }
        return DoModifyEntireColumn(items, op, caption, operand, view);
    });
}

std::int32_t TQWT_FLSD_TaxItemManager::DoModifyEntireColumn(IQWT_FLSD_TaxItems* items, const std::string& op,
                                                            const std::string& caption, const std::string& operand,
                                                            IProgressView* progress) {
    // The column is looked up by its caption, and the index found serves both to read and to write
    // the display value of every record.
    const int at = ColumnIndexOf(ColumnInfos.get(), caption, true);
    std::string prop;
    ComPtr<IColumnInfo> column = ColumnAt(ColumnInfos.get(), at, prop);
    if (!column) {
        ErrorInfo->SetError(kFLSDNoColumn, Format("列[%s]不存在，请检查。", caption));
        return -1;
    }
    // Takes only the records that accepted the new value, so a refused one never reaches the save.
    ComPtr<IQWT_FLSD_TaxItems> edited;
    NewTaxItems(edited);
    std::string name;
    GetSDXMName(name);
    std::string report = std::string(kModifyRule) + name + " 修改[" + caption + "]信息\r\n" + kModifyRule;
    // An unknown operator is not refused here but inside the loop, so the report gets a line for
    // each record. Set is tested first there and therefore works on columns without arithmetic
    // too.
    const ColumnOperator how = ColumnEditOperator(op);
    const ColumnArithmetic arithmetic = ColumnEditArithmetic(column->GetColumnType());
    {
        // The inner block ends this progress run before the save starts its own on the same view.
        ProgressRun run(progress);
        run.start("", 100, "进度");
        const int count = items->GetCount();
        for (int i = 0; i < count; ++i) {
            run->SetPosition(i);
            run->SetText(Format("正在修改整列[%d/%d], 请稍等", i + 1, count));
            run->ProcessMessages();
            auto record = FLSDRecordAt(items, i);
            if (!record) continue;
            std::string xm, old, line;
            record->GetXM(xm);
            line = Format("纳税人[%s]：", xm);
            // The old display text serves twice: as the left operand of the arithmetic and as the
            // value putBack restores.
            GetDisplayValue(record.get(), at, old);
            std::string value;
            // Each record is refused on its own: a bad operator, a column without arithmetic, a
            // zero divisor or a result out of range leaves it as it was and the others go on.
            try {
                if (how == ColumnOperator::Set) {
                    // The operand is taken as typed; whether it suits the column shows only when
                    // SetDisplayValue accepts it or throws.
                    value = operand;
                } else if (how == ColumnOperator::Unknown || arithmetic == ColumnArithmetic::None) {
                    throw std::invalid_argument(Format("不支持的操作[%s]。", op));
                } else if (arithmetic == ColumnArithmetic::Whole) {
                    const std::int64_t by = ColumnEditWholeOperand(operand, how);
                    if (how == ColumnOperator::Divide && by == 0) throw std::domain_error(kColumnEditZeroDivisor);
                    value = std::to_string(ColumnEditWholeResult(ColumnEditWholeOf(PropValue(), old), by, how));
                } else {
                    const Currency by = ColumnEditAmountOperand(operand, how);
                    if (how == ColumnOperator::Divide && by.isZero()) throw std::domain_error(kColumnEditZeroDivisor);
                    // Amounts are written with four decimals, so a result of 12.5 is set as
                    // 12.5000.
                    value = ColumnEditAmountResult(ColumnEditAmountOf(PropValue(), old), by, how).toString(4);
                }
            } catch (const std::invalid_argument& e) {
                // This handler must stand before the general one, because invalid_argument derives
                // from std::exception and would otherwise be caught there without setting the
                // error code.
                ErrorInfo->SetError(kFLSDBadOperator, e.what());
                report += "\r\n" + line + e.what();
                continue;
            } catch (const std::exception& e) {
                report += "\r\n" + line + e.what();
                continue;
            }
            // Restores the old value and recalculates, so the amounts derived from the column
            // follow it back. The change tag is removed last, after the recalculation.
            auto putBack = [&] {
                SetDisplayValue(record.get(), at, old);
                record->CalcTax("");
                record->DeleteTagValue("COL_USERCHANGE");
            };
            try {
                SetDisplayValue(record.get(), at, value);
            } catch (const std::exception& e) {
                // The change tag is not set yet at this point, so the record is only reported and
                // passed over.
                report += "\r\n" + line + e.what();
                continue;
            }
            // Both tags are set before the calculation, so they are in place when it runs.
            // BQQTKC.JCFY is tagged read-only unless it is the very column being edited.
            record->SetTagValue("COL_USERCHANGE", prop);
            if (prop != "BQQTKC.JCFY") record->SetTagValue("COL_READONLY", "BQQTKC.JCFY");
            std::string reason;
            if (record->CalcTax("") != 0) {
                // The reason is read before putBack, whose own calculation could replace the
                // record's message.
                record->GetFirstErrorMsg(reason);
                putBack();
                report += "\r\n" + line + reason;
                continue;
            }
            std::string failing;
            const std::int32_t check = record->Verify(failing, "");
            record->GetFirstErrorMsg(reason);
            // -1 from Verify refuses the record and restores it. A result of 1 is only a remark:
            // it goes into the report and the record is still saved with the new value.
            if (check == -1) {
                putBack();
                report += "\r\n" + line + trim(reason);
                record->SetErrorMsg("");
                continue;
            }
            if (check == 1) {
                report += "\r\n" + line + withoutLineBreaks(reason);
                record->SetErrorMsg("");
            }
            // The change tag is dropped once the record is accepted, so it does not travel into
            // the save.
            edited->AddTaxItem(record.get());
            record->DeleteTagValue("COL_USERCHANGE");
        }
        // The first figure counts the whole list, the second the accepted records: 10 records with
        // 3 refused give 10 and 7. It is taken before the save, so rows the save refuses are still
        // counted here.
        report += "\r\n" + std::string(kModifyRule) +
                  Format("共处理[%d]条信息，其中成功编辑[%d]条。", count, edited->GetCount()) + "\r\n" + kModifyRule;
    }
    std::int32_t result = 0;
    {
        ProgressRun run(progress);
        run.start("正在保存修改, 请稍等", 100, "进度");
        // UPDATE goes past the save filter, which MarkFLSDSaveTypes applies only to INSERT; each
        // row is found by the key its record already has.
        std::string params = "SAVETYPE=UPDATE;";
        result = SaveObjects(edited.get(), params, progress);
    }
    std::string saved = ErrorTextOf(ErrorInfo.get());
    // With this code the error text is the path of the save's own report, so its content is read
    // in and both reports end up in one file.
    if (ErrorInfo->GetErrorCode() == kItemMgrReportFile) saved = LoadFileToString(saved);
    // The path of the merged report is handed back through the error information, on success as
    // well, so a set error code does not by itself mean failure; the return value tells.
    ErrorInfo->SetError(kItemMgrReportFile, WriteTempReport(report + "\r\n" + saved));
    return result == 0 ? 0 : -1;
}

}  // namespace qwt::classinc
