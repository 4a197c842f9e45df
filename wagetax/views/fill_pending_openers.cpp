// Stand-ins for the dialogs the report fill view opens that live in other files of this library
// on other branches; each answers as its dialog would when cancelled.
#include "wagetax/views/fillopeners.h"

namespace qwt::wagetax::views {

std::int32_t ShowYKYJReportEdit(const ComPtr<IQWT_YKYJ_TaxItemManager>&, const ComPtr<IQWT_YKYJ_TaxItem>&,
                                std::int32_t, const std::string&, EditorChangedFn, EditorNavigateFn) {
    return -1;
}
std::int32_t ShowYKYJReportHzEdit(const ComPtr<IBusinessObject>&, const ComPtr<IQWT_YKYJ_TaxItem>&, std::int32_t,
                                  const std::string&, EditorChangedFn, EditorNavigateFn) {
    return -1;
}
void ShowJcfy6wkcqr(win::WinHandle, QWidget*, std::int32_t) {}
void PromptJcfy6wConfirm(win::WinHandle, const std::string&, QWidget*) {}
std::int32_t ShowYKYJSelect(std::int32_t&, bool& confirmed, std::string& message) {
    confirmed = false;
    message.clear();
    return 2;
}
bool ShowYKYJCheckRes(const std::vector<std::string>&) { return false; }
bool ShowLaborPromtImp(std::string&, std::int32_t& mode, const ComPtr<IQWT_YKYJ_TaxItemManager>&) {
    mode = 0;
    return false;
}

}  // namespace qwt::wagetax::views
