/*
 * Gives the yearly basic-deduction dialogs their periods, dictionary names, progress view and
 * messages. The lookups take a global service where there is one and answer with an empty text or
 * a null pointer where there is none, so callers need no checks of their own before asking.
 */
#include "wagetax/views/jcfy_support.h"

#include <exception>
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/info/errorinfo.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/payees.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/viewsupport.h"

namespace qwt::wagetax::views::jcfy {

std::string TaxYear() {
    // An income month of "202101" gives "2021". Without business info the month stays empty, and
    // so does the result, as substr from position 0 is valid on an empty string.
    std::string month;
    if (auto business = GetGlobalSystemBusinessInfo()) business->GetSDYF(month);
    return month.substr(0, 4);
}

std::string CurrentMonth() {
    std::string month;
    if (auto business = GetGlobalSystemBusinessInfo()) business->GetDQYF(month);
    return month;
}

ComPtr<IProgressView> ProgressView() {
    ComPtr<IProgressView> view;
    if (auto ui = GetUIService()) ui->GetProgressView(view);
    return view;
}

// One match among the four codes is enough; a text that matches none is left to the caller as an
// ordinary error.
bool IsClosedYearAnswer(const std::string& text) {
    for (const char* code : {"DC_BUSINESS_ERROR_ZHSDYKYJ_KCXXCJND_EMPTY", "DC_BUSINESS_ERROR_ZHSDYKYJ_XSKCND_BZFWN",
                             "DC_BUSINESS_ERROR_ZHSDYKYJ_SFQYGJSJ_PZEMPTY", "DC_BUSINESS_ERROR_ZHSDYKYJ_QYGJSJ_BKCJ"})
        if (sameText(text, code)) return true;
    return false;
}

std::string ErrorOf(IQWT_YKYJ_Jcfy6wManager* manager) { return support::ErrorOf(manager); }

std::string DocTypeName(const std::string& code) {
    std::string name;
    try {
        if (auto dict = viewfw::GetZZLXCodeDict()) dict->GetNameByCode(code, name);
    } catch (const std::exception& e) {
        // A name looked up for display: it stays empty, as for an unknown code.
        LogError(std::string("[DocTypeName]") + e.what());
    }
    return name;
}

std::string CountryName(const std::string& code) {
    std::string name;
    try {
        if (auto dict = viewfw::GetGJDQCodeDict()) dict->GetNameByCode(code, name);
    } catch (const std::exception& e) {
        // A name looked up for display: it stays empty, as for an unknown code.
        LogError(std::string("[CountryName]") + e.what());
    }
    return name;
}

void ShowRefusedSummary(int saved, IQWT_YKYJ_Jcfy6wItems* failed) {
    // A null list counts as nobody refused. With five saved and two refused, the heading reads 5
    // in all, 3 successful and 2 failed.
    const int refused = failed ? failed->GetCount() : 0;
    if (refused == 0) return;
    std::string text = Format("本次共保存%d位纳税人的确认结果，其中成功%d位，失败%d位。失败清单如下：", saved,
                              saved - refused, refused);
    for (int i = 0; i < refused; ++i) {
        ComPtr<IQWT_YKYJ_Jcfy6wItem> item;
        failed->GetJcfy6wItem(i, item);
        ComPtr<INsrItem> payee;
        if (item) item->GetNsrItem(payee);
        // Such an item still counts in the heading's figures but gets no line of its own.
        if (!payee) continue;
        std::string xm, zzhm;
        payee->GetXM(xm);
        payee->GetZZHM(zzhm);
        text += "\r\n" + Format("姓名[%s]证件号码[%s]", xm, zzhm);
    }
    std::string file;
    GetBaseFuncs()->GetTempFileName(".~tmp", file);
    // SetError receives the file's name, not the text, so the file has to be written before the
    // message is shown.
    SavePrivateFile(file, text);
    auto info = makeCom<TErrorInfo>();
    info->SetError(2, file);
    viewfw::ShowResultMessage("提示", info.get(), "关闭");
}

void NotifyMainView(win::WinHandle window) {
    // Tfrm_YKYJView_Main::event answers this message by reloading its data, its step hints and its
    // choice views.
    if (window) win::PostWinMessage(window, win::msg::Msg35225, 0, 0);
}

}  // namespace qwt::wagetax::views::jcfy
