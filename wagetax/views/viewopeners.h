#pragma once
// What every view file of this library shares: the openers of the views (each defined in its
// view's own file) and the accessors of the living instances of the views that exist once at a
// time. The openers place their view in the given container; each answers the view's window
// handle, or -1 when none was made.
#include <QWidget>
#include <cstdint>
#include <string>

#include "platform/win/winmsg.h"
#include "viewfw/baseforms.h"

namespace qwt::wagetax::views {

// The main view of comprehensive income, owned by the application (the host embeds it).
win::WinHandle ShowFillYKYJReport(std::int32_t hostArgument);
// The income-item and attached-schedule choices, inside the main view.
win::WinHandle ShowSelectSDXMView(std::int32_t hostArgument, QWidget* container);
win::WinHandle ShowSelectFuBView(std::int32_t hostArgument, QWidget* container, const std::string& params);
// The tax calculation view (params: its key "Manual").
win::WinHandle ShowCalcTaxInfo(std::int32_t hostArgument, QWidget* container, const std::string& params);
// The declaration view.
win::WinHandle ShowReportDeclare(std::int32_t hostArgument, QWidget* container);
// Runs the function named by the parameter text's "Code": a view placed in the container (its
// handle) or a host function (-1).
win::WinHandle ExecuteYKYJFunction(std::int32_t hostArgument, QWidget* container, std::string& params);

// The living instances; nullptr when none.
viewfw::Tfrm_ViewBase* LivingSelectSDXMView();
viewfw::Tfrm_ViewBase* LivingSelectFuBView();
viewfw::Tfrm_ViewBase* LivingCalcTaxView();
viewfw::Tfrm_ViewBase* LivingReportDeclareView();

// The prompts of the special additional deductions other views call: the check before the tax
// calculation (1 go on, 2 back to the wage records) and the reminder of the wage fill view.
std::int32_t ShowYkyjZxfjkcTS();
void ShowZxfjkcHintInZCGZXJ();

}  // namespace qwt::wagetax::views
