#pragma once
// Telling the user that something they started failed. Every catch block of an action the user
// started (a button, a menu, a double click, a dialog's OK, an import or export they chose)
// ends in ReportActionFailure; a catch that only logs is left for work nobody asked for.
#include <exception>
#include <string>

namespace qwt {
struct IUIService;
}

namespace qwt::viewfw {

// Logs "[where]reason" (where may come with its brackets) and shows "<action>失败：<reason>" in
// an error box of the host's UI service. A reason that already begins with "<action>失败" is shown as it is; one without any
// Chinese (a library's own English text, an empty one) is not shown to the user, who reads
// "<action>失败：程序内部错误，详情请查看日志。" instead. Never raises: it runs inside catch blocks.
// The box comes from ui when given (a page handed its services), else from the host's "Default".
void ReportActionFailure(const std::string& action, const std::string& where, const std::string& reason,
                         IUIService* ui = nullptr);
void ReportActionFailure(const std::string& action, const std::string& where, const std::exception& e,
                         IUIService* ui = nullptr);
// For catch (...): the current exception's message when it is a std::exception.
void ReportActionFailure(const std::string& action, const std::string& where);

// The portal refused to open a function the user asked for: tells "打开功能失败：" with the
// reason the portal left in the parameters it was given ("ExecuteMsg"), or a plain one when it
// left none.
void ReportRefusedOpen(const std::string& params, const std::string& where);

// The text ReportActionFailure shows, for tests and for callers that word the box themselves.
std::string ActionFailureText(const std::string& action, const std::string& reason);

// A record's refusal of what the clerk typed into a column, for the clerk: the record layer names
// its class and property ("给[<class>.SRE]属性赋值异常，[abc]不是正确的金额数据格式。"),
// which the clerk cannot act on; the column's caption stands in their place
// ("【本期收入】：[abc]不是正确的金额数据格式。"). Any other text, or no caption, leaves it as it is.
std::string CellRefusalText(const std::string& reason, const std::string& caption);

// The action name of a view or dialog that could not open.
inline constexpr const char* kOpenAction = "打开功能";

}  // namespace qwt::viewfw
