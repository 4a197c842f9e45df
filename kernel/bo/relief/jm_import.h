#pragma once
// The exemption schedule's import, shared by the families that keep the schedule: a filled copy of
// the import template (data sheet of eight captions) read into lines, the lines grouped into payee
// summaries and checked, the accepted summaries handed back and a report file named in the error
// information (code 2). The family supplies its records, held summaries, month, texts and ceiling.
#include <cstdint>
#include <optional>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/schedjm.h"
#include "kernel/rtl/currency.h"

namespace qwt {

namespace jm {

// The data sheet's captions, columns 0 to 7.
inline constexpr const char* kImportHeaders[] = {"*姓名",     "*证件类型", "*证件号码", "*所得项目",
                                                 "*减免方式", "*减免事项", "*减免性质", "*减免税额（免税收入）"};
inline constexpr int kImportColumns = 8;

// The details one summary may hold.
inline constexpr int kMaxDetailsPerSummary = 5;

// "减免税额" for mode 0, "免税收入" for any other mode.
const char* ModeText(std::int32_t jmfs);
// 0 or 1 for the two mode texts, -1 for any other text.
std::int32_t ModeOfText(const std::string& text);

// An amount cell's text: a plain decimal number (sign, digits, at most four decimals, the places
// the money type holds); none for anything else, so that nothing is silently cut.
std::optional<Currency> ParseAmountText(const std::string& text);

// Appends one line of the import report's errors: each line ends with a line break and is set
// apart from the one before by a further one.
void AppendErrorLine(std::string& errors, const std::string& line);

}  // namespace jm

// What the family's manager lends the import.
class JMImportHost {
public:
    virtual std::string Tag(const char* operation) = 0;  // "<manager class>.<operation>"
    virtual ComPtr<IQWT_JMItem> NewLine() = 0;
    virtual ComPtr<IQWT_JMItems> NewLines() = 0;
    virtual ComPtr<IQWT_JMSummary> NewSummary() = 0;
    // The month's held summaries of the mode (0 reductions, 1 exempt income); none when absent.
    virtual IQWT_JMSummarys* Held(std::int32_t jmfs) = 0;
    // The disabled/elderly/bereaved ceiling: 0 within it, else -1 with the message in the error.
    virtual std::int32_t CheckCeiling(IQWT_JMSummary* summary) = 0;
    virtual ComPtr<INsrItems> Payees() = 0;  // the staff register's loaded payees
    virtual std::string LineMonth() = 0;     // the month the lines are made for
    // The income item's code for the sheet's text; empty when it names none.
    virtual std::string IncomeItemCode(ISDXMCodeDict* items, const std::string& text) = 0;
    // Why lines of the income item are not imported at all; empty when they are.
    virtual std::string ItemRefusal(const std::string&) { return {}; }
    // The refusal of a line whose payee, item and mode carry no amount.
    virtual std::string NoAmountMessage(const std::string& xm, const std::string& typeName, const std::string& zzhm,
                                        const std::string& sdxm) = 0;
    // The amount column as the messages name it, and the refusal of an amount that is no number;
    // a negative amount is refused as "【<label>】不能小于零。".
    virtual std::string AmountLabel() { return "减免税额"; }
    virtual std::string AmountNotNumberMessage() { return "【减免税额】必须是数字。"; }
    // The report: the counts block, then the errors.
    virtual std::string Report(int read, int accepted, const std::string& errors) = 0;

protected:
    ~JMImportHost() = default;
};

// Reads fileName into list (cleared first); 0 with code 2 and the report file's path in error, or
// -1 with the reason (code 1, or 1000001 for a caught exception). view must not be none.
std::int32_t JMImportFromFile(JMImportHost& host, IErrorInfo* error, const std::string& fileName,
                              IQWT_JMSummarys* list, IProgressView* view);

}  // namespace qwt
