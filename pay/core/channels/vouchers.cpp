/*
 * Follows a bank voucher from query to storage, print-out and voiding. VoucherQueryDocument builds
 * the request, and the ReadVoucherAnswer functions turn the reply into nodes, whose joined numbers
 * and total go to StoreVoucherAnswer. That adds a row with the next count instead of updating the
 * old one, so earlier issues stay until they are deleted. The joined number string links the
 * steps: it is compared to detect a change, serves as the key for lookup and deletion, and is
 * split again to match a voiding answer. EnsureVoucherTable has to run before the functions that
 * touch the table.
 */
#include "pay/core/channels/vouchers.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include <pugixml.hpp>

#include "kernel/bo/businessobject.h"
#include "kernel/db/dbschema.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "pay/core/channels/workbook.h"
#include "pay/core/money.h"

namespace qwt::pay {

namespace {

constexpr const char* kTemplate = "银行端查询缴税凭证.xls";

// A missing column, an empty value object and an SQL NULL all come back as "", so callers can't
// tell them apart.
std::string field(IDBRecord* record, const char* name) {
    ComPtr<IDBValue> value;
    std::string out;
    if (record->GetValueByName(name, value) && value && !value->IsNull()) value->AsText(out);
    return out;
}

// Reads leniently: an integer, date or amount that can't be parsed leaves its default, so one bad
// column doesn't lose the row.
VoucherIssue issueOf(IDBRecord* r) {
    VoucherIssue issue;
    long long number = 0;
    if (tryParseInt(field(r, "KJYWRID"), number)) issue.kjywrid = number;
    issue.wysbh = field(r, "WYSBH");
    issue.yhdzsphm = field(r, "YHDZSPHM");
    if (tryParseInt(field(r, "DYCS"), number)) issue.dycs = static_cast<std::int32_t>(number);
    try {
        const std::string when = field(r, "DYSJ");
        // Empty text is handled before the parser, so only text that is present but unreadable
        // goes through the exception.
        issue.dysj = when.empty() ? MinDateTime : StrToDateTimeEx(when);
    } catch (const std::exception&) {
        issue.dysj = MinDateTime;  // a stored time no reader takes: no date
    }
    auto amount = Currency::parse(trim(field(r, "SJJE")));
    issue.sjje = amount ? *amount : Currency();
    ComPtr<IDBValue> raw;
    // Read directly instead of through field(), because NULL must stay distinct from empty text
    // here: NULL leaves jkpzxx unset, as on the XML channel.
    if (r->GetValueByName("JKPZXX", raw) && raw && !raw->IsNull()) {
        std::string text;
        raw->AsUTF8(text);
        issue.jkpzxx = text;
    }
    issue.khyhmc = field(r, "KHYHMC");
    issue.fkrzh = field(r, "FKRZH");
    issue.fkrmc = field(r, "FKRMC");
    return issue;
}

// Keeps "no row" and "query failed" apart: the first returns an empty optional, the second throws.
// Further rows are ignored, so the SQL has to make the first row the wanted one.
std::optional<VoucherIssue> firstIssue(IDBMechanism* db, const std::string& sql, const BoundValues& values) {
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    std::string error;
    if (!query || !OpenQuery(query.get(), sql, values, error)) throw std::runtime_error("查询数据库信息失败！" + error);
    std::optional<VoucherIssue> out;
    if (!query->Eof()) {
        ComPtr<IDBRecord> record;
        query->GetRecord(record);
        if (record) out = issueOf(record.get());
    }
    query->Close();
    return out;
}

// An absent element gives no value, while an empty element gives an empty string.
std::optional<std::string> childText(const pugi::xml_node& node, const char* name) {
    pugi::xml_node child = node.child(name);
    if (!child) return std::nullopt;
    return std::string(child.text().get());
}

// An amount of the answer: absent or blank is 0; unreadable text refuses the answer.
Currency amountOf(const std::optional<std::string>& text, const char* field) {
    return text ? AnswerMoney(*text, field) : Currency();
}

std::string withSeparators(Currency amount) { return FormatCurrency("#,##0.00", amount); }

}  // namespace

// ---- the table ---------------------------------------------------------------------------------

void EnsureVoucherTable(IDBMechanism* db) {
    // The step creates everything for a database below version 1 and returns at once for later
    // ones. A future version therefore needs its own step, placed where this early return doesn't
    // skip it.
    static const SchemaPlan plan{
        "paycore.vouchers", 1,
        [](SchemaWriter& w, int from) {
            if (from >= 1) return;
            w.exec("CREATE TABLE IF NOT EXISTS YHDJKPZXXB (KJYWRID INTEGER, WYSBH TEXT, YHDZSPHM TEXT, DYCS INTEGER, "
                   "DYSJ TEXT, SJJE NUMERIC, JKPZXX TEXT, KHYHMC TEXT, FKRZH TEXT, FKRMC TEXT)");
            // This index serves the lookup of a declaration's latest issue; the next one serves
            // lookup and deletion by the joined numbers.
            w.exec("CREATE INDEX IF NOT EXISTS IX_YHDJKPZXXB_WYSBH ON YHDJKPZXXB (KJYWRID, WYSBH)");
            w.exec("CREATE INDEX IF NOT EXISTS IX_YHDJKPZXXB_HM ON YHDJKPZXXB (YHDZSPHM)");
        },
        {"YHDJKPZXXB"}};
    EnsureComponentSchema(db, plan);
}

std::optional<VoucherIssue> LatestVoucherIssue(IDBMechanism* db, const std::string& wysbh, std::int64_t kjywrid) {
    // The declaration filter is needed twice. With counts 1 and 2 for one declaration and 2 for
    // another, the inner query gives 2, and without the outer filter the other declaration's row
    // would match as well. With no rows MAX is NULL, which equals nothing, so the result is empty.
    // The four values are bound in the order of the question marks.
    return firstIssue(db,
                      "SELECT * FROM YHDJKPZXXB WHERE DYCS = (SELECT MAX(DYCS) FROM YHDJKPZXXB WHERE WYSBH = ? AND "
                      "KJYWRID = ?) AND WYSBH = ? AND KJYWRID = ?",
                      {wysbh, kjywrid, wysbh, kjywrid});
}

std::optional<VoucherIssue> VoucherIssueByNumber(IDBMechanism* db, std::int64_t kjywrid, const std::string& numbers) {
    // The whole joined string must match: a row stored as "A,B" is found neither by "A" nor by
    // "B,A".
    return firstIssue(db, "SELECT * FROM YHDJKPZXXB WHERE KJYWRID = ? AND YHDZSPHM = ?", {kjywrid, numbers});
}

bool InsertVoucherIssue(IDBMechanism* db, const VoucherIssue& issue, std::string& error) {
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    // The amount is rounded to two decimals and bound as text. An unset jkpzxx is bound as NULL,
    // so that issueOf reads it back as unset.
    return command &&
           ExecCommand(command.get(),
                       "INSERT INTO YHDJKPZXXB (KJYWRID, WYSBH, YHDZSPHM, DYCS, DYSJ, SJJE, JKPZXX, KHYHMC, FKRZH, "
                       "FKRMC) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       {issue.kjywrid, issue.wysbh, issue.yhdzsphm, std::int64_t(issue.dycs),
                        formatDateTime("yyyy-mm-dd hh:nn:ss", issue.dysj), issue.sjje.round2().toString(2),
                        issue.jkpzxx ? BoundValue(*issue.jkpzxx) : BoundValue(nullptr), issue.khyhmc, issue.fkrzh,
                        issue.fkrmc},
                       error);
}

std::int32_t StoreVoucherAnswer(IDBMechanism* db, VoucherIssue& record, const std::string& numbers, Currency total,
                                std::string& error) {
    // The joined text alone decides, so the same numbers in another order count as a new issue,
    // while a different total under equal numbers writes nothing.
    if (numbers == record.yhdzsphm) return 0;
    TransactionGuard transaction(db, false);
    if (!transaction.opened()) {
        error = transaction.failure();
        return -1;
    }
    // Works on a copy, which also carries the bank details and print time over to the new row. The
    // caller's record is overwritten only after the commit, so a failure leaves it as it was.
    VoucherIssue next = record;
    next.yhdzsphm = numbers;
    next.sjje = total;
    // A record that was never stored has count 0, so its first issue becomes 1; one holding 2
    // moves to 3.
    next.dycs = record.dycs + 1;
    if (!InsertVoucherIssue(db, next, error) || !transaction.commit()) {
        // A failed insert has already given its reason; an empty error means the reason must come
        // from the transaction.
        if (error.empty()) error = transaction.failure();
        return -1;
    }
    record = next;
    return 1;
}

bool DeleteVoucherIssues(IDBMechanism* db, const std::string& numbers, std::string& error) {
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    // Removes every issue stored under exactly this joined string, whichever agent it belongs to;
    // a single number out of a joined list matches nothing.
    return command && ExecCommand(command.get(), "DELETE FROM YHDJKPZXXB WHERE YHDZSPHM = ?", {numbers}, error);
}

// ---- documents ---------------------------------------------------------------------------------

std::string VoucherQueryDocument(const VoucherQuery& query) {
    pugi::xml_document doc;
    // pugixml writes a default declaration only when the document has none; adding one by hand
    // lets it state the encoding.
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("taxML");
    root.append_attribute("xsi:type") = "HXZGZS10007Request";
    root.append_attribute("xmlbh") = "String";
    root.append_attribute("bbh") = "String";
    root.append_attribute("xmlmc") = "String";
    root.append_attribute("xsi:schemaLocation") =
        "http://www.chinatax.gov.cn/dataspec/ TaxMLBw_HXZG_ZS_10007_Request_V1.0.xsd";
    root.append_attribute("xmlns") = "http://www.chinatax.gov.cn/dataspec/";
    // pugixml treats namespace declarations as ordinary attributes and adds none itself. Without
    // this one the xsi: prefix used above would be unbound and a namespace-aware reader would
    // reject the document.
    root.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    // Setting values through text() leaves the escaping of characters such as & and < to the
    // library when saving; an empty value still produces its element.
    root.append_child("djxh").text() = query.djxh.c_str();
    root.append_child("swjgdm").text() = query.swjgdm.c_str();
    root.append_child("nsrsbh").text() = query.nsrsbh.c_str();
    root.append_child("wysbh").text() = query.wysbh.c_str();
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

std::vector<VoucherLine> SumVoucherLines(const std::vector<VoucherLine>& lines) {
    std::vector<VoucherLine> sums;
    for (const VoucherLine& line : lines) {
        const std::string key = line.category + ":" + line.item;
        // A linear search over the sums keeps the order of first appearance, and a merged line
        // keeps the spelling of its first occurrence.
        auto it = std::find_if(sums.begin(), sums.end(),
                               [&](const VoucherLine& s) { return sameText(s.category + ":" + s.item, key); });
        if (it == sums.end()) {
            // The first amount is cut as well. Two lines of 0.019 give 0.01, then 0.01 + 0.019 =
            // 0.029 cut to 0.02, whereas cutting only the final sum of 0.038 would give 0.03.
            sums.push_back({line.category, line.item, line.amount.round(2, RoundMode::Down)});
        } else {
            it->amount = PayAdd(it->amount, line.amount, "缴款凭证的" + line.item).round(2, RoundMode::Down);
        }
    }
    return sums;
}

namespace {

bool readVoucherDocument(const pugi::xml_document& doc, std::vector<VoucherNode>& out) {
    pugi::xml_node root = doc.document_element();
    if (!root) return false;
    pugi::xml_node grid = root.child("jkxxGrid");
    // A missing grid is a failure, but a grid without vouchers is a valid answer that returns true
    // with an empty list.
    if (!grid) return false;
    for (pugi::xml_node v = grid.first_child(); v; v = v.next_sibling()) {
        // Child nodes can also be text, so anything but elements is skipped; the element's name is
        // not checked.
        if (v.type() != pugi::node_element) continue;
        VoucherNode node;
        node.dzsphm = childText(v, "dzsphm");
        node.jkqx = childText(v, "jkqx");
        node.cnyjse = childText(v, "cnyjse");
        node.qrCode = childText(v, "qrCode");
        // An absent yjse stays unset, while a blank one becomes 0.
        if (auto yjse = childText(v, "yjse")) node.yjse = amountOf(yjse, "yjse");
        // Without szxxGrid, child() returns a null node whose first_child() is null too, so the
        // loop simply doesn't run.
        for (pugi::xml_node l = v.child("szxxGrid").first_child(); l; l = l.next_sibling()) {
            if (l.type() != pugi::node_element) continue;
            node.lines.push_back({childText(l, "zsxmMc").value_or(""), childText(l, "zspmMc").value_or(""),
                                  amountOf(childText(l, "sjje"), "sjje")});
        }
        // Nodes are added as they are read, so when an unreadable amount in a later voucher
        // raises, the earlier ones are already in the list.
        out.push_back(std::move(node));
    }
    return true;
}

}  // namespace

bool ReadVoucherAnswer(const std::string& fileName, std::vector<VoucherNode>& out) {
    // Cleared first, so a file that can't be loaded doesn't leave an older answer's vouchers in
    // the list.
    out.clear();
    pugi::xml_document doc;
    return doc.load_file(fileName.c_str()) && readVoucherDocument(doc, out);
}

bool ReadVoucherAnswerText(std::string_view text, std::vector<VoucherNode>& out) {
    out.clear();
    pugi::xml_document doc;
    // The length is passed along because a string_view need not end in a null character.
    return doc.load_buffer(text.data(), text.size()) && readVoucherDocument(doc, out);
}


std::string JoinedVoucherNumbers(const std::vector<VoucherNode>& nodes) {
    std::string joined;
    // A voucher without a number still takes its place: "A", none and "B" give "A,,B".
    for (std::size_t i = 0; i < nodes.size(); ++i) joined += (i ? "," : "") + nodes[i].dzsphm.value_or("");
    return joined;
}

Currency VoucherTotal(const std::vector<VoucherNode>& nodes) {
    Currency total;
    // A voucher without an amount counts as 0.
    for (const auto& node : nodes) total = PayAdd(total, node.yjse.value_or(Currency()), "缴款凭证的应缴税额");
    return total;
}

// ---- the workbook ------------------------------------------------------------------------------

std::int32_t ExportVoucherWorkbook(const std::string& fileName, const std::vector<VoucherSheet>& sheets,
                                   std::string& error) {
    error.clear();
    // Checked before the template is opened, so a refused export writes no file.
    if (sheets.size() > kMaxVouchersPerWorkbook) {
        error = kTooManyVouchers;
        return -1;
    }
    TemplateWorkbook book(kTemplate);
    bool deleteUnused = false;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const VoucherSheet& v = sheets[i];
        ComPtr<IExcelSheet> sheet = book.sheet(static_cast<int>(i));
        SheetWriter w(sheet);
        // Cells are addressed as column, then row, both from 0. An unset optional writes nothing
        // and leaves the template's own cell content in place.
        if (v.dzsphm) w.text(2, 1, *v.dzsphm);
        w.text(5, 1, formatDateTime("yyyy年mm月dd日", v.dysj));
        w.text(1, 2, v.kjywrbm);
        w.text(1, 3, v.kjywrmc);
        w.text(6, 2, v.zgswjg);
        w.text(6, 3, v.zgswjgmc);
        if (v.hasBank) {
            w.text(1, 4, v.fkrmc);
            w.text(6, 4, v.khyhmc);
            w.text(1, 5, v.fkrzh);
        }
        if (v.jkqx) w.text(6, 5, *v.jkqx);
        if (v.capitalTotal) w.text(0, 9, "金额合计（大写）：" + *v.capitalTotal);
        // The totals and the print count must be written before the lines. Each line inserted at
        // row 7 moves them down with the template's layout, so with two lines this total ends up
        // at row 10; written afterwards, it would land among the lines.
        if (v.total) w.text(0, 8, "金额合计（小写）：￥" + withSeparators(*v.total));
        if (v.printCount) w.text(6, 17, "第 " + std::to_string(*v.printCount) + " 次打印");
        // Each line goes in at row 7, pushing what was written below it one row down.
        for (const VoucherLine& line : v.lines) {
            // Since each line pushes the earlier ones down, they end up in reverse order with the
            // last one at row 7. A new row has no merged cells, hence the two merges per line:
            // columns 0 to 2 for the category and 3 to 5 for the item.
            sheet->InsertRows(7, 1);
            sheet->MergeCells(0, 7, 2, 7);
            sheet->MergeCells(3, 7, 5, 7);
            w.text(0, 7, line.category);
            w.text(3, 7, line.item);
            w.text(6, 7, line.amount.toString(2));
        }
        // One voucher that has lines, or that doesn't ask to keep the sheets, is enough to have
        // the surplus sheets removed.
        if (!v.keepSheetsWithoutLines || !v.lines.empty()) deleteUnused = true;
    }
    // Deletes from the highest index down, because removing a sheet shifts those after it. With 3
    // vouchers and ten sheets, indexes 9 to 3 go.
    if (deleteUnused)
        for (int i = std::min<int>(book.sheetCount(), static_cast<int>(kMaxVouchersPerWorkbook)) - 1;
             i >= static_cast<int>(sheets.size()); --i)
            book.deleteSheet(i);
    return book.save(fileName) ? 0 : -1;
}

std::string VoucherExportName(const std::string& fileName, std::size_t index) {
    if (index == 0) return fileName;
    const auto slash = fileName.find_last_of('/');
    const auto dot = fileName.find_last_of('.');
    // The dot must come after the last slash, or a dot in a folder name would pass for an
    // extension. With index 1, "out.xls" becomes "out_2.xls" and "a.b/out" becomes "a.b/out_2".
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string suffix = "_" + std::to_string(index + 1);
    return hasExt ? fileName.substr(0, dot) + suffix + fileName.substr(dot) : fileName + suffix;
}

// ---- voiding and the payment result ------------------------------------------------------------

VoidOutcome VoidOutcomeOf(const std::vector<std::string>& recordNumbers, const std::vector<VoidEntry>& answer) {
    VoidOutcome outcome;
    std::size_t total = 0;
    std::vector<std::vector<std::string>> numbers;
    for (const auto& joined : recordNumbers) {
        numbers.push_back(split(joined, ",", true));
        total += numbers.back().size();
    }
    std::vector<std::size_t> voidedOf(numbers.size(), 0);
    for (const VoidEntry& entry : answer) {
        // The first record that lists the number owns the entry; a refusal for a number found in
        // no record is dropped, as there is no record to report it under.
        std::optional<std::size_t> owner;
        for (std::size_t r = 0; r < numbers.size() && !owner; ++r)
            if (std::find(numbers[r].begin(), numbers[r].end(), entry.number) != numbers[r].end()) owner = r;
        if (entry.voided) {
            ++outcome.voidedNumbers;
            if (owner) ++voidedOf[*owner];
        } else if (owner) {
            outcome.failures.emplace_back(*owner, entry.reason);
        }
    }
    // The empty check matters: for a record without numbers 0 >= 0 holds, and it would be reported
    // as fully voided.
    for (std::size_t r = 0; r < numbers.size(); ++r)
        if (!numbers[r].empty() && voidedOf[r] >= numbers[r].size()) outcome.fullyVoided.push_back(r);
    // Zero is tested first, so that an empty request gives -1 and not 0. With records "A,B" and
    // "C", where A and B are voided and C is refused, 2 of 3 numbers give 1, with record 0 fully
    // voided and a failure for record 1.
    outcome.result = outcome.voidedNumbers == 0 ? -1 : outcome.voidedNumbers >= total ? 0 : 1;
    return outcome;
}

std::string CapitalAmount(Currency amount) {
    static const char* const digits[] = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};
    static const char* const units[] = {"", "拾", "佰", "仟"};
    static const char* const sections[] = {"", "万", "亿", "万"};
    // The raw value counts ten-thousandths, so after rounding a division by 100 gives exact cents:
    // 1005.50 is 10055000 raw and 100550 cents.
    std::int64_t cents = amount.round2(RoundMode::HalfUp).raw() / 100;
    std::string out;
    // The sign is tested after rounding, so -0.004 becomes zero and gets no minus word.
    if (cents < 0) {
        out = "负";
        cents = -cents;
    }
    const std::int64_t yuan = cents / 100;
    const int jiao = static_cast<int>(cents / 10 % 10), fen = static_cast<int>(cents % 10);
    if (yuan > 0) {
        const std::string text = std::to_string(yuan);
        const std::size_t n = text.size();
        bool zero = false, sectionHasDigit = false;
        for (std::size_t i = 0; i < n; ++i) {
            const int d = text[i] - '0';
            // The digit's place counted from the right: its remainder by 4 picks the unit within a
            // group of four digits, and its quotient picks the group's name.
            const std::size_t p = n - 1 - i;
            if (d == 0) {
                zero = true;
            } else {
                // A run of zeros is only remembered and written as a single 零 before the next
                // other digit, so trailing zeros vanish: 1005 gives 壹仟零伍 and 1000 gives 壹仟.
                if (zero) out += digits[0];
                zero = false;
                out += std::string(digits[d]) + units[p % 4];
                sectionHasDigit = true;
            }
            if (p % 4 == 0 && p > 0) {
                // A group of four zeros writes no name: 100000005 gives 壹亿零伍, without 万.
                if (sectionHasDigit) out += sections[(p / 4) % 4];
                sectionHasDigit = false;
            }
        }
        out += "元";
    }
    // With no yuan either, the text would be empty, so 零元 is added before 整.
    if (jiao == 0 && fen == 0) return (yuan == 0 ? out + "零元" : out) + "整";
    // Without jiao, a 零 marks the gap only when yuan come before it: 1.05 gives 壹元零伍分, but 0.05
    // gives just 伍分.
    if (jiao > 0)
        out += std::string(digits[jiao]) + "角";
    else if (yuan > 0)
        out += digits[0];
    if (fen > 0) return out + digits[fen] + "分";
    // Jiao without fen also closes with 整, so 0.50 gives 伍角整.
    return out + "整";
}

std::int32_t CloudPaymentFlag(Currency balance, const std::vector<std::string>& codes) {
    bool unpaid = false, unclear = false;
    for (const auto& code : codes) {
        if (code == "A1") unpaid = true;
        else if (code != "A2") unclear = true;
    }
    // A negative balance gives 3 whatever the codes say.
    if (balance < Currency()) return 3;
    // At a balance of exactly zero the codes decide, and A1 outweighs an unclear one: two A2 give
    // 1, A2 with an unknown code gives 6, A1 with an unknown code gives 0, and no codes give 3.
    if (balance == Currency()) {
        if (codes.empty()) return 3;
        return unpaid ? 0 : unclear ? 6 : 1;
    }
    // With a balance still owed the result is never 1: even if all codes are A2 it is 0, and 6
    // needs an unknown code with no A1 beside it.
    return !unpaid && unclear ? 6 : 0;
}

}  // namespace qwt::pay
