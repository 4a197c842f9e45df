/*
 * Edits the day and payment figures of one wage-like record on a working copy, so the caller's
 * record changes only on a successful save. FormShow builds the copy once through Init, and
 * LoadFields shows it. edtJNTSExit stores the four entries in the copy, recalculates it and
 * reloads the controls; btnSaveClick stores them again, verifies the copy and copies it over the
 * record. FiguresOf chooses the record type's interface, so loading and storing need no code per
 * type.
 */
#include "nonres/views/sredetails.h"

#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/nonresitems.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "viewfw/failurereport.h"
#include "viewfw/viewservices.h"

namespace qwt::nonres::views {

namespace sredetails {

// The six figures of the three wage-like record types, alike on each.
struct Figures {
    // FiguresOf sets at most one of the three pointers; with none set the object tests false.
    ComPtr<IQWT_FJM_TaxItemWJRZCGZXJ> wage;
    ComPtr<IQWT_FJM_TaxItemWJRYSYJJ> bonus;
    ComPtr<IQWT_FJM_TaxItemGPQQXQSR> option;
    explicit operator bool() const { return wage || bonus || option; }
    // Calls f on the one pointer that is set. The last branch takes option untested, so callers
    // check the bool first, as LoadFields and StoreEdits do.
    template <class F>
    auto Read(F f) const {
        return wage ? f(wage.get()) : bonus ? f(bonus.get()) : f(option.get());
    }
    Currency JNTS() const { return Read([](auto* r) { return r->GetJNTS(); }); }
    Currency JWTS() const { return Read([](auto* r) { return r->GetJWTS(); }); }
    Currency JNZF() const { return Read([](auto* r) { return r->GetJNZF(); }); }
    Currency JWZF() const { return Read([](auto* r) { return r->GetJWZF(); }); }
    Currency GZTS() const { return Read([](auto* r) { return r->GetGZTS(); }); }
    Currency SRZE() const { return Read([](auto* r) { return r->GetSRZE(); }); }
    void Set(Currency jnts, Currency jwts, Currency jnzf, Currency jwzf) const {
        Read([&](auto* r) {
            r->SetJNTS(jnts);
            r->SetJWTS(jwts);
            r->SetJNZF(jnzf);
            r->SetJWZF(jwzf);
            return 0;
        });
    }
};

// Only a record of its type's own income item carries the figures.
Figures FiguresOf(IQWT_FJM_TaxItem* record) {
    Figures f;
    if (!record) return f;
    std::string sdxm, wageCode = "0102", bonusCode = "0104", optionCode = "0109";
    record->GetSDXM(sdxm);
    try {
        auto dict = viewfw::GetSDXMCodeDict();
        dict->Get0102DM(wageCode);
        dict->Get0104DM(bonusCode);
        dict->Get0109DM(optionCode);
    } catch (const std::exception& e) {
        // Without the dictionary the items' usual codes stand.
        LogError(std::string("[TfrmFJMSREDetailsEdit]") + e.what());
    }
    ComPtr<IQWT_FJM_TaxItem> held(record);
    // The item code decides, not the interfaces the record supports. A code that matches none of
    // the three leaves the result empty.
    if (sdxm == wageCode)
        f.wage = held.as<IQWT_FJM_TaxItemWJRZCGZXJ>();
    else if (sdxm == bonusCode)
        f.bonus = held.as<IQWT_FJM_TaxItemWJRYSYJJ>();
    else if (sdxm == optionCode)
        f.option = held.as<IQWT_FJM_TaxItemGPQQXQSR>();
    return f;
}

}  // namespace sredetails

TfrmFJMSREDetailsEdit::TfrmFJMSREDetailsEdit(IQWT_FJM_TaxItemManager* manager, IQWT_FJM_TaxItem* record,
                                             QWidget* parent)
    : viewfw::TfrmSREDetailsForm(parent), manager_(manager), record_(record) {
    setObjectName(QStringLiteral("frmFJMSREDetailsEdit"));
}

TfrmFJMSREDetailsEdit::~TfrmFJMSREDetailsEdit() = default;

void TfrmFJMSREDetailsEdit::FormShow() {
    viewfw::TfrmSREDetailsForm::FormShow();
    if (initialized_) return;
    // Set before Init, so a later show neither retries a failed Init nor replaces a copy that
    // already holds edits.
    initialized_ = true;
    if (Init()) LoadFields();
}

bool TfrmFJMSREDetailsEdit::Init() {
    try {
        if (!manager_ || !record_) throw std::runtime_error("所得项目对象不存在");
        std::string sdxm;
        record_->GetSDXM(sdxm);
        ComPtr<IQWT_FJM_TaxItem> copy;
        // Created for the record's own item code, which FiguresOf later reads from the copy to
        // choose the interface.
        if (manager_->NewTaxItem(copy, sdxm) != 0 || !copy)
            throw std::runtime_error("创建TaxItemManager.NewTaxItem所得项目[" + sdxm + "]对象失败！");
        copy->CopyFrom(record_.get());
        // Assigned last: if anything above throws, copy_ stays null, which LoadFields, edtJNTSExit
        // and btnSaveClick test for.
        copy_ = copy;
        return true;
    } catch (const std::exception& e) {
        // The dialog stays empty; only the log tells why.
        LogError(std::string("[TfrmFJMSREDetailsEdit.Init]") + e.what());
        return false;
    }
}

void TfrmFJMSREDetailsEdit::LoadFields() {
    if (!copy_) return;
    std::string gh, xm, zzlx, zzhm, typeName;
    copy_->GetGH(gh);
    copy_->GetXM(xm);
    copy_->GetZZLX(zzlx);
    copy_->GetZZHM(zzhm);
    try {
        if (auto dict = viewfw::GetZZLXCodeDict()) dict->GetNameByCode(zzlx, typeName);
    } catch (const std::exception& e) {
        // Filling the view, not an action of the user's: the control keeps what it showed and the log
        // keeps why; the user's next action on it reports its own failure.
        LogError(std::string("[TfrmFJMSREDetailsEdit.LoadFields]") + e.what());
    }
    ShowHead(gh, xm, typeName, zzhm, formatDateTime("yyyy.mm.dd", copy_->GetQSRQ()),
             formatDateTime("yyyy.mm.dd", copy_->GetZZRQ()));
    const auto f = sredetails::FiguresOf(copy_.get());
    if (!f) return;
    // edtTS and edtSRE only display: StoreEdits never writes them back, so a reload replaces
    // whatever they show with the copy's values.
    edtTS->SetAmount(f.GZTS());
    edtJNTS->SetAmount(f.JNTS());
    edtJWTS->SetAmount(f.JWTS());
    edtSRE->SetAmount(f.SRZE());
    edtJNZF->SetAmount(f.JNZF());
    edtJWZF->SetAmount(f.JWZF());
}

void TfrmFJMSREDetailsEdit::StoreEdits() {
    const auto f = sredetails::FiguresOf(copy_.get());
    if (!f) return;
    // All four amounts are read before Set starts, so an exception from one of them leaves every
    // figure of the copy unchanged.
    f.Set(edtJNTS->RequireAmount(), edtJWTS->RequireAmount(), edtJNZF->RequireAmount(), edtJWZF->RequireAmount());
}

// Stores all four entries, not just JNTS, because the calculation works on the whole copy. When it
// fails, the copy keeps the entries just stored and the controls keep what was typed, since
// LoadFields is skipped.
void TfrmFJMSREDetailsEdit::edtJNTSExit() {
    try {
        if (!copy_) return;
        StoreEdits();
        // A calculation that failed leaves no figures to show: the user is told instead.
        if (copy_->CalcTax("") != 0) {
            std::string reason;
            copy_->GetErrorMsg(reason);
            viewfw::ReportActionFailure("计算", "TfrmFJMSREDetailsEdit.edtJNTSExit",
                                        reason.empty() ? "税款计算失败，请核对填写的数据。" : reason);
            return;
        }
        LoadFields();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("计算", "TfrmFJMSREDetailsEdit.edtJNTSExit", e);
    }
}

void TfrmFJMSREDetailsEdit::btnSaveClick() {
    TraceScope trace("TfrmFJMSREDetailsEdit.btnSaveClick");
    try {
        if (!copy_) throw std::runtime_error("所得项目对象不存在");
        // Stored again here, so the save doesn't depend on an exit handler having run for the last
        // entry.
        StoreEdits();
        ClearVerifyHints();
        if (copy_->Verify("") != 0) {
            std::string text;
            copy_->GetErrorMsg(text);
            // A non-zero verdict ends the save only when SetVerifyHints returns false; when it
            // returns true the copy is still taken over.
            if (!SetVerifyHints(text)) return;
        }
        record_->CopyFrom(copy_.get());
        // Set only after CopyFrom has returned, so a copy that throws leaves Saved() false and the
        // dialog open.
        saved_ = true;
        GetUIService()->ShowInfo("修改成功！", 0);
        close();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("保存", "TfrmFJMSREDetailsEdit.btnSaveClick", e);
    }
}

// The result comes from Saved(), not from how the dialog was closed. Cancelling, a failed Init and
// an exception while opening all give 0.
int ShowFJMSREDetailsEdit(IQWT_FJM_TaxItemManager* manager, IQWT_FJM_TaxItem* record) {
    TraceScope trace("ShowFJMSREDetailsEdit");
    try {
        TfrmFJMSREDetailsEdit dlg(manager, record);
        dlg.ShowModal();
        return dlg.Saved() ? 1 : 0;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowFJMSREDetailsEdit", e);
        return 0;
    }
}

}  // namespace qwt::nonres::views
