// The whole-column edit of an item manager: one column of every given record is set to a value or
// changed by arithmetic, each record recalculates and checks itself, the records that pass are
// saved as an update in one call, and a report of what happened to each payee goes into a
// temporary file for the caller to show.
//
// Arithmetic is exact: whole numbers as 64-bit integers, amounts as four-place Currency, never
// binary floating point. A record that cannot take the change keeps its stored value, and a run
// that saves nothing leaves every record in memory as it found it.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "kernel/info/progress.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/bo/itemmgr/columnedit.h"
#include "wagetax/core/managers/itemmanager.h"
#include "wagetax/core/records/columntext.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

// Named: the library is compiled in batches that put other files' helpers beside these.
namespace column_edit {

using Operator = ColumnOperator;
using Arithmetic = ColumnArithmetic;

constexpr std::int32_t kMonthDeclared = 2002004;
constexpr std::int32_t kOperationRefused = 2002040;
constexpr std::int32_t kNoSuchColumn = 2002041;

constexpr const char* kReportRule = "===================================================";  // 51 "="
constexpr const char* kNothingMsg = "没有可处理的数据！";
// The basic deduction follows the item's rules; only an edit of that column itself leaves it open.
constexpr const char* kBasicDeduction = "BQQTKC.JCFY";

// The stored value of a record's property as a text that reads back exactly: amounts with every
// place they hold, other kinds as the property gives them.
std::string storedText(IQWT_YKYJ_TaxItem* record, const std::string& prop, const PropValue& stored) {
    if (auto c = std::get_if<Currency>(&stored)) return c->toPlainString();
    std::string text;
    record->GetPropValueByName(prop, text);
    return text;
}

PropValue storedValue(IQWT_YKYJ_TaxItem* record, const std::string& prop) {
    TBusinessObject* object = record->GetObject();
    return object ? object->getValue(prop) : PropValue();
}

// What a record was before the edit touched it, to put back when its change is not kept.
struct Before {
    ComPtr<IQWT_YKYJ_TaxItem> record;
    bool held = false;  // the record holds the property
    std::string value, tag, errorMsg;
    std::int32_t gxbz = 0;
};

Before remember(IQWT_YKYJ_TaxItem* record, const std::string& prop) {
    Before b;
    b.record = record;
    b.held = record->HasProperty(prop);
    if (b.held) b.value = storedText(record, prop, storedValue(record, prop));
    record->GetTag(b.tag);
    record->GetErrorMsg(b.errorMsg);
    b.gxbz = record->GetGXBZ();
    return b;
}

// The stored value back, without the column's text conversions.
void restoreValue(const Before& b, const std::string& prop) {
    if (!b.held) return;
    if (storedText(b.record.get(), prop, storedValue(b.record.get(), prop)) != b.value)
        b.record->SetPropValueByName(prop, b.value);
}

void restoreAll(const std::vector<Before>& touched, const std::string& prop) {
    for (const Before& b : touched) {
        try {
            restoreValue(b, prop);
            b.record->SetTag(b.tag);
            b.record->SetErrorMsg(b.errorMsg);
            b.record->SetGXBZ(b.gxbz);
        } catch (const std::exception& e) {
            LogError(std::string("[TQWT_YKYJ_TaxItemManager.DoModifyEntireColumn]") + e.what());
        }
    }
}

// The notice of a record whose check found something: its payee, then each message of its error
// list on a line of its own. Hints lose their inner line breaks unless keepBreaks; hasError tells
// whether an entry is an error.
std::string noticeBlock(IQWT_YKYJ_TaxItem* record, IZZLXCodeDict* documentTypes, bool keepBreaks, bool& hasError) {
    std::string xm, zzlx, zzhm, typeName, list;
    record->GetXM(xm);
    record->GetZZLX(zzlx);
    record->GetZZHM(zzhm);
    if (documentTypes) documentTypes->GetNameByCode(zzlx, typeName);
    std::string block = Format("提示 姓名：%s 证件类型：%s 证件号码：%s", xm, typeName, zzhm);
    hasError = false;
    record->GetErrorMsg(list);
    for (const auto& entry : CheckEntries(list)) {
        hasError = hasError || entry.error;
        block += "\r\n" + (entry.error || keepBreaks ? entry.message : replaceAll(entry.message, "\r\n", ""));
    }
    return block;
}

// The text the column gets: the value itself, or the operation on what the record holds.
std::string columnNewText(IQWT_YKYJ_TaxItem* record, const std::string& prop, const std::string& oldText,
                          const std::string& value, Operator op, Arithmetic kind, std::int64_t wholeValue,
                          Currency amountValue) {
    if (op == Operator::Set) return value;
    const PropValue stored = storedValue(record, prop);
    return kind == Arithmetic::Whole ? std::to_string(ColumnEditWholeResult(ColumnEditWholeOf(stored, oldText), wholeValue, op))
                                     : ColumnEditAmountResult(ColumnEditAmountOf(stored, oldText), amountValue, op).toPlainString();
}

// Nothing was stored: the records in memory go back to what they were. After a save, a record
// whose own statement failed keeps its stored value too.
void restoreUnsaved(std::vector<Before>& touched, const std::vector<std::size_t>& keptAt, const std::string& prop,
                    bool saved) {
    if (!saved) {
        restoreAll(touched, prop);
        return;
    }
    std::vector<Before> unsaved;
    std::string result;
    for (std::size_t at : keptAt) {
        touched[at].record->GetTagValue("SAVERESULT", result);
        if (result != "1") unsaved.push_back(std::move(touched[at]));
    }
    restoreAll(unsaved, prop);
}

}  // namespace column_edit

std::int32_t TQWT_YKYJ_TaxItemManager::ModifyEntireColumn(IQWT_YKYJ_TaxItems* items, const std::string& op,
                                                          const std::string& caption, const std::string& value,
                                                          IProgressView* progress) {
    using namespace column_edit;
    TraceScope trace(TraceName("ModifyEntireColumn"));
    try {
        if (!Initialized && Init() != 0) return -1;
        if (auto declare = ItemDeclareManager(); declare && declare->IsDeclared()) {
            std::string month;
            declare->GetSDYF(month);
            ErrorInfo->SetError(kMonthDeclared,
                                Format("发放月份[%s]的数据已经正常申报，不能再重新生成数据！", month));
            return -1;
        }
        if (!items || items->GetCount() == 0) {
            ErrorInfo->SetError(1, kNothingMsg);
            return kItemMgrNothingDone;
        }
        return DoModifyEntireColumn(items, op, caption, value, progress) == 0 ? 0 : -1;
    } catch (const std::exception& e) {
        Fail("ModifyEntireColumn", e.what());
        return -1;
    }
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoModifyEntireColumn(IQWT_YKYJ_TaxItems* items, const std::string& opText,
                                                            const std::string& caption, const std::string& value,
                                                            IProgressView* progress) {
    using namespace column_edit;
    TraceScope trace(TraceName("DoModifyEntireColumn"));
    // Records changed in memory so far; put back when the run ends without saving.
    std::vector<Before> touched;
    std::vector<std::size_t> keptAt;  // the kept records' places in touched
    std::string prop;
    ComPtr<IQWT_YKYJ_TaxItems> kept;
    std::string report;
    std::int32_t saved = -1;
    ComPtr<IProgressView> view(progress);  // a do-nothing view when none is given
    if (!view) view = DefaultProgressView();
    progress = view.get();
    try {
        const int index = ColumnInfos->IndexOfCaption(caption);
        if (index < 0) {
            ErrorInfo->SetError(kNoSuchColumn, Format("列[%s]不存在，请检查。", caption));
            return -1;
        }
        ComPtr<IColumnInfo> column;
        ColumnInfos->GetColumn(index, column);
        if (!column) throw std::runtime_error(Format("列[%s]不存在，请检查。", caption));
        column->GetPropName(prop);
        const Operator op = ColumnEditOperator(opText);
        const Arithmetic kind = ColumnEditArithmetic(column->GetColumnType());
        const bool applies = op == Operator::Set || (op != Operator::Unknown && kind != Arithmetic::None);
        // The divisor is the same for every record: a zero one is refused before any is touched.
        if (applies && op == Operator::Divide &&
            (kind == Arithmetic::Whole ? ColumnEditWholeOperand(value, op) == 0 : ColumnEditAmountOperand(value, op).isZero())) {
            ErrorInfo->SetError(kOperationRefused, kColumnEditZeroDivisor);
            return -1;
        }
        const std::int64_t wholeValue = kind == Arithmetic::Whole ? ColumnEditWholeOperand(value, op) : 0;
        const Currency amountValue = kind == Arithmetic::Amount ? ColumnEditAmountOperand(value, op) : Currency();

        NewTaxItems(kept);
        const std::string ownCalc[] = {ItemCode(&ISDXMCodeDict::Get0400DM), ItemCode(&ISDXMCodeDict::Get0500DM),
                                       ItemCode(&ISDXMCodeDict::Get0600DM)};
        ComPtr<IZZLXCodeDict> documentTypes = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        const bool marksReadOnly = !sameText(prop, kBasicDeduction);

        const int count = items ? items->GetCount() : 0;
        touched.reserve(static_cast<std::size_t>(count));
        std::string lines, sdxm, xm, oldText;
        {
            ProgressRun run(progress);
            run.start("", count, "进度");
            for (int i = 0; i < count; ++i) {
                run->SetPosition(i);
                run->SetText(Format("正在修改整列[%d/%d], 请稍等", i + 1, count));
                run->ProcessMessages();
                ComPtr<IQWT_YKYJ_TaxItem> record;
                items->GetTaxItem(i, record);
                if (!record) continue;

                if (!applies) {
                    record->GetXM(xm);
                    ErrorInfo->SetError(kOperationRefused, Format("不支持的操作[%s]。", opText));
                    lines += "\r\n" + Format("纳税人[%s]：", xm) + Format("不支持的操作[%s]。", opText);
                    continue;
                }
                touched.push_back(remember(record.get(), prop));
                record->GetSDXM(sdxm);
                for (const std::string& code : ownCalc) {
                    if (!code.empty() && sameText(sdxm, code)) {
                        record->Calc("");
                        break;
                    }
                }
                DoBeforeModifyColumn(record.get(), prop);
                GetTextByColumn(record.get(), index, oldText);

                SetTextByColumn(record.get(), index,
                                columnNewText(record.get(), prop, oldText, value, op, kind, wholeValue, amountValue));

                DoAfterModifyColumn(record.get(), prop);
                record->SetTagValue("COL_USERCHANGE", prop);
                if (marksReadOnly) record->SetTagValue("COL_READONLY", kBasicDeduction);

                const std::int32_t checked = record->Verify("");
                if (checked != 0) {
                    bool hasError = false;
                    const std::string block = noticeBlock(record.get(), documentTypes.get(), checked == 1, hasError);
                    lines += "\r\n" + block + "\r\n";
                    if (checked == -1 && hasError) {
                        // The check refuses the new value: the record keeps what it held.
                        restoreValue(touched.back(), prop);
                        record->DeleteTagValue("COL_USERCHANGE");
                        continue;
                    }
                }
                record->SetGXBZ(1);
                kept->AddTaxItem(record.get());
                keptAt.push_back(touched.size() - 1);
                record->DeleteTagValue("COL_USERCHANGE");
            }
        }

        std::string itemName;
        GetSDXMMC(itemName);
        report = std::string(kReportRule) + "\r\n" + itemName + " 修改[" + caption + "]信息" + "\r\n" +
                 Format("共处理[%d]条信息，其中成功编辑[%d]条。", count, kept->GetCount()) + "\r\n" + kReportRule +
                 "\r\n" + lines;

        ProgressRun saving(progress);
        saving.start("正在保存修改, 请稍等", 100, "进度");
        saved = SaveObjects(kept.get(), "SAVETYPE=UPDATE;", progress);
        saving.finish();
    } catch (const std::exception& e) {
        restoreAll(touched, prop);
        Fail("DoModifyEntireColumn", e.what());
        return -1;
    }

    restoreUnsaved(touched, keptAt, prop, saved == 0);

    try {
        std::string saveText;
        ErrorInfo->GetErrorMsg(saveText);
        if (ErrorInfo->GetErrorCode() == kItemMgrReportFile) {
            const std::string saveReport = saveText;
            saveText = LoadFileToString(saveReport);
            std::error_code ec;
            std::filesystem::remove(saveReport, ec);  // its text now lives in the edit's report
        }
        ErrorInfo->SetError(kItemMgrReportFile, WriteTempReport(report + "\r\n" + saveText));
    } catch (const std::exception& e) {
        Fail("DoModifyEntireColumn", e.what());
        return -1;
    }
    return saved == 0 ? 0 : -1;
}

}  // namespace qwt::wagetax
