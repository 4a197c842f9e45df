// The exemption schedule's import that every family runs alike: a filled copy of the import
// template read row by row (each row's checks in their order, the first failure refusing it),
// the accepted lines grouped into payee summaries and checked again as a whole. Nothing is saved.
#include "kernel/bo/relief/jm_import.h"

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/bo/relief/jm_records.h"
#include "kernel/bo/relief/jm_rules.h"
#include "kernel/getters.h"
#include "kernel/info/excelsession.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/rules/itemrules.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace jm {

// Only 0 gives the reduction text. A value such as 2 therefore reads as exempt income, while
// ModeOfText maps back to 0 and 1 alone.
const char* ModeText(std::int32_t jmfs) { return jmfs == 0 ? "减免税额" : "免税收入"; }

std::int32_t ModeOfText(const std::string& text) {
    if (text == "减免税额") return 0;
    if (text == "免税收入") return 1;
    return -1;
}

std::optional<Currency> ParseAmountText(const std::string& text) {
    const std::string t = trim(text);
    const auto point = t.find('.');
    // Decimals are counted on the trimmed text, before parsing: "12.34567" has 8 - 2 - 1 = 5
    // places and is refused, while "12.3450" has 4 and goes on. Trailing zeros count as places
    // too. Whether the rest is a number is left to Currency::parse.
    if (point != std::string::npos && t.size() - point - 1 > 4) return std::nullopt;
    return Currency::parse(t);
}

void AppendErrorLine(std::string& errors, const std::string& line) {
    // The extra break comes before a line, not after it, so "a" and then "b" give
    // "a\r\n\r\nb\r\n": a blank line between entries and none at the end.
    if (!errors.empty()) errors += "\r\n";
    errors += line;
    errors += "\r\n";
}

}  // namespace jm

namespace {

namespace fs = std::filesystem;

// Takes the column's name; kInvalid below takes the name and then the text found in the cell, in
// that order.
constexpr const char* kEmpty = "【%s】项为空，无法导入，请检查。";
constexpr const char* kInvalid = "【%s】项数据不合法，无法导入，请检查。[%s]";
constexpr const char* kNotTemplate = "您选择的文件非系统模板，请下载系统导入模板进行减免事项填写。";
constexpr const char* kCrLf = "\r\n";

// The error_code overload keeps a bad path from throwing: a failed query simply counts as "no such
// file", as does a directory. The name is read as UTF-8.
bool fileExists(const std::string& name) {
    std::error_code ec;
    return fs::is_regular_file(fs::u8path(name), ec);
}

// What the rows of one import look up once.
struct ImportContext {
    // Filled once before the first row and only read afterwards, so each row is judged against the
    // same dictionaries, months and switches.
    ComPtr<IZZLXCodeDict> types;
    ComPtr<ISDXMCodeDict> items;
    ComPtr<IJMXXYHCodeDict> reliefs;
    ComPtr<INsrItems> payees;
    // sdyf and kjyf decide whether the payee's state matters; declareMonth comes from the host and
    // is what the lines are stamped with.
    std::string sdyf, kjyf, declareMonth;
    std::int32_t agentId = 0;
    bool msEnabled = false;
};

// Finds the payee by document type and number. The name in cell[0] serves the messages only and is
// not compared with the register. Either a payee comes back and refusal stays untouched, or none
// comes back and refusal holds the reason; the caller depends on that pairing.
ComPtr<INsrItem> ImportRowPayee(const ImportContext& ctx, const std::string* cell, std::string& refusal) {
    const std::string& name = cell[0];
    const std::string& typeName = cell[1];
    const std::string& number = cell[2];
    if (typeName.empty()) {
        refusal = Format(kEmpty, "证件类型");
        return {};
    }
    std::string typeCode;
    ctx.types->GetCodeByName(typeName, typeCode);
    // An unknown type name shows only as a code left empty, so typeCode has to start out empty.
    if (typeCode.empty()) {
        refusal = Format(kInvalid, "证件类型", typeName);
        return {};
    }
    if (number.empty()) {
        refusal = Format(kEmpty, "证件号码");
        return {};
    }
    ComPtr<INsrItem> payee;
    const int at = ctx.payees->IndexOfDocument(typeCode, number);
    // A negative index skips the fetch, so an unlisted document and an entry that yields no payee
    // end in the same refusal.
    if (at >= 0) ctx.payees->GetItem(at, payee);
    if (!payee) {
        refusal = Format("【%s：%s】在系统中不存在，无法导入", name, number);
        return {};
    }
    // The state counts only when sdyf is equal to or after kjyf. The two months are compared as
    // text, so both must be written in the same form; with sdyf before kjyf a payee of any state
    // is accepted.
    if (!(ctx.sdyf < ctx.kjyf) && payee->GetNSRZT() != 0) {
        refusal = Format("【%s：%s】为【非正常】状态，无法导入", name, number);
        return {};
    }
    return payee;
}

// First pass: turns each acceptable row into one detail line in details. count grows by every row
// that is not empty, refused ones included, and a refused row adds one entry to errors. Relations
// between rows, such as duplicates and totals, are left to DoJMSummaryVerifyFromExcel.
void GetJMItemsFromExcel(JMImportHost& host, IExcelCells* cells, IQWT_JMItems* details, IProgressView* view,
                         std::string& errors, int& count) {
    ImportContext ctx;
    ctx.types = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
    ctx.items = GetCodeDict(&ICodeDictService::GetSDXMCodeDict);
    ctx.reliefs = GetCodeDict(&ICodeDictService::GetJMXXYHCodeDict);
    ctx.payees = host.Payees();
    // Thrown outside the per-row try, so it ends the whole import through JMImportFromFile's catch
    // instead of being reported once per row.
    if (!ctx.payees) throw std::runtime_error("请先调用TTaxNsrManager.Init函数");
    SystemMonths(ctx.sdyf, ctx.kjyf);
    ctx.declareMonth = host.LineMonth();
    ctx.agentId = RequiredAgentId();
    ComPtr<ISysConfig> config = GetGlobalSysConfig();
    // Without a configuration the exempt income mode counts as disabled, and rows of mode 1 are
    // refused.
    ctx.msEnabled = config && config->GetMSEnabled();
    const std::string amountLabel = host.AmountLabel();
    const std::string notNumber = host.AmountNotNumberMessage();

    const int rows = cells->RowCount();
    // Row 0 holds the captions, so data starts at 1.
    for (int r = 1; r < rows; ++r) {
        view->SetPosition(r);
        view->ProcessMessages();
        if (cells->IsEmptyRow(r)) continue;
        // Counted before any check, so the report's read figure also covers the rows refused
        // below.
        ++count;
        // Rows are 0-based here but 1-based on the sheet: r = 1 is reported as row 2. The RowId
        // tag below uses the same r + 1, so both passes name a row alike.
        const std::string prefix = Format("行:%d ", r + 1);
        auto refuse = [&](const std::string& message) { jm::AppendErrorLine(errors, prefix + message); };
        // An exception from a lookup or a setter refuses this row alone, and the loop goes on with
        // the next one.
        try {
            std::string cell[jm::kImportColumns];
            int tooLong = -1;
            for (int col = 0; col < jm::kImportColumns; ++col) {
                cells->GetText(col, r, cell[col]);
                // Trimmed before it is measured and checked, so blanks around a value neither
                // count towards the limit nor spoil a dictionary lookup.
                cell[col] = trim(cell[col]);
                // Remembers the leftmost overlong column only. The length is in characters, not
                // bytes, which matters for Chinese text at several bytes a character.
                if (tooLong < 0 && u8Length(cell[col]) > kImportMaxCellChars) tooLong = col;
            }
            if (tooLong >= 0) {
                // The caption's required mark is dropped for the message: "*姓名" is shown as 【姓名】.
                refuse("【" + replaceAll(jm::kImportHeaders[tooLong], "*", "") + "】" + ImportCellTooLongText());
                continue;
            }
            std::string cellRefusal;
            // Runs over all columns before any cell is interpreted and stops at the first refusal,
            // so a row reports one cell at most.
            for (int col = 0; col < jm::kImportColumns && cellRefusal.empty(); ++col)
                cellRefusal = ImportCellRefusal(cells, col, r, cell[col], jm::kImportHeaders[col]);
            if (!cellRefusal.empty()) {
                refuse(cellRefusal);
                continue;
            }
            std::string refusal;
            ComPtr<INsrItem> payee = ImportRowPayee(ctx, cell, refusal);
            if (!payee) {
                refuse(refusal);
                continue;
            }
            const std::string& itemText = cell[3];
            if (itemText.empty()) {
                refuse(Format(kEmpty, "所得项目"));
                continue;
            }
            const std::string sdxm = host.IncomeItemCode(ctx.items.get(), itemText);
            if (sdxm.empty()) {
                refuse(Format(kInvalid, "所得项目", itemText));
                continue;
            }
            // The host can shut out an income item altogether. This comes after the code is known
            // and before the mode is looked at, so such a row gets the host's reason whatever its
            // other cells hold.
            if (const std::string refusal = host.ItemRefusal(sdxm); !refusal.empty()) {
                refuse(refusal);
                continue;
            }
            const std::string& modeText = cell[4];
            if (modeText.empty()) {
                refuse(Format(kEmpty, "减免方式"));
                continue;
            }
            const std::int32_t mode = jm::ModeOfText(modeText);
            if (mode < 0) {
                refuse(Format(kInvalid, "减免方式", modeText));
                continue;
            }
            // Exempt income is taken only when the configuration enables it; reductions (mode 0)
            // pass without asking.
            if (mode == 1 && !ctx.msEnabled) {
                refuse("无法导入，当前税款所属期无需填写免税附表。");
                continue;
            }
            const std::string& jmsxText = cell[5];
            if (jmsxText.empty()) {
                refuse(Format(kEmpty, "减免事项"));
                continue;
            }
            std::string jmsx, known;
            // The cell may hold a name or a code. The name is tried first; if it gives nothing,
            // the text is tried as a code, and a code the dictionary can name is kept in upper
            // case, so "ab1" would become "AB1".
            ctx.reliefs->GetYHJMSXDMByMC(jmsxText, jmsx);
            if (jmsx.empty()) {
                ctx.reliefs->GetYHJMSXMCByDM(jmsxText, known);
                if (!known.empty()) jmsx = upperCase(jmsxText);
            }
            // A known relief must also fit this mode and income item. One that does not is refused
            // with the same message as an unknown one.
            if (jmsx.empty() || ctx.reliefs->VerifyJMSXDM(mode, sdxm, jmsx) != 0) {
                refuse(Format(kInvalid, "减免事项", jmsxText));
                continue;
            }
            const std::string& jmxzText = cell[6];
            if (jmxzText.empty()) {
                refuse(Format(kEmpty, "减免性质"));
                continue;
            }
            std::string jmxz;
            // The nature is searched within the mode, income item and relief found above, so those
            // three must be settled first. As with the relief, the name is tried before the code.
            ctx.reliefs->GetYHYXJMXZDMByMC(mode, sdxm, jmsx, jmxzText, jmxz);
            if (jmxz.empty()) {
                ctx.reliefs->GetYHJMXZMCByDM(mode, sdxm, jmsx, jmxzText, known);
                if (!known.empty()) jmxz = upperCase(jmxzText);
            }
            if (jmxz.empty()) {
                refuse(Format(kInvalid, "减免性质", jmxzText));
                continue;
            }
            const std::string& amountText = cell[7];
            if (amountText.empty()) {
                refuse(Format(kEmpty, amountLabel));
                continue;
            }
            Currency bounded;
            // The range is tested ahead of the format, so an amount that is too large is told so
            // instead of being called no number. Other outcomes are left to ParseAmountText.
            if (ReadImportAmount(amountText, 2, bounded) == ImportAmount::OutOfRange) {
                refuse(Format(kTooLargeMsg, amountLabel));
                continue;
            }
            const auto amount = jm::ParseAmountText(amountText);
            if (!amount) {
                refuse(notNumber);
                continue;
            }
            // Up to four decimals are accepted but two are kept. The sign is tested on the rounded
            // value, and zero is allowed.
            const Currency jmje = RoundMoney(*amount, 2);
            if (jmje < Currency()) {
                refuse("【" + amountLabel + "】不能小于零。");
                continue;
            }

            // The line is made only after every check has passed and added as the last step, so a
            // refused row leaves nothing in details.
            ComPtr<IQWT_JMItem> detail = host.NewLine();
            std::string nsrid, tagText;
            payee->GetNSRID(nsrid);
            detail->SetKJYWRID(ctx.agentId);
            detail->SetSDXM(sdxm);
            detail->SetJMFS(mode);
            // The host's month, not the sdyf that decided on the payee's state.
            detail->SetSDYF(ctx.declareMonth);
            detail->SetJMSX(jmsx);
            detail->SetJMXZ(jmxz);
            detail->SetJMJE(jmje);
            detail->SetNsrItem(payee.get());
            detail->SetNSRID(nsrid);
            // Carries the sheet row into the second pass, where it names the row in duplicate,
            // ceiling and total messages.
            SetParam(tagText, "RowId", std::to_string(r + 1));
            detail->SetTag(tagText);
            detail->SetSJLY(0);
            details->Add(detail.get());
        } catch (const std::exception& e) {
            refuse(e.what());
        }
    }
}

// Second pass, in two steps. The details are first grouped into working copies of the held
// summaries by payee, item and mode; each copy is then checked as a whole and goes into list with
// all its lines or not at all. accepted is added to, so the caller must start it at zero.
void DoJMSummaryVerifyFromExcel(JMImportHost& host, IErrorInfo* error_, IQWT_JMSummarys* list,
                                IQWT_JMItems* details, IProgressView* view, int& accepted, std::string& errors) {
    auto types = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
    const std::string cjlsgl = JMCJLSGLItemCode();

    // The held summaries by payee, item and mode, as FindHeldSummary finds them (the first of a
    // key wins), looked up once per detail without walking the lists.
    std::unordered_map<std::string, IQWT_JMSummary*> heldReductions, heldTaxFree;
    // Inside this loop list is a held list and hides the output parameter of the same name. The
    // maps keep plain pointers, so the host's held lists must stay unchanged until the grouping is
    // done.
    for (auto [list, index] : {std::pair{host.Held(0), &heldReductions}, std::pair{host.Held(1), &heldTaxFree}}) {
        for (int i = 0; list && i < list->GetCount(); ++i) {
            ComPtr<IQWT_JMSummary> summary;
            list->GetItem(i, summary);
            if (summary) index->emplace(JMSummaryKey(summary.get()), summary.get());
        }
    }
    std::unordered_map<std::string, std::string> rowOfKey;  // detail key -> RowId of its first row
    std::unordered_map<std::string, std::size_t> workingOf;  // payee, item and mode -> index in working
    std::vector<ComPtr<IQWT_JMSummary>> working;
    std::vector<std::vector<std::string>> rowIds;  // per working summary

    const int count = details->GetCount();
    for (int i = 0; i < count; ++i) {
        ComPtr<IQWT_JMItem> detail;
        details->GetItem(i, detail);
        if (!detail) continue;
        std::string nsrid, sdxm, jmsx, jmxz, tagText;
        detail->GetNSRID(nsrid);
        detail->GetSDXM(sdxm);
        detail->GetJMSX(jmsx);
        detail->GetJMXZ(jmxz);
        detail->GetTag(tagText);
        const std::int32_t mode = detail->GetJMFS();
        const std::string rowId = ParamOf(tagText, "RowId");
        const std::string prefix = Format("行:%s ", rowId);
        // Must equal the key the held summaries were indexed under, so both forms of JMSummaryKey
        // have to build it alike.
        const std::string group = JMSummaryKey(nsrid, sdxm, mode);
        // Finer than the group: two lines may share payee, item and mode as long as the relief or
        // its nature differs.
        const std::string key = nsrid + "," + sdxm + "," + std::to_string(mode) + "," + jmsx + "," + jmxz;
        // The first row of a key stays and later ones are refused. With the same key in rows 3, 5
        // and 7, row 5 is reported against 3 and row 7 against 3 as well.
        if (auto seen = rowOfKey.find(key); seen != rowOfKey.end()) {
            jm::AppendErrorLine(errors, prefix + Format("在行%s和行%s中填写了相同的减免事项，请合并后导入。",
                                                         seen->second, rowId));
            continue;
        }
        // Recorded before the held summary is looked for, so a repeat of a line without an amount
        // is reported as a duplicate.
        rowOfKey.emplace(key, rowId);
        if (auto at = workingOf.find(group); at != workingOf.end()) {
            ComPtr<IQWT_JMItems> items;
            working[at->second]->GetJMItems(items);
            // GetJMItems hands out the summary's own list, so this adds the line to the working
            // summary itself.
            items->Add(detail.get());
            rowIds[at->second].push_back(rowId);
            continue;
        }
        const auto& heldIndex = mode == 1 ? heldTaxFree : heldReductions;
        const auto found = heldIndex.find(group);
        IQWT_JMSummary* held = found == heldIndex.end() ? nullptr : found->second;
        // An import can only break down an amount already held. The group is not remembered, so
        // each further line of it is refused with its own message.
        if (!held) {
            ComPtr<INsrItem> payee;
            detail->GetNsrItem(payee);
            std::string typeName;
            types->GetNameByCode(JMText(payee.get(), &INsrItem::GetZZLX), typeName);
            jm::AppendErrorLine(errors, prefix + host.NoAmountMessage(JMText(payee.get(), &INsrItem::GetXM), typeName,
                                                                      JMText(payee.get(), &INsrItem::GetZZHM), sdxm));
            continue;
        }
        ComPtr<IQWT_JMSummary> summary = host.NewSummary();
        // Works on a copy, so the held summary keeps its lines whatever the checks decide. Assign
        // brings the held lines along; they are cleared next because the sheet's lines replace
        // them.
        summary->Assign(held);
        ComPtr<IQWT_JMItems> items;
        summary->GetJMItems(items);
        items->Clear();
        items->Add(detail.get());
        // The size before the push is the index of the new entry: 0 for the first group. working
        // and rowIds must grow together, as both are read by that index.
        workingOf.emplace(group, working.size());
        working.push_back(summary);
        rowIds.push_back({rowId});
    }

    list->Clear();
    // Walks backwards: three groups are visited as 2, 1, 0, so list and the messages run opposite
    // to the order in which groups first appeared. The decrement inside the test keeps the
    // unsigned counter from wrapping within the body.
    for (std::size_t n = working.size(); n-- > 0;) {
        view->ProcessMessages();
        IQWT_JMSummary* summary = working[n].get();
        ComPtr<INsrItem> payee;
        summary->GetNsrItem(payee);
        const std::string prefix = Format("【%s:%s】", JMText(payee.get(), &INsrItem::GetXM),
                                          JMText(payee.get(), &INsrItem::GetZZHM));
        const std::string rows = join(rowIds[n], ",");
        auto refuse = [&](const std::string& message) { jm::AppendErrorLine(errors, prefix + message); };
        ComPtr<IQWT_JMItems> items;
        summary->GetJMItems(items);
        const int itemCount = items->GetCount();
        if (JMHasUnrecordedCJLSGL(summary, cjlsgl)) {
            refuse(Format("[行:%s]该人员在【人员信息采集】中未采集对应的残孤烈信息，不能享受该项减免。"
                          "如确认符合政策要求，请先修改并报送人员信息。",
                          rows));
            continue;
        }
        // A sixth line refuses the whole summary; it is not cut down to five.
        if (itemCount > jm::kMaxDetailsPerSummary) {
            refuse(Format("共填写了【%d】条减免事项[行:%s]，系统最多支持添加5条，请修改", itemCount, rows));
            continue;
        }
        // The host leaves its message in error_, which is read here and reset below so that it
        // does not linger for the next summary.
        if (host.CheckCeiling(summary) != 0) {
            std::string message;
            error_->GetErrorMsg(message);
            const auto from = message.find("上限[");
            // A refusal without the ceiling in its text still says why.
            if (from == std::string::npos || u8Length(message) < 1) {
                refuse(message);
            } else {
                std::string ceiling = message.substr(from);
                // The last character is dropped by characters, not bytes, so a multi-byte one is
                // never split.
                ceiling = u8Substr(ceiling, 0, u8Length(ceiling) - 1);
                refuse(Format("的[残疾、孤老人员和烈属所得减征个人所得税]减免税额合计不能超过减免额度%s元，请修改。[行:%s]",
                              ceiling, rows));
            }
            error_->Reset();
            continue;
        }
        // The sheet must account for the whole held amount. With 300.00 held, lines of 100.00 and
        // 200.00 pass, and lines of 100.00 and 150.00 refuse the group.
        if (summary->GetMXJMJE() != summary->GetJMJE()) {
            refuse(Format("明细减免事项的汇总减免税额与总减免税额不一致，请检查。[行:%s]", rows));
            continue;
        }
        list->Add(summary);
        // Counts lines, not summaries, to match the read count of the first pass.
        accepted += itemCount;
    }
}

}  // namespace

// Runs the checks on the file, the two passes and the report in turn. Until the second pass starts
// list is not touched, so a missing file, a wrong template or too many rows leave its earlier
// content in place.
std::int32_t JMImportFromFile(JMImportHost& host, IErrorInfo* error_, const std::string& fileName,
                             IQWT_JMSummarys* list, IProgressView* view) {
    const std::string tag = host.Tag("ImportJMFromFile");
    TraceScope trace(tag);
    try {
        error_->Reset();
        if (fileName.empty() || !fileExists(fileName)) {
            error_->SetError(1, Format("您选择的导入文件[%s]不存在！", fileName));
            return -1;
        }
        ComPtr<IExcelService> excel = GetGlobalExcelService();
        if (!excel) throw std::runtime_error("创建Excel管理组件接口失败！");
        OpenWorkbook workbook(excel.get());
        if (!excel->Open(fileName)) {
            std::string text;
            excel->GetLastError(text);
            error_->SetError(1, text.empty() ? Format("读取文件[%s]出错！", fileName) : text);
            return -1;
        }
        ComPtr<IExcelSheet> sheet;
        // A sheet that cannot be activated or has no cells leaves cells empty, which ends as "not
        // the template" below.
        if (excel->SetActiveSheet(0)) excel->GetActiveSheet(sheet);
        ComPtr<IExcelCells> cells;
        if (sheet) sheet->GetCells(cells);
        bool isTemplate = static_cast<bool>(cells);
        // All eight captions must match in order, asterisks included and only outer blanks
        // ignored. Columns beyond the eighth are not looked at.
        for (int col = 0; isTemplate && col < jm::kImportColumns; ++col) {
            std::string caption;
            cells->GetText(col, 0, caption);
            isTemplate = trim(caption) == jm::kImportHeaders[col];
        }
        if (!isTemplate) {
            error_->SetError(1, kNotTemplate);
            return -1;
        }
        const int rows = cells->RowCount();
        // The caption row is not counted, but blank rows inside the sheet's range are.
        if (rows - 1 > kImportMaxRows) {
            error_->SetError(1, ImportTooManyRowsText());
            return -1;
        }

        ProgressRun run(view);
        run.start("正在加载数据，请稍候...", 100, "进度");
        // A sheet with captions only has rows = 1; the maximum is then 1, not 0.
        view->SetMax(rows > 1 ? rows - 1 : 1);
        view->SetPosition(0);
        std::string errorPart;
        ComPtr<IQWT_JMItems> details = host.NewLines();
        std::string errors;
        int read = 0;
        GetJMItemsFromExcel(host, cells.get(), details.get(), view, errors, read);
        if (!errors.empty()) errorPart += kCrLf + errors + kCrLf;

        view->SetText("正在校验数据，请稍候...");
        view->ProcessMessages();
        errors.clear();
        int accepted = 0;
        DoJMSummaryVerifyFromExcel(host, error_, list, details.get(), view, accepted, errors);
        if (!errors.empty()) errorPart += kCrLf + errors + kCrLf;

        const std::string report = host.Report(read, accepted, errorPart);
        // Clears whatever the checks left behind before code 2 is set. Refused rows do not make
        // the import fail: they appear in the report, and the result is 0 even if nothing was
        // accepted.
        error_->Reset();
        error_->SetError(2, WriteTempReport(report, ReportEncoding::Gbk));
        view->SetPosition(100);
        return 0;
    } catch (const std::exception& e) {
        // If the exception came from the second pass, list may already be cleared or partly
        // filled, so the caller should not use it after -1.
        const std::string text = "[" + tag + "]" + e.what();
        LogError(text);
        error_->SetError(1000001, text);
        return -1;
    }
}


}  // namespace qwt
