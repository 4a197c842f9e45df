#pragma once
// The dialogs the report fill view opens. Each opener is defined in its own dialog's file; they
// meet here so that the view and the dialogs can be written apart.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjrecords.h"
#include "platform/win/winmsg.h"

namespace qwt::wagetax::views {

// What the fill view answers a record editor that steps through the grid: the record now
// focused (none when the grid has none) and whether it is the last or the first one.
struct EditorNavigation {
    ComPtr<IQWT_YKYJ_TaxItem> record;
    bool atEnd = true;
    bool atStart = true;
};
// The editor saved: 1 after an update in place, 0 after an insert.
using EditorChangedFn = std::function<void(std::int32_t inPlace)>;
// The editor moves forward (true) or backward (false) through the grid's records.
using EditorNavigateFn = std::function<EditorNavigation(bool forward)>;

// The per-person record editor and the summary-declaration record editor. Mode 0 adds (no
// record), 1 edits, -1 only shows; funcCode is the view's host function code. Answer 0 when at
// least one save succeeded while the editor was open, -1 otherwise. onNavigate is empty when
// adding. The summary editor takes the summary item manager (it asks the manager's interfaces).
std::int32_t ShowYKYJReportEdit(const ComPtr<IQWT_YKYJ_TaxItemManager>& manager,
                                const ComPtr<IQWT_YKYJ_TaxItem>& record, std::int32_t mode,
                                const std::string& funcCode, EditorChangedFn onChanged,
                                EditorNavigateFn onNavigate);
std::int32_t ShowYKYJReportHzEdit(const ComPtr<IBusinessObject>& manager,
                                  const ComPtr<IQWT_YKYJ_TaxItem>& record, std::int32_t mode,
                                  const std::string& funcCode, EditorChangedFn onChanged,
                                  EditorNavigateFn onNavigate);

// The yearly basic-deduction confirmation list (modal), opened from the fill view's menu with
// flag 0 and from the start-up notices.
void ShowJcfy6wkcqr(win::WinHandle notifyWindow, QWidget* owner, std::int32_t flag);
// The start-up check the fill view runs once after its first load of wages or commissions.
void PromptJcfy6wConfirm(win::WinHandle notifyWindow, const std::string& sdyf, QWidget* fillView);

// The special-deduction prefill: the consent and scope dialog (scope 1 all payees, 2 the
// selected rows; answers 1 on OK) and the check-result dialog (false: the prefill is cancelled).
std::int32_t ShowYKYJSelect(std::int32_t& scope, bool& confirmed, std::string& message);
bool ShowYKYJCheckRes(const std::vector<std::string>& lines);

// The import-mode dialog of cumulative labour remuneration: on OK true with the month text and
// the mode (2 import a workbook, 3 generate zero-income records); otherwise false, mode 0.
bool ShowLaborPromtImp(std::string& month, std::int32_t& mode,
                       const ComPtr<IQWT_YKYJ_TaxItemManager>& manager);

}  // namespace qwt::wagetax::views
