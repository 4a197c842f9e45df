#pragma once
// What the yearly basic-deduction dialogs share: the list service, the periods they compare, the
// channel's closed-year answers, the summary of refused payees and the main view's refresh.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/ykyjcalc.h"
#include "platform/win/winmsg.h"

namespace qwt::wagetax::views::jcfy {

// The first four characters of the current income month.
std::string TaxYear();
// The current month "yyyyMM" of the system's periods.
std::string CurrentMonth();
// The host's progress view (none when the UI service has none).
ComPtr<IProgressView> ProgressView();
// Whether a save's error text is one of the channel's answers that the year is closed to changes.
bool IsClosedYearAnswer(const std::string& text);
// The error text of the list service's last failure.
std::string ErrorOf(IQWT_YKYJ_Jcfy6wManager* manager);
// The names of a payee's document type and nationality in their dictionaries.
std::string DocTypeName(const std::string& code);
std::string CountryName(const std::string& code);
// After a save of `saved` items of which `failed` were refused: the summary with one line per
// refused payee, shown through a temporary file; nothing when none was refused.
void ShowRefusedSummary(int saved, IQWT_YKYJ_Jcfy6wItems* failed);
// Posts the main view's refresh to the window (nothing for none).
void NotifyMainView(win::WinHandle window);

}  // namespace qwt::wagetax::views::jcfy
