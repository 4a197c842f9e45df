/*
 * Drives the dialog over three stages that share one working copy. The first showing has the
 * manager create a record of the same item code and fills it from the caller's record; each
 * recalculation moves the typed amounts into the copy, lets the copy compute and reloads the
 * fields; saving verifies the copy before the caller's record is touched. A small adapter lets the
 * form treat wage and equity-incentive records alike. If the copy cannot be made, the later stages
 * find it empty and do no work on it.
 */
#include "wagetax/views/sredetailsedit.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/ykyjitems.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/json.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/viewservices.h"
#include "viewfw/failurereport.h"

namespace qwt::wagetax::views {

namespace sredetails_detail {

// The six amounts of a wage or an equity-incentive record, alike on both.
struct Details {
    ComPtr<IQWT_YKYJ_TaxItemGZXJ> wage;
    ComPtr<IQWT_YKYJ_TaxItemGQJL> equity;
    // Has to be true before an accessor is used: with both pointers empty they would go through
    // the null equity pointer.
    explicit operator bool() const { return wage || equity; }
    Currency JNTS() const { return wage ? wage->GetJNTS() : equity->GetJNTS(); }
    Currency JWTS() const { return wage ? wage->GetJWTS() : equity->GetJWTS(); }
    Currency JNZF() const { return wage ? wage->GetJNZF() : equity->GetJNZF(); }
    Currency JWZF() const { return wage ? wage->GetJWZF() : equity->GetJWZF(); }
    Currency GZTS() const { return wage ? wage->GetGZTS() : equity->GetGZTS(); }
    Currency SRZE() const { return wage ? wage->GetSRZE() : equity->GetSRZE(); }
    // The setters can be const because they change the record behind the pointer, not this struct.
    void SetJNTS(Currency v) const { wage ? wage->SetJNTS(v) : equity->SetJNTS(v); }
    void SetJWTS(Currency v) const { wage ? wage->SetJWTS(v) : equity->SetJWTS(v); }
    void SetJNZF(Currency v) const { wage ? wage->SetJNZF(v) : equity->SetJNZF(v); }
    void SetJWZF(Currency v) const { wage ? wage->SetJWZF(v) : equity->SetJWZF(v); }
};

// Only a wage record of the wage item and an equity-incentive record of its item carry the six.
Details DetailsOf(IQWT_YKYJ_TaxItem* record) {
    Details d;
    if (!record) return d;
    std::string sdxm, wageCode = "0101", equityCode = "0109";
    record->GetSDXM(sdxm);
    try {
        auto dict = viewfw::GetSDXMCodeDict();
        dict->Get0101DM(wageCode);
        dict->Get0109DM(equityCode);
    } catch (const std::exception& e) {
        // Without the dictionary the items' usual codes stand.
        LogError(std::string("[TfrmYKYJSREDetailsEdit]") + e.what());
    }
    ComPtr<IQWT_YKYJ_TaxItem> held(record);
    // The item code decides which interface is asked for. With the usual codes, "0101" fills wage,
    // "0109" fills equity, and "0103" fills neither, so the result tests false.
    if (sdxm == wageCode) d.wage = held.as<IQWT_YKYJ_TaxItemGZXJ>();
    else if (sdxm == equityCode) d.equity = held.as<IQWT_YKYJ_TaxItemGQJL>();
    return d;
}

}  // namespace sredetails_detail

namespace sdd = sredetails_detail;

ComPtr<IQWT_YKYJ_Jcfy6wManager> YKYJ_KC6WManager() {
    // The static slot outlives the call, so the helper is given the same one on each request.
    static IInterface* slot = nullptr;
    return getGuardedSingleton<IQWT_YKYJ_Jcfy6wManager>("创建预扣预缴扣除6W管理接口失败！", "[YKYJ_KC6WManager]",
                                                       slot);
}

TfrmYKYJSREDetailsEdit::TfrmYKYJSREDetailsEdit(IQWT_YKYJ_TaxItemManager* manager, IQWT_YKYJ_TaxItem* record,
                                               QWidget* parent)
    : viewfw::TfrmSREDetailsForm(parent), manager_(manager), record_(record) {}

TfrmYKYJSREDetailsEdit::~TfrmYKYJSREDetailsEdit() = default;

void TfrmYKYJSREDetailsEdit::FormShow() {
    viewfw::Tfrm_CustomedDlg::FormShow();
    if (initialized_) return;
    // Set before Init runs, so a later show event neither repeats a failed attempt nor overwrites
    // typed values with a fresh copy.
    initialized_ = true;
    if (Init()) LoadFields();
}

bool TfrmYKYJSREDetailsEdit::Init() {
    try {
        if (!manager_ || !record_) throw std::runtime_error("所得项目对象不存在");
        std::string sdxm;
        record_->GetSDXM(sdxm);
        ComPtr<IQWT_YKYJ_TaxItem> copy;
        if (manager_->NewTaxItem(copy, sdxm) != 0 || !copy)
            throw std::runtime_error("创建TaxItemManager.NewTaxItem所得项目[" + sdxm + "]对象失败！");
        copy->CopyFrom(record_.get());
        // Assigned only after CopyFrom has returned; an exception before that leaves copy_ empty,
        // which the other methods test for.
        copy_ = copy;
        return true;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "TfrmYKYJSREDetailsEdit.Init", e);
        return false;
    }
}

void TfrmYKYJSREDetailsEdit::LoadFields() {
    if (!copy_) return;
    std::string gh, xm, zzlx, zzhm, typeName;
    copy_->GetGH(gh);
    copy_->GetXM(xm);
    copy_->GetZZLX(zzlx);
    copy_->GetZZHM(zzhm);
    try {
        viewfw::GetZZLXCodeDict()->GetNameByCode(zzlx, typeName);
    } catch (const std::exception& e) {
        // A failed name lookup is reported, but the remaining fields are still filled.
        viewfw::ReportActionFailure(viewfw::kOpenAction, "TfrmYKYJSREDetailsEdit.LoadFields", e);
    }
    ShowHead(gh, xm, typeName, zzhm, formatDateTime("yyyy.mm.dd", copy_->GetQSRQ()),
             formatDateTime("yyyy.mm.dd", copy_->GetZZRQ()));
    const sdd::Details d = sdd::DetailsOf(copy_.get());
    // For a record of another item the head is shown and the amount fields stay as they are.
    if (!d) return;
    edtJNZF->SetAmount(d.JNZF());
    edtJWZF->SetAmount(d.JWZF());
    edtSRE->SetAmount(d.SRZE());
    edtJNTS->SetAmount(d.JNTS());
    edtJWTS->SetAmount(d.JWTS());
    edtTS->SetAmount(d.GZTS());
}

// Writes only the four inputs; SRZE and GZTS are displayed from the copy and never taken from the
// form. An exception from a field can leave the copy partly updated, but not the caller's record,
// and both callers catch it.
void TfrmYKYJSREDetailsEdit::StoreEdits() {
    const sdd::Details d = sdd::DetailsOf(copy_.get());
    if (!d) return;
    d.SetJNZF(edtJNZF->RequireAmount());
    d.SetJWZF(edtJWZF->RequireAmount());
    d.SetJNTS(edtJNTS->RequireAmount());
    d.SetJWTS(edtJWTS->RequireAmount());
}

void TfrmYKYJSREDetailsEdit::edtJNTSExit() {
    try {
        if (!copy_) return;
        StoreEdits();
        // Calc needs the stored inputs, and the reload after it brings its results into the
        // fields.
        copy_->Calc("");
        LoadFields();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("计算", "TfrmYKYJSREDetailsEdit.edtJNTSExit", e);
    }
}

bool TfrmYKYJSREDetailsEdit::DoSetVerifyInfos() {
    std::string text;
    copy_->GetErrorMsg(text);
    return SetVerifyHints(text);
}

void TfrmYKYJSREDetailsEdit::btnSaveClick() {
    TraceScope trace("TfrmYKYJSREDetailsEdit.btnSaveClick");
    try {
        if (!copy_) throw std::runtime_error("所得项目对象不存在");
        StoreEdits();
        ClearVerifyHints();
        // The messages are fetched only when Verify returns -1. In that case the result of
        // DoSetVerifyInfos decides: true lets the save go on, false keeps the dialog open with the
        // caller's record unchanged.
        const bool passed = copy_->Verify("") != -1 || DoSetVerifyInfos();
        if (!passed) return;
        // Updates the caller's record object in memory; no manager is asked here to store it.
        record_->CopyFrom(copy_.get());
        GetUIService()->ShowInfo("修改成功！", 0);
        close();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("保存", "TfrmYKYJSREDetailsEdit.btnSaveClick", e);
    }
}

void ShowYKYJSREDetailsEdit(IQWT_YKYJ_TaxItemManager* manager, IQWT_YKYJ_TaxItem* record) {
    TraceScope trace("ShowYKYJSREDetailsEdit");
    try {
        TfrmYKYJSREDetailsEdit dlg(manager, record);
        dlg.ShowModal();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowYKYJSREDetailsEdit", e);
    }
}

}  // namespace qwt::wagetax::views
