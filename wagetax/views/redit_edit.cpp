/*
 * Edits one payee's income record in a single form that adapts to the kind of manager it is given.
 * ShowYKYJReportEdit checks the input, then Setup and RunEditor lead to InitObj, which settles the
 * kind and the edited copy, and InitForm, which lays out, binds and fills the controls. Field
 * texts pass through the manager by property path. When adding, a picked payee starts LoadHistory,
 * and the recordExists_ and historyLoaded_ it sets decide whether a save inserts, updates or is
 * refused. After an insert the form empties itself for the next payee.
 */
#include "wagetax/views/redit_edit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/intf/ykyjitems.h"
#include "kernel/log.h"
#include "viewfw/controls/dateedit.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/labelhint.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/viewsupport.h"
#include "viewfw/failurereport.h"

namespace qwt::wagetax::views {

namespace redit_edit_detail {

// CheckData compares the combo's trimmed text with this string as a whole, so the full-width
// dashes have to match the item exactly.
constexpr const char* kPrompt = "－请选择－";
// The remark the basic-deduction confirmation writes itself.
constexpr const char* kJcfyRemark = "上年各月均有申报且全年收入不超过6万元";

std::string Trimmed(const QString& text) { return text.trimmed().toStdString(); }

// The payee's base data on a record.
void AssignPayee(IQWT_YKYJ_TaxItem* record, INsrItem* payee) {
    // A null on either side leaves the record as it was. Otherwise the payee's id and the payee
    // object are set together so that the two agree.
    if (!record || !payee) return;
    std::string nsrid;
    payee->GetNSRID(nsrid);
    record->SetNSRID(nsrid);
    record->SetNsrItem(payee);
}

}  // namespace redit_edit_detail

namespace red = redit_edit_detail;

// Asks the manager which item interface it supports, and the first match decides. A null manager
// or one with none of these interfaces gives Unknown. A new kind needs its own line here, as kind_
// steers the code source, the checks and the history handling.
TReportItemKind ReportItemKindOf(IQWT_YKYJ_TaxItemManager* manager, const std::string& funcCode) {
    if (!manager) return TReportItemKind::Unknown;
    ComPtr<IQWT_YKYJ_TaxItemManager> m(manager);
    if (m.as<IQWT_YKYJ_TaxItemManagerGZXJ>()) return TReportItemKind::Wage;
    // Both labour interfaces lead to the same choice, which funcCode makes: "06-02-06-00" gives
    // LaborAccumulate, a different code LaborGeneral.
    if (m.as<IQWT_YKYJ_TaxItemManagerLWBC>() || m.as<IQWT_YKYJ_TaxItemManagerLWBCAccumulate>())
        return funcCode == "06-02-06-00" ? TReportItemKind::LaborAccumulate : TReportItemKind::LaborGeneral;
    if (m.as<IQWT_YKYJ_TaxItemManagerGCSD>()) return TReportItemKind::Author;
    if (m.as<IQWT_YKYJ_TaxItemManagerTXQSYFSD>()) return TReportItemKind::Royalty;
    if (m.as<IQWT_YKYJ_TaxItemManagerQNJ>()) return TReportItemKind::AnnualBonus;
    if (m.as<IQWT_YKYJ_TaxItemManagerNJLQ>()) return TReportItemKind::Annuity;
    if (m.as<IQWT_YKYJ_TaxItemManagerTQTX>()) return TReportItemKind::EarlyRetire;
    if (m.as<IQWT_YKYJ_TaxItemManagerGQJL>()) return TReportItemKind::Equity;
    if (m.as<IQWT_YKYJ_TaxItemManagerJCLDHTYCXBC>()) return TReportItemKind::Termination;
    if (m.as<IQWT_YKYJ_TaxItemManagerYQFZRSR>()) return TReportItemKind::DeferredPay;
    if (m.as<IQWT_YKYJ_TaxItemManagerDWDJXZGSF>()) return TReportItemKind::LowPriceHouse;
    if (m.as<IQWT_YKYJ_TaxItemManagerNTBC>()) return TReportItemKind::InternalRetire;
    if (m.as<IQWT_YKYJ_TaxItemManagerSSDYXSYYLJ>()) return TReportItemKind::DeferredPension;
    return TReportItemKind::Unknown;
}

TFrm_YJYKReportEdit::TFrm_YJYKReportEdit(QWidget* parent) : TReportEditBase("TFrm_YJYKReportEdit", parent) {
    setObjectName(QStringLiteral("TFrm_YJYKReportEdit"));
    BuildForm();
}

TFrm_YJYKReportEdit::~TFrm_YJYKReportEdit() = default;

// Must run before RunEditor, because InitObj reads manager_, funcCode_, mode_ and source_.
void TFrm_YJYKReportEdit::Setup(const ComPtr<IQWT_YKYJ_TaxItemManager>& manager,
                                const ComPtr<IQWT_YKYJ_TaxItem>& record, std::int32_t mode,
                                const std::string& funcCode, EditorChangedFn onChanged,
                                EditorNavigateFn onNavigate) {
    manager_ = manager;
    funcCode_ = funcCode;
    Attach(record, mode, std::move(onChanged), std::move(onNavigate));
}

std::string TFrm_YJYKReportEdit::ErrorText() const { return support::ErrorOf(manager_.get()); }

// Gives an empty string when there is no business info.
std::string TFrm_YJYKReportEdit::CurrentMonth() const {
    std::string month;
    if (auto business = GetGlobalSystemBusinessInfo()) business->GetSDYF(month);
    return month;
}

// The name stays empty if the dictionary fills nothing in, which CheckBaseData takes as a code
// without base data.
std::string ReportItemName(const std::string& code) {
    std::string name;
    viewfw::GetSDXMCodeDict()->GetNameByCode(code, name);
    return name;
}

// ---- opening ---------------------------------------------------------------------------------

bool TFrm_YJYKReportEdit::CreateEditTaxItem(const std::string& code) {
    TraceScope trace("TFrm_YJYKReportEdit.CreateEditTaxItem");
    try {
        ComPtr<IQWT_YKYJ_TaxItem> made;
        // No manager, a nonzero answer and a null record end in the same exception, which is
        // reported below; the caller sees just false.
        if (!manager_ || manager_->NewTaxItem(made, code) != 0 || !made)
            throw std::runtime_error("创建TaxItemManager.NewTaxItem所得项目[" + code + "]对象失败！");
        // A record taken from the grid needs no history lookup, so the flag that CheckData insists
        // on is set at once. When adding, LoadHistory sets it.
        if (mode_ != remAdd && source_) historyLoaded_ = true;
        AdoptNewRecord(made);
        return true;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "TFrm_YJYKReportEdit.CreateEditTaxItem", e);
        return false;
    }
}

bool TFrm_YJYKReportEdit::InitObj() {
    try {
        kind_ = ReportItemKindOf(manager_.get(), funcCode_);
        // Texts by property need the manager's columns, which its initialisation reads.
        if (!manager_->IsInitialized() && manager_->Init() != 0) return false;
        // sdxm_ has to be settled before CreateEditTaxItem, which asks the manager for a record of
        // that code. Modifying and viewing take it from source_ and fail without one.
        if (mode_ != remAdd) {
            if (!source_) return false;
            source_->GetSDXM(sdxm_);
        } else {
            sdxm_ = NewRecordCode();
            // The general labour item takes its code from the item combo until a record is found.
            codeFromCombo_ = kind_ == TReportItemKind::LaborGeneral;
        }
        if (!CreateEditTaxItem(sdxm_)) return false;
        ShowRegionalTips();
        return true;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "TFrm_YJYKReportEdit.InitObj", e);
        return false;
    }
}

// Rebuilds the suggestions of the three payee boxes from the manager's list. If the query fails
// the boxes stay empty.
void TFrm_YJYKReportEdit::FillPayeeBoxes() {
    for (auto* box : {edtGH, edtXM, edtZZHM}) box->ClearItems();
    candidates_.clear();
    ComPtr<INsrItems> list;
    if (manager_->QueryNsrInfos("", list) != 0 || !list) return;
    for (int i = 0; i < list->GetCount(); ++i) {
        ComPtr<INsrItem> payee;
        list->GetNsrItem(i, payee);
        if (!payee) continue;
        std::string gh, xm, zzhm, py;
        payee->GetGH(gh);
        payee->GetXM(xm);
        payee->GetZZHM(zzhm);
        payee->GetXM_PY(py);
        // The size before the push is the index this payee is about to get, and
        // OnNsrCompleteSelect uses it to find the payee again. It can differ from i, as null
        // entries are skipped: with entry 1 null, entry 2 is stored under index 1.
        const QVariant data(static_cast<int>(candidates_.size()));
        candidates_.push_back(payee);
        const QString key = QString::fromStdString(py);
        // A payee without a work number is not offered in this box. Number 12 with name N appears
        // here as "12[N]" and in the name box as "N[12]", or as plain "N" when the number is
        // empty.
        if (!gh.empty()) edtGH->AddItemWithKey(QString::fromStdString(gh + "[" + xm + "]"), key, data);
        if (!xm.empty())
            edtXM->AddItemWithKey(QString::fromStdString(gh.empty() ? xm : xm + "[" + gh + "]"), key, data);
        edtZZHM->AddItemWithKey(QString::fromStdString(zzhm + "[" + xm + "]"), key, data);
    }
}

bool TFrm_YJYKReportEdit::InitForm() {
    try {
        std::string section, caption;
        manager_->GetSDXM(section);
        NewHintMgr()->AttachToForm(QString::fromStdString(section), this);
        manager_->GetSDXMMC(caption);
        ShowModeTitle(caption);

        edtGH->SetDefaultText(QStringLiteral("请输入工号"));
        edtXM->SetDefaultText(QStringLiteral("请输入姓名"));
        edtZZHM->SetDefaultText(QStringLiteral("请输入证件号码"));
        // The candidates are needed only for adding; in the other modes the payee boxes are
        // disabled further down.
        if (mode_ == remAdd) FillPayeeBoxes();

        jspMain->verticalScrollBar()->setValue(0);
        {
            // sdxmCodes_ runs parallel to the combo's items, so both are emptied together. The
            // blocker keeps the clearing from being taken for a change of item by the user.
            const QSignalBlocker block(cbxSDXM);
            cbxSDXM->clear();
            sdxmCodes_.clear();
        }
        LayoutForItem();

        edtQSRQ->setEnabled(false);
        edtZZRQ->setEnabled(false);
        if (mode_ != remAdd)
            for (QWidget* w : std::initializer_list<QWidget*>{edtGH, edtXM, edtZZHM, cbxSDXM}) w->setEnabled(false);
        // Comes after the layout because viewing mode locks the edits and combos it finds on the
        // form.
        ApplyModeToButtons();

        // The bindings must exist before Refill, which fills the controls through them. The
        // snapshot comes last so that the freshly filled form counts as unchanged.
        BuildBindings();
        Refill();
        TakeSnapshot();
        return true;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "TFrm_YJYKReportEdit.InitForm", e);
        return false;
    }
}

// ---- copies between record and view ------------------------------------------------------------

std::string TFrm_YJYKReportEdit::RecordText(const std::string& prop) {
    // The manager resolves the path against edit_, which lets the base class's binding loops work
    // without knowing the income kind.
    std::string text;
    manager_->GetTextByPropName(edit_.get(), prop, text);
    return text;
}

void TFrm_YJYKReportEdit::SetRecordText(const std::string& prop, const std::string& text) {
    manager_->SetTextByPropName(edit_.get(), prop, text);
}

// Chooses by object name, so renaming one of these combos in the layout changes how it is filled.
// The two formula combos go through ApplyFormulaState along with their amount edit and side
// controls. cbxJCFY reads the path kept in its ExtraTag instead of the bound one, and other combos
// simply select the property's text.
void TFrm_YJYKReportEdit::ShowBoundCombo(kit::TQWTComboBox* c, const std::string& prop) {
    const QString name = c->objectName();
    if (name == QLatin1String("cbxSYGS_GZXJ"))
        ApplyFormulaState(c, Ctl<kit::TQWTEdit>("edtSRE_GZXJ"), Ctl<QWidget>("btnLLMX_GZXJ"), Ctl<QWidget>("Label29"));
    else if (name == QLatin1String("cbxSYGS_GQJL"))
        ApplyFormulaState(c, Ctl<kit::TQWTEdit>("edtSRE_GQJL"), Ctl<QWidget>("btnLLMX_GQJL"), Ctl<QWidget>("Label13"));
    else if (name == QLatin1String("cbxJCFY"))
        SetComboFromProp(c, c->ExtraTag().toStdString());
    else
        SetComboFromProp(c, prop);
}

void TFrm_YJYKReportEdit::SetDataToView(QWidget* sender) {
    TraceScope trace("TFrm_YJYKReportEdit.SetDataToView");
    try {
        if (!edit_) return;
        std::string gh, xm, zzhm, zzlx, zzlxName, code;
        edit_->GetGH(gh);
        edit_->GetXM(xm);
        edit_->GetZZHM(zzhm);
        edit_->GetZZLX(zzlx);
        // The form shows the certificate type by name while the record holds its code;
        // SetViewToData translates back. An empty code leaves the name empty, and CheckData then
        // refuses the save.
        if (!zzlx.empty()) viewfw::GetZZLXCodeDict()->GetNameByCode(zzlx, zzlxName);
        edtGH->SetText(QString::fromStdString(gh));
        edtXM->SetText(QString::fromStdString(xm));
        edtZZHM->SetText(QString::fromStdString(zzhm));
        edtZZLX->setText(QString::fromStdString(zzlxName));
        edtQSRQ->SetDate(edit_->GetQSRQ());
        edtZZRQ->SetDate(edit_->GetZZRQ());
        // While the code comes from the combo, the user's selection leads and is not overwritten
        // from the record. Otherwise the record's item is selected with signals blocked, so that
        // cbxSDXMChange does not take it for a user's choice. A name not in the list gives index
        // -1, no selection.
        if (!codeFromCombo_) {
            edit_->GetSDXM(code);
            const QSignalBlocker block(cbxSDXM);
            cbxSDXM->setCurrentIndex(cbxSDXM->findText(QString::fromStdString(ReportItemName(code))));
        }
        CopyBindingsToView(sender);
        if (kind_ == TReportItemKind::Annuity) {
            std::string lumpSum;
            manager_->GetTextByPropName(edit_.get(), "SFYCXLQ", lumpSum);
            // The two combos depend on the lump-sum answer: "是" disables cbxLQFS and leaves
            // cbb_LQYY enabled, "否" does the reverse, and an empty answer leaves both enabled.
            // Viewing mode is excluded because this would undo the lock on them.
            if (mode_ != remView) {
                Ctl<QWidget>("cbxLQFS")->setEnabled(lumpSum != "是");
                Ctl<QWidget>("cbb_LQYY")->setEnabled(lumpSum != "否");
            }
        }
    } catch (const std::exception& e) {
        // Copied on every keystroke as well as on opening and saving: a box per keystroke would not help.
        LogError(std::string("[TFrm_YJYKReportEdit.SetDataToView]") + e.what());
    }
}

void TFrm_YJYKReportEdit::SetViewToData() {
    TraceScope trace("TFrm_YJYKReportEdit.SetViewToData");
    try {
        if (!edit_) return;
        edit_->SetGH(edtGH->Text().toStdString());
        edit_->SetXM(edtXM->Text().toStdString());
        edit_->SetZZHM(edtZZHM->Text().toStdString());
        std::string zzlx;
        viewfw::GetZZLXCodeDict()->GetCodeByName(edtZZLX->text().toStdString(), zzlx);
        edit_->SetZZLX(zzlx);
        // Clearing the three boxes drops the picked payee; otherwise the assignment below would
        // put that payee back on the record.
        if (red::Trimmed(edtGH->Text()).empty() && red::Trimmed(edtZZHM->Text()).empty() &&
            red::Trimmed(edtXM->Text()).empty())
            payee_ = nullptr;
        // FinishSave reads this tag to choose between refreshing the list and adding to it. Adding
        // with recordExists_ set gives "UPDATE", because the month already holds a record for the
        // payee.
        const bool update = mode_ != remAdd || recordExists_;
        edit_->SetTagValue("SAVETYPE", update ? "UPDATE" : "INSERT");
        if (mode_ == remAdd && payee_) red::AssignPayee(edit_.get(), payee_.get());

        UpdateCodeFromCombo();
        edit_->SetQSRQ(edtQSRQ->Date());
        edit_->SetZZRQ(edtZZRQ->Date());

        std::string code;
        const int at = cbxSDXM->currentIndex();
        // Wage and labour items take their code from the combo, as does a form with codeFromCombo_
        // set; the remaining kinds use the manager's own code.
        const bool fromCombo = codeFromCombo_ || kind_ == TReportItemKind::Wage ||
                               kind_ == TReportItemKind::LaborGeneral || kind_ == TReportItemKind::LaborAccumulate;
        if (fromCombo) {
            // No selection, an index beyond the codes or the please-choose item leaves the code
            // empty.
            if (at >= 0 && at < static_cast<int>(sdxmCodes_.size()) && !ComboPrompt(cbxSDXM->currentText()))
                code = sdxmCodes_[static_cast<std::size_t>(at)];
        } else {
            manager_->GetSDXM(code);
        }
        edit_->SetSDXM(code);
        CopyBindingsToRecord();
    } catch (const std::exception& e) {
        // Copied on every keystroke as well as on saving: the save's checks tell the user.
        LogError(std::string("[TFrm_YJYKReportEdit.SetViewToData]") + e.what());
    }
}

// ---- payee and history ---------------------------------------------------------------------------

void TFrm_YJYKReportEdit::OnNsrCompleteSelect(const QVariant& data) {
    TraceScope trace("TFrm_YJYKReportEdit.OnNsrCompleteSelect");
    try {
        // The data is the index into candidates_ that FillPayeeBoxes stored with the suggestion;
        // one outside the list is ignored.
        const int at = data.toInt();
        if (at < 0 || at >= static_cast<int>(candidates_.size())) return;
        payee_ = candidates_[static_cast<std::size_t>(at)];
        if (laborCodeRule_) ApplyLaborCodeRule();
        ApplyDeductionRule();
        // The view is copied first and the payee assigned after it, so edit_ is complete when
        // LoadHistory hands it to the manager and later takes the payee back from it.
        SetViewToData();
        red::AssignPayee(edit_.get(), payee_.get());
        LoadHistory();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("选择纳税人", "TFrm_YJYKReportEdit.OnNsrCompleteSelect", e);
    }
}

void TFrm_YJYKReportEdit::LoadHistory() {
    try {
        bool exists = false;
        // An answer of -1 is a failure: the manager's error is shown and the flags keep their
        // former values.
        if (manager_->LoadExistData(edit_.get(), exists) == -1) {
            GetUIService()->ShowError(ErrorText());
            return;
        }
        recordExists_ = exists;
        // A record already present fixes the income item, so the combo is locked and the code
        // follows the record from here on.
        if (exists) {
            codeFromCombo_ = false;
            cbxSDXM->setEnabled(false);
        } else {
            std::string code;
            edit_->GetSDXM(code);
            ComPtr<IQWT_YKYJ_TaxItem> fresh;
            // With no record found, edit_ is reset from a fresh one, which clears the figures left
            // from an earlier payee. If that record cannot be made, the manager's error is kept in
            // historyError_ and CheckData shows it when the user tries to save.
            if (manager_->NewTaxItem(fresh, code) != 0 || !fresh) {
                historyLoaded_ = false;
                historyError_ = ErrorText();
            } else {
                historyLoaded_ = true;
                ComPtr<INsrItem> payee;
                edit_->GetNsrItem(payee);
                // The payee is moved to the fresh record before the copy, because CopyFrom would
                // otherwise bring over a record without one.
                red::AssignPayee(fresh.get(), payee.get());
                edit_->CopyFrom(fresh.get());
                // Equity records also need the figures of earlier months. They are loaded after
                // the copy, which would overwrite them.
                if (kind_ == TReportItemKind::Equity)
                    if (auto equity = edit_.as<IQWT_YKYJ_TaxItemGQJL>()) {
                        equity->LoadPreMonthLJSRE();
                        equity->LoadPreMonthYKJSE();
                    }
            }
        }
        // Calculating before the display shows the results at once, and the events are off so that
        // the filling does not start further calculations.
        SetViewChangeEvent(false);
        edit_->Calc("");
        SetDataToView(nullptr);
        SetViewChangeEvent(true);
    } catch (const std::exception& e) {
        // Switched on again after a failure too, or the form would stop reacting to typing.
        SetViewChangeEvent(true);
        viewfw::ReportActionFailure("读取历史数据", "TFrm_YJYKReportEdit.GetHistoryTaxItemData", e);
    }
}

void TFrm_YJYKReportEdit::cbxSDXMChange() {
    try {
        // sdxm_ follows the combo because StoreRecord uses it to create the next empty record. No
        // selection, index -1, gives an empty code.
        const int at = cbxSDXM->currentIndex();
        sdxm_ = at >= 0 && at < static_cast<int>(sdxmCodes_.size()) ? sdxmCodes_[static_cast<std::size_t>(at)]
                                                                    : std::string();
        ApplyDeductionRule();
        SetViewToData();
        // Without a payee there is no record of the month to look for.
        if (!payee_) return;
        // A new item means a different record of the month to look for, so the search is repeated
        // for the same payee.
        red::AssignPayee(edit_.get(), payee_.get());
        LoadHistory();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("切换所得项目", "TFrm_YJYKReportEdit.cbxSDXMChange", e);
    }
}

// ---- navigation --------------------------------------------------------------------------------

void TFrm_YJYKReportEdit::StepTo(const EditorNavigation& next, bool forward) {
    // This must be tested before LoadSteppedRecord, which replaces source_ and the edited copy.
    // Refusing here leaves the current record open.
    if (next.record.as<IQWT_YKYJ_TaxItemHZXM>()) {
        RefuseStep(forward, forward ? "下一条数据是汇总申报明细，不能在本页面编辑。"
                                    : "上一条数据是汇总申报明细，不能在本页面编辑。");
        return;
    }
    LoadSteppedRecord(next);
}

// ---- checks and save -----------------------------------------------------------------------------

bool TFrm_YJYKReportEdit::CheckData() {
    TraceScope trace("TFrm_YJYKReportEdit.CheckData");
    try {
        // Marks from an earlier attempt are removed first, so what the user sees belongs to this
        // check.
        ClearErrorHints();
        for (auto* box : {edtGH, edtXM, edtZZHM}) box->SetCustomedHintText({});
        auto ui = GetUIService();
        if (red::Trimmed(edtZZLX->text()).empty()) {
            ui->ShowInfo("纳税人信息不全，系统不能进行保存，请检查！", 0);
            (edtGH->isEnabled() ? static_cast<QWidget*>(edtGH) : edtXM)->setFocus();
            return false;
        }
        if (red::Trimmed(cbxSDXM->currentText()) == red::kPrompt) {
            ui->ShowInfo("请选择一个所得项目！", 0);
            cbxSDXM->setFocus();
            return false;
        }
        // Saving without a history result is refused, with the reason LoadHistory stored.
        if (!historyLoaded_) {
            ui->ShowInfo(historyError_, 0);
            return false;
        }
        if (kind_ == TReportItemKind::Wage || kind_ == TReportItemKind::LaborAccumulate) {
            const std::string p = red::kJcfyRemark;
            std::string before, now;
            if (source_) source_->GetBZ(before);
            edit_->GetBZ(now);
            // Compares the remark before and after editing. Adding the phrase is refused and so is
            // removing it; having it in both or in neither passes. Without a source_ record the
            // phrase counts as not there before, so typing it into a new record is refused.
            const bool hadIt = source_ && before.find(p) != std::string::npos;
            const bool hasIt = now.find(p) != std::string::npos;
            if (!hadIt && hasIt) {
                ui->ShowInfo("您填写了“" + p +
                                 "”备注，请删除（系统会自动生成该文案，您只需通过【减除费用扣除确认】功能确认名单即可）。",
                             0);
                return false;
            }
            if (hadIt && !hasIt) {
                ui->ShowInfo("您删除了“" + p + "”的备注，该文案系统会自动调整，您只需通过【减除费用扣除确认】功能确认名单即可。",
                             0);
                // The phrase is appended to the remark again, but this save still stops, so the
                // user sees the restored text and has to save once more.
                if (auto* remark = qobject_cast<kit::TQWTEdit*>(BoundControl("BZ")))
                    remark->setText(remark->text() + QString::fromStdString(p));
                return false;
            }
        }
        const std::string options = mode_ == remAdd ? "SAVETYPE=INSERT;" : "SAVETYPE=UPDATE;";
        // An answer of 0 passes at once. Otherwise the entries are put on the controls, and the
        // save goes on only if DoSetVerifyInfos accepts them, asking the user about hints where
        // needed.
        if (manager_->VerifyObject(edit_.get(), options) == 0) return true;
        return DoSetVerifyInfos(edit_.get(), true);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("校验", "TFrm_YJYKReportEdit.CheckData", e);
        return false;
    }
}

bool TFrm_YJYKReportEdit::StoreRecord() {
    // Adding becomes an update when LoadHistory found a record: mode_ remAdd with recordExists_
    // true gives "SAVETYPE=UPDATE;".
    const bool update = mode_ == remModify || recordExists_;
    std::string options = update ? "SAVETYPE=UPDATE;" : "SAVETYPE=INSERT;";
    auto ui = GetUIService();
    // Wage managers compare the edited record with the grid's one first. An answer of 1 puts the
    // manager's text to the user as a question, and declining ends the save before anything is
    // stored.
    if (auto wages = manager_.as<IQWT_YKYJ_TaxItemManagerGZXJ>())
        if (wages->CheckZxfjkcChanged(0, edit_.get(), source_.get()) == 1 && !ui->Confirm(ErrorText(), 0))
            return false;
    edit_->SetGXBZ(1);
    const std::int32_t rc = manager_->SaveObject(edit_.get(), options);
    // The list getter is handed over as a member pointer, so the list is fetched only if the store
    // succeeded.
    const TSaveOutcome outcome = FinishSave(rc, manager_.get(), &IQWT_YKYJ_TaxItemManager::GetAllTaxItems);
    if (outcome == TSaveOutcome::Failed) return false;
    // The editor stays on the saved record, and the new snapshot stops it from counting as
    // unsaved.
    if (outcome == TSaveOutcome::Updated) {
        TakeSnapshot();
        return true;
    }
    // Ready for the next payee of the same item: an empty record, the candidates kept.
    CreateEditTaxItem(sdxm_);
    // Left in place, the last payee would be assigned to the new record by the next SetViewToData.
    payee_ = nullptr;
    SetViewChangeEvent(false);
    // The general labour combo goes back to its first item, with signals blocked so that this does
    // not start cbxSDXMChange.
    if (codeFromCombo_ && cbxSDXM->count() > 0) {
        const QSignalBlocker block(cbxSDXM);
        cbxSDXM->setCurrentIndex(0);
    }
    SetDataToView(nullptr);
    SetViewChangeEvent(true);
    // The emptied form becomes the state to compare with, so closing it right away raises no
    // question about unsaved changes.
    TakeSnapshot();
    return true;
}

// ---- the opener ----------------------------------------------------------------------------------

namespace redit_edit_detail {

// Adding needs just a manager. The other modes also need a record whose item code is filled and
// known to the dictionary, since the form shows the item by name.
bool CheckBaseData(IQWT_YKYJ_TaxItemManager* manager, IQWT_YKYJ_TaxItem* record, std::int32_t mode) {
    if (!manager) return false;
    if (mode == remAdd) return true;
    if (!record) return false;
    try {
        std::string code;
        record->GetSDXM(code);
        return !code.empty() && !ReportItemName(code).empty();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("校验", "CheckBaseData", e);
        return false;
    }
}

}  // namespace redit_edit_detail

std::int32_t ShowYKYJReportEdit(const ComPtr<IQWT_YKYJ_TaxItemManager>& manager,
                                const ComPtr<IQWT_YKYJ_TaxItem>& record, std::int32_t mode,
                                const std::string& funcCode, EditorChangedFn onChanged,
                                EditorNavigateFn onNavigate) {
    TraceScope trace("ShowYKYJReportEdit");
    try {
        if (!red::CheckBaseData(manager.get(), record.get(), mode)) {
            GetUIService()->ShowInfo("所得项目基础数据有问题：所得项目为空，请联系主管税务机关！", 0);
            return -1;
        }
        TFrm_YJYKReportEdit dlg;
        // A modification of a declared month is opened for viewing instead. When adding, the
        // navigation callback is replaced by an empty one, as a new record has no neighbours in
        // the grid; Navigate then stops before stepping.
        dlg.Setup(manager, record, EffectiveEditMode(mode), funcCode, std::move(onChanged),
                  mode == remAdd ? EditorNavigateFn() : std::move(onNavigate));
        return dlg.RunEditor();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowYKYJReportEdit", e);
        return -1;
    }
}

}  // namespace qwt::wagetax::views
