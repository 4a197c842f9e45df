#pragma once
// The modal editor of one income record of one item, whatever family the record is of: the payee
// block (staff number, name and document number with incremental search over the payees the item
// may have, the document type, the income period), the binding of record properties to controls,
// the recalculation after every change, the checks before a save with their hints on the fields,
// and the save through the item manager, which decides whether the record is inserted or updates
// its stored row. The editor gathers input and shows results; the record and the manager decide.
//
// A family brings its record and manager types and the few calls whose names differ as a traits
// struct:
//
//   struct MyEditTraits {
//       using Item = IMyTaxItem; using Items = IMyTaxItems; using Manager = IMyTaxItemManager;
//       static constexpr TVerifyHints kHints = TVerifyHints::Skip;  // how check hints are shown
//       static std::string Caption(Manager*);                     // the item's name
//       static std::int32_t NewItem(Manager*, ComPtr<Item>&, const std::string& code);  // 0 made
//       static ComPtr<INsrItems> Payees(Manager*);
//       static bool OfferPayee(INsrItem*);                        // offered by the search boxes
//       static void SetPayee(Item*, INsrItem*);
//       static ComPtr<INsrItem> PayeeOf(Item*);
//       static std::string IncomeMonth();
//       static std::int32_t Calc(Item*);                          // 0 done
//       static std::string ColumnText(Manager*, Item*, const std::string& prop);
//       static void SetColumnText(Manager*, Item*, const std::string& prop, const std::string& text);
//       static bool SinglePayee(Manager*);                        // one record per payee and month
//       static std::int32_t LoadExisting(Manager*, Item*, bool& found);
//       static void UpdateBasicData(Manager*, Item*);
//       static std::int32_t Verify(Manager*, Item*);              // 0 valid, 1 hints, -1 errors
//       static std::string ErrorText(Item*);                      // the check's JSON entries
//       static ComPtr<Items> Loaded(Manager*);                    // the manager's query records
//       static int IndexOfRecord(Items*, Item*);                  // the stored copy of a record
//       static void AddRecord(Items*, Item*);
//   };
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "viewfw/controls/dateedit.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/labelhint.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/dialogs/recordedit.h"
#include "viewfw/failurereport.h"
#include "viewfw/viewservices.h"

namespace qwt::viewfw {

// The traits' calls that read alike over every family's record and manager: a family's traits
// derive from it and add the calls its interfaces name otherwise.
template <class ItemT, class ItemsT, class ManagerT>
struct TItemEditTraitsOf {
    using Item = ItemT;
    using Items = ItemsT;
    using Manager = ManagerT;
    // The record's own tag text says how it is calculated.
    static std::int32_t Calc(Item* item) {
        std::string tag;
        item->GetTagText(tag);
        return item->CalcTax(tag);
    }
    static std::int32_t LoadExisting(Manager* m, Item* item, bool& found) { return m->LoadExistData(item, found); }
    static std::string ErrorText(Item* item) {
        std::string text;
        item->GetErrorMsg(text);
        return text;
    }
    static ComPtr<Items> Loaded(Manager* m) {
        ComPtr<Items> loaded;
        m->GetAllTaxItems(loaded);
        return loaded;
    }
    static void AddRecord(Items* items, Item* item) { items->AddTaxItem(item); }
};

// The editor's modes as the lists hand them over.
enum TItemEditMode : std::int32_t { iemAdd = 0, iemModify = 1, iemView = 2 };

inline constexpr const char* kItemEditPrompt = "－请选择－";

// The dictionaries' names and codes the editors show.
std::string ItemEditItemName(const std::string& code);    // the income item's name
std::string ItemEditItemCodeOf(const std::string& name);  // the income item's code of a name
std::string ItemEditDocTypeName(const std::string& code);
std::string ItemEditDocTypeCode(const std::string& name);

template <class Traits>
class TItemEditBase : public TRecordEditBase {
public:
    using Item = typename Traits::Item;
    using Items = typename Traits::Items;
    using Manager = typename Traits::Manager;

    TItemEditBase(const char* logClass, QWidget* parent, TEditButtons buttons) : TRecordEditBase(logClass, parent, buttons) {
        setObjectName(QString::fromLatin1(logClass));
        BuildPayeeBlock();
    }

    // The item's manager and the list's record (none when adding).
    virtual void SetParams(const ComPtr<Manager>& manager, const ComPtr<Item>& record) {
        manager_ = manager;
        source_ = record;
    }

    // Runs the editor modally in the mode; true when at least one record was saved.
    bool Execute(std::int32_t mode) {
        TraceScope trace(TraceName("Execute"));
        try {
            saved_ = false;
            editMode_ = mode;
            if (!bound_) {
                BindControls();
                bound_ = true;
            }
            if (sdxm_.empty()) {
                GetUIService()->ShowInfo("所得项目没有指定或在编码字典中不存在：信息获取不对，请联系主管税务机关！", 0);
                return false;
            }
            if (!CreateTaxItem()) return false;
            if (editMode_ != iemAdd && source_) record_->CopyFrom(source_.get());
            std::string error;
            bool stop = false;
            DoFormInit(error, stop);
            if (!error.empty()) GetUIService()->ShowInfo(error, 0);
            if (stop) return false;
            ShowModal();
            return saved_;
        } catch (const std::exception& e) {
            ReportActionFailure(kOpenAction, LogTag("Execute"), e);
            return false;
        }
    }

    // After each successful save: false after an insert, true after an update.
    std::function<void(bool isUpdate)> OnSaved;

    std::int32_t EditMode() const { return editMode_; }
    const std::string& Code() const { return sdxm_; }
    Item* WorkingRecord() const { return record_.get(); }
    Item* SourceRecord() const { return source_.get(); }
    // The payees the three search boxes offer, in order (the data of their entries is the index).
    const std::vector<ComPtr<INsrItem>>& Candidates() const { return candidates_; }
    // Chooses a payee as the search boxes do (box: the box it was chosen in).
    void ChoosePayee(kit::TIntelligentSearch* box, int candidate) {
        TraceScope trace(TraceName("edtGHCompleteSelect"));
        try {
            if (candidate < 0 || candidate >= static_cast<int>(candidates_.size())) return;
            payee_ = candidates_[static_cast<std::size_t>(candidate)];
            std::string gh, xm, zzhm, zzlx;
            payee_->GetGH(gh);
            payee_->GetXM(xm);
            payee_->GetZZHM(zzhm);
            payee_->GetZZLX(zzlx);
            // The three boxes show the chosen payee whichever was used.
            edtGH->SetText(QString::fromStdString(gh));
            edtXM->SetText(QString::fromStdString(xm));
            edtZZHM->SetText(QString::fromStdString(zzhm));
            edtEdtZZLX->setText(QString::fromStdString(ItemEditDocTypeName(zzlx)));
            if (OnNsrSelect) OnNsrSelect(box);
            DoNsrSelected(true, true);
            edtEdtZZLX->setText(QString::fromStdString(ItemEditDocTypeName(zzlx)));
        } catch (const std::exception& e) {
            ReportActionFailure("选择纳税人", LogTag("edtGHCompleteSelect"), e);
        }
    }

    QLabel* lblSysTitleText() const { return lblSysTitle; }
    QWidget* pnlNSRInfo = nullptr;  // children of the form
    kit::TIntelligentSearch* edtGH = nullptr;
    kit::TIntelligentSearch* edtXM = nullptr;
    kit::TIntelligentSearch* edtZZHM = nullptr;
    kit::TQWTEdit* edtEdtZZLX = nullptr;
    kit::TqxMosselDateEdit* dtpEdtQSRQ = nullptr;
    kit::TqxMosselDateEdit* dtpEdtZZRQ = nullptr;

protected:
    // ---- what the editors override ----
    // The bindings in order.
    virtual void BindControls() = 0;
    // Per-editor control set-up; the base hooks the change events.
    virtual void InitControls(std::int32_t, const std::string&) { SetViewChangeEvent(true); }
    // After a payee was chosen: the header to the record, the payee's record loaded, recalculated.
    virtual void DoNsrSelected(bool loadRecord, bool calculate) {
        LoadPayeeRecord(loadRecord, calculate);
        SetDataToView();
    }
    // A record for the chosen payee: the stored one of the month when the item has one record per
    // payee, else a fresh one with the payee's basic data.
    virtual void InitTaxItem(Item* record) {
        bool found = false;
        if (Traits::SinglePayee(manager_.get())) {
            if (Traits::LoadExisting(manager_.get(), record, found) == -1) {
                ComPtr<IErrorInfo> info;
                manager_->GetErrorInfo(info);
                std::string message;
                if (info) info->GetErrorMsg(message);
                GetUIService()->ShowError(message);
                return;
            }
        }
        existing_ = found;
        if (found) return;
        std::string code;
        record->GetSDXM(code);
        ComPtr<Item> fresh;
        if (Traits::NewItem(manager_.get(), fresh, freshRecordWithCode_ ? code : std::string()) != 0 || !fresh) return;
        std::string nsrid;
        record->GetNSRID(nsrid);
        fresh->SetNSRID(nsrid);
        Traits::SetPayee(fresh.get(), Traits::PayeeOf(record).get());
        fresh->SetSDXM(code);
        fresh->SetQSRQ(record->GetQSRQ());
        fresh->SetZZRQ(record->GetZZRQ());
        fresh->SetSDYF(Traits::IncomeMonth());
        record->CopyFrom(fresh.get());
        Traits::UpdateBasicData(manager_.get(), record);
    }
    virtual void ReadDataFromQWTComboBox(kit::TQWTComboBox* combo) {
        const QString text = combo->currentText().trimmed();
        if (text == QString::fromUtf8(kItemEditPrompt)) return;
        SetColumnText(PropOf(combo), text.toStdString());
    }
    virtual void WriteDataToQWTComboBox(kit::TQWTComboBox* combo) {
        const std::string prop = PropOf(combo);
        if (prop == "SL")
            WriteRateCombo(combo, -1);
        else
            WriteComboValue(combo, PropText(prop));
    }
    virtual void BeforeShowControl(QWidget*) {}
    virtual void AfterShowData() {}
    virtual void DisableNsrInput() {
        for (auto* box : {edtGH, edtXM, edtZZHM}) box->setEnabled(false);
    }
    virtual void DoDataChangeEvent(QWidget* control) {
        if (inDataChange_ || !record_) return;
        if (OnDataChange) OnDataChange(control);
        SetViewToData();
        const std::string prop = PropOf(control);
        if (prop.empty()) {
            LogError(LogTag("DoDataChangeEvent") + "获取属性出错：" + control->objectName().toStdString());
            return;
        }
        SetUserChangeColumn(prop);
        if (ProcessDataOnChange()) DoShowData(control);
    }
    virtual void SetUserChangeColumn(const std::string& prop) { record_->SetTagValue("COL_USERCHANGE", prop); }
    virtual bool ProcessDataOnChange() {
        if (CalcRecord() == 0) return true;
        ShowCalcFailure();
        return false;
    }
    // The message of a failed recalculation while typing.
    virtual void ShowCalcFailure() = 0;
    // The editor's own checks before the manager's, then the family's.
    virtual bool CheckViewData() { return true; }
    virtual bool CheckRecord() { return true; }
    virtual void ResetForNextRecord() {
        payee_ = nullptr;
        existing_ = false;
        for (auto* box : {edtGH, edtXM, edtZZHM}) box->SetText({});
        edtEdtZZLX->clear();
        record_->SetQSRQ(dtpEdtQSRQ->Date());
        record_->SetZZRQ(dtpEdtZZRQ->Date());
        SetDataToView();
    }
    // The title of a mode: the item's name and "新增" or "编辑"; the record's item and "浏览".
    virtual std::string ModeTitle() {
        if (editMode_ == iemAdd) return caption_ + " 新增";
        if (editMode_ == iemModify) return caption_ + " 编辑";
        std::string code;
        record_->GetSDXM(code);
        return ItemEditItemName(code) + " 浏览";
    }
    // Hooks of the showing; none in the base.
    virtual void AfterFormShow() {}
    // The answer of the closing question; a browsing editor closes without asking.
    TUnsavedAnswer AskUnsaved() override {
        if (editMode_ == iemView) return TUnsavedAnswer::NotModified;
        return TRecordEditBase::AskUnsaved();
    }

    // Called before the base handling of a payee choice (the box it was chosen in), and after the
    // payee's record was loaded.
    std::function<void(kit::TIntelligentSearch*)> OnNsrSelect;
    std::function<void(Item*)> OnTaxItemLoaded;
    // First step of every change (the control that changed).
    std::function<void(QWidget*)> OnDataChange;

    // ---- the base's operations the editors call ----
    bool CreateTaxItem() {
        ComPtr<Item> made;
        if (!manager_ || Traits::NewItem(manager_.get(), made, "") != 0 || !made) {
            LogError("创建TaxItemManager.NewTaxItem所得项目[" + sdxm_ + "]对象失败！");
            return false;
        }
        record_ = made;
        return true;
    }
    // DoNsrSelected but for the final writing of the view.
    void LoadPayeeRecord(bool loadRecord, bool calculate) {
        ReadBaseInfo();
        if (loadRecord && payee_) {
            std::string nsrid;
            payee_->GetNSRID(nsrid);
            record_->SetNSRID(nsrid);
            Traits::SetPayee(record_.get(), payee_.get());
            InitTaxItem(record_.get());
            if (OnTaxItemLoaded) OnTaxItemLoaded(record_.get());
            if (calculate && CalcRecord() != 0) ShowCalcFailure();
        }
    }
    // The payee block and the period into the record, then every bound control.
    void ReadBaseInfo() {
        const std::string gh = edtGH->Text().trimmed().toStdString();
        const std::string xm = edtXM->Text().trimmed().toStdString();
        const std::string zzhm = edtZZHM->Text().trimmed().toStdString();
        record_->SetGH(gh);
        record_->SetZZLX(ItemEditDocTypeCode(edtEdtZZLX->text().toStdString()));
        record_->SetXM(xm);
        record_->SetZZHM(zzhm);
        record_->SetSDXM(sdxm_);
        record_->SetQSRQ(dtpEdtQSRQ->Date());
        record_->SetZZRQ(dtpEdtZZRQ->Date());
        record_->SetSDYF(Traits::IncomeMonth());
        if (gh.empty() && zzhm.empty() && xm.empty()) payee_ = nullptr;
        if (editMode_ == iemAdd && payee_) {
            std::string nsrid;
            payee_->GetNSRID(nsrid);
            record_->SetNSRID(nsrid);
            Traits::SetPayee(record_.get(), payee_.get());
        }
        SetViewToData();
    }
    void SetDataToView() { DoShowData(nullptr); }
    // Every bound edit and combo into the record, but the properties in skipProps_ (emptied then).
    void SetViewToData() {
        for (const auto& b : Bindings()) {
            if (std::find(skipProps_.begin(), skipProps_.end(), b.prop) != skipProps_.end()) continue;
            try {
                if (auto* e = qobject_cast<kit::TQWTEdit*>(b.control)) {
                    if (TypedTextTaken(e)) SetPropText(b.prop, e->text().trimmed().toStdString());
                } else if (auto* c = qobject_cast<kit::TQWTComboBox*>(b.control)) {
                    ReadDataFromQWTComboBox(c);
                }
            } catch (const std::exception& ex) {
                // One property the control could not store: the save's checks name the field still wrong,
                // the log keeps why.
                LogError(LogTag("SetViewToData") + "出错属性：[" + b.prop + "]" + ex.what());
            }
        }
        skipProps_.clear();
    }
    // Every bound control but except from the record.
    void DoShowData(QWidget* except) {
        if (!record_) return;
        // Writing never raises a change.
        const bool wasHooked = !inDataChange_;
        inDataChange_ = true;
        for (const auto& b : Bindings()) {
            try {
                BeforeShowControl(b.control);
                if (b.control == except) continue;
                // A change elsewhere leaves a refused text where the clerk typed it.
                if (except && !TypedTextTaken(b.control)) continue;
                if (auto* e = qobject_cast<kit::TQWTEdit*>(b.control)) {
                    const QSignalBlocker block(e);
                    e->setText(QString::fromStdString(PropText(b.prop)));
                } else if (auto* c = qobject_cast<kit::TQWTComboBox*>(b.control)) {
                    const QSignalBlocker block(c);
                    WriteDataToQWTComboBox(c);
                } else if (auto* s = qobject_cast<kit::TIntelligentSearch*>(b.control)) {
                    const QSignalBlocker block(s);
                    s->SetText(QString::fromStdString(PropText(b.prop)));
                } else if (auto* l = qobject_cast<QLabel*>(b.control)) {
                    l->setText(QString::fromStdString(PropText(b.prop)));
                }
            } catch (const std::exception& ex) {
                // Filling the view, not an action of the user's: the control keeps what it showed and the log
                // keeps why; the user's next action on it reports its own failure.
                LogError(LogTag("DoShowData") + "出错属性：[" + b.prop + "]" + ex.what());
            }
        }
        AfterShowData();
        if (wasHooked) inDataChange_ = false;
    }
    // The stored record's payee block, period and bound controls.
    void LoadNsrInfo() {
        std::string gh, xm, zzhm, zzlx;
        record_->GetGH(gh);
        record_->GetXM(xm);
        record_->GetZZHM(zzhm);
        record_->GetZZLX(zzlx);
        edtGH->SetText(QString::fromStdString(gh));
        edtXM->SetText(QString::fromStdString(xm));
        edtZZHM->SetText(QString::fromStdString(zzhm));
        edtEdtZZLX->setText(QString::fromStdString(ItemEditDocTypeName(zzlx)));
        dtpEdtQSRQ->SetDate(record_->GetQSRQ());
        dtpEdtZZRQ->SetDate(record_->GetZZRQ());
        SetDataToView();
        TakeSnapshot();
    }
    bool DoSave() override {
        TraceScope trace(TraceName("DoSave"));
        try {
            if (!record_ || editMode_ == iemView) return false;
            if (RefuseTypedFields()) return false;
            ReadBaseInfo();
            if (!CheckData()) return false;
            if (manager_->SaveEditedObject(record_.get()) != 0) {
                ShowSaveError();
                return false;
            }
            std::string savedAs;
            record_->GetTagValue("SAVETYPE", savedAs);
            auto ui = GetUIService();
            ComPtr<Items> loaded = Traits::Loaded(manager_.get());
            if (savedAs == "INSERT") {
                if (loaded) Traits::AddRecord(loaded.get(), record_.get());
                ui->ShowInfo("新增成功！", 0);
                saved_ = true;
                if (OnSaved) OnSaved(false);
                if (!CreateTaxItem()) return true;
                source_ = record_;
                ResetForNextRecord();
                TakeSnapshot();
                return true;
            }
            saved_ = true;
            if (const int at = loaded ? Traits::IndexOfRecord(loaded.get(), record_.get()) : -1; at >= 0) {
                ComPtr<Item> held;
                loaded->GetTaxItem(at, held);
                if (held) {
                    source_ = held;
                    source_->CopyFrom(record_.get());
                }
            }
            ui->ShowInfo("修改成功！", 0);
            if (OnSaved) OnSaved(true);
            TakeSnapshot();
            return true;
        } catch (const std::exception& e) {
            ReportActionFailure("保存", LogTag("DoSave"), e);
            return false;
        }
    }
    // The payee's completeness, the editor's checks, and the manager's check (after it marked
    // whether the record is new or stored): true when the record may be saved.
    bool CheckData() {
        ClearErrorHints();
        auto ui = GetUIService();
        if (edtEdtZZLX->text().trimmed().isEmpty()) {
            ui->ShowInfo("纳税人信息不全，系统不能进行保存，请检查！", 0);
            (edtGH->isEnabled() ? static_cast<QWidget*>(edtGH) : edtXM)->setFocus();
            return false;
        }
        if (!CheckViewData() || !CheckRecord()) return false;
        // The checks of a new record differ from those of a stored one: the manager marks which it is.
        if (manager_->MarkEditedSaveType(record_.get()) != 0) {
            ShowSaveError();
            return false;
        }
        if (Traits::Verify(manager_.get(), record_.get()) == 0) return true;
        const std::string text = Traits::ErrorText(record_.get());
        if (text.empty()) {
            ui->ShowInfo("错误信息不明确，请确认！", 0);
            LogError(LogTag("DoSetVerifyInfos") + "后台无有效的组织错误信息");
            return false;
        }
        return ShowVerifyEntries(text, Traits::kHints);
    }
    void OnViewChanged(QWidget* sender) override { DoDataChangeEvent(sender); }
    bool Hookable(QWidget* w) const override {
        if (!w) return false;
        if (auto* e = qobject_cast<kit::TQWTEdit*>(w)) return !e->isReadOnly() && e->isEnabled();
        if (auto* c = qobject_cast<kit::TQWTComboBox*>(w)) return c->isEnabled();
        return false;
    }
    // The property a control is bound to, upper-cased; empty when it is not bound.
    std::string PropOf(const QWidget* control) const {
        for (const auto& b : Bindings())
            if (b.control == control) return QString::fromStdString(b.prop).toUpper().toStdString();
        return {};
    }
    // The record's text of a property, and its setter, by name.
    std::string PropText(const std::string& prop) const {
        std::string text;
        if (record_ && record_->HasProperty(prop)) record_->GetPropValueByName(prop, text);
        return text;
    }
    void SetPropText(const std::string& prop, const std::string& text) {
        if (record_ && record_->HasProperty(prop)) record_->SetPropValueByName(prop, text);
    }
    // Through the manager's column definition (displayed texts such as formula names).
    std::string ColumnText(const std::string& prop) const {
        return manager_ && record_ ? Traits::ColumnText(manager_.get(), record_.get(), prop) : std::string();
    }
    void SetColumnText(const std::string& prop, const std::string& text) {
        if (manager_ && record_) Traits::SetColumnText(manager_.get(), record_.get(), prop, text);
    }
    // Recalculates the record; 0 when it succeeded.
    std::int32_t CalcRecord() { return record_ ? Traits::Calc(record_.get()) : -1; }
    // Replaces a combo's items without raising its change.
    static void SetComboItems(kit::TQWTComboBox* combo, const QStringList& items, int index) {
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(items);
        combo->setCurrentIndex(index < combo->count() ? index : -1);
    }
    // The rate combo filled from the record's rate list, then the record's rate selected;
    // whenMissing: the index selected when the rate is not listed; -1 (or an empty list) shows the
    // record's rate added to the items.
    void WriteRateCombo(kit::TQWTComboBox* combo, int whenMissing) {
        std::string list;
        std::int32_t index = 0;
        record_->GetSLList(list, index);
        QStringList items = QString::fromStdString(list).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        SetComboItems(combo, items, index);
        const QSignalBlocker block(combo);
        const QString rate = QString::fromStdString(PropText("SL"));
        int at = combo->findText(rate);
        if (at < 0 && (whenMissing < 0 || combo->count() == 0) && !rate.isEmpty()) {
            // The rate the record was computed with is shown even when the list lacks it: the combo
            // is read back into the record, and an empty choice would store a rate of zero.
            combo->addItem(rate);
            at = combo->count() - 1;
        }
        combo->setCurrentIndex(at >= 0 ? at : whenMissing);
    }
    // The base writer for any other combo: the item equal to the text, else the text appended.
    static void WriteComboValue(kit::TQWTComboBox* combo, const std::string& value) {
        const QSignalBlocker block(combo);
        const QString text = QString::fromStdString(value);
        int at = combo->findText(text);
        if (at < 0) {
            combo->addItem(text);
            at = 0;
        }
        combo->setCurrentIndex(at);
    }
    // The dialog's caption (manager's) and a label's help of the field-help dictionary.
    const std::string& Caption() const { return caption_; }
    void SetLabelHint(QLabel* label, const std::string& sectionSuffix = "") {
        if (!label || !manager_) return;
        std::string section, text;
        manager_->GetSDXM(section);
        if (auto help = GetFollowHelpCodeDict())
            help->HintByPropName(label->objectName().toStdString(), section + sectionSuffix, text);
        if (text.empty()) return;
        label->setToolTip(QString::fromStdString(text));
        label->setCursor(Qt::WhatsThisCursor);
    }
    // A new record of a code that takes the working record's payee (used when a sub-item changes).
    ComPtr<Item> NewRecordFor(const std::string& code, bool withCode) {
        ComPtr<Item> fresh;
        if (Traits::NewItem(manager_.get(), fresh, withCode ? code : std::string()) != 0 || !fresh) return nullptr;
        std::string nsrid, zzlx, xm, zzhm;
        record_->GetNSRID(nsrid);
        record_->GetZZLX(zzlx);
        record_->GetXM(xm);
        record_->GetZZHM(zzhm);
        Traits::SetPayee(fresh.get(), Traits::PayeeOf(record_.get()).get());
        fresh->SetNSRID(nsrid);
        fresh->SetZZLX(zzlx);
        fresh->SetXM(xm);
        fresh->SetZZHM(zzhm);
        fresh->SetSDXM(code);
        fresh->SetQSRQ(record_->GetQSRQ());
        fresh->SetZZRQ(record_->GetZZRQ());
        fresh->SetSDYF(Traits::IncomeMonth());
        return fresh;
    }
    // Reads what the agent typed into the open amount edits into the record again: a change of
    // sub-item puts that item's fresh record in place, and must not lose what was typed.
    // Only the properties `only` takes (upper case) when it is given.
    void ReadTypedEdits(const std::function<bool(const std::string&)>& only = nullptr) {
        for (const auto& b : Bindings())
            if (auto* e = qobject_cast<kit::TQWTEdit*>(b.control);
                e && !e->isReadOnly() && e->isEnabled() && TypedTextTaken(e))
                if (!only || only(QString::fromStdString(b.prop).toUpper().toStdString()))
                    SetPropText(b.prop, e->text().trimmed().toStdString());
    }
    // Switches the working record to a sub-item's code.
    void SwitchSubItem(const std::string& code, bool withCode) {
        if (code.empty()) return;
        sdxm_ = code;
        std::string current;
        record_->GetSDXM(current);
        if (code != current) {
            auto fresh = NewRecordFor(code, withCode);
            if (!fresh) return;
            if (Traits::PayeeOf(fresh.get())) InitTaxItem(fresh.get());
            record_->CopyFrom(fresh.get());
        }
        record_->SetSDXM(code);
    }
    void ShowSaveError() {
        ComPtr<IErrorInfo> info;
        manager_->GetErrorInfo(info);
        if (!info) return;
        std::string message;
        info->GetErrorMsg(message);
        if (message.empty()) return;
        auto ui = GetUIService();
        if (info->GetErrorCode() == 2) {
            ComPtr<ITextFileViewer> viewer;
            ui->GetTextFileViewer(viewer);
            if (viewer) viewer->ShowFile(message, "关闭", editMode_ == iemAdd ? "新增报表" : "修改报表");
            std::error_code ec;
            std::filesystem::remove(message, ec);
            return;
        }
        ui->ShowInfo(message, 0);
    }
    void FormShow() override {
        TRecordEditBase::FormShow();
        try {
            pnlNSRInfo->setFocus();
            InitNsrSearch();
            AfterFormShow();
        } catch (const std::exception& e) {
            // Building the window, not an action of the user's: it opens with what could be built and the
            // log keeps why; the user's next action on it reports its own failure.
            LogError(LogTag("FormShow") + e.what());
        }
    }

    ComPtr<Manager> manager_;
    ComPtr<Item> source_;
    ComPtr<Item> record_;
    ComPtr<INsrItem> payee_;
    std::string sdxm_;
    std::int32_t editMode_ = iemAdd;
    std::vector<std::string> skipProps_;  // left out of the next SetViewToData
    bool inDataChange_ = false;
    // The chosen payee's stored record of the month was loaded.
    bool existing_ = false;
    // The fresh record of a payee without a stored one is made for the record's own code.
    bool freshRecordWithCode_ = false;

private:
    void BuildPayeeBlock() {
        pnlNSRInfo = new QWidget(pnlContent);
        pnlNSRInfo->setObjectName(QStringLiteral("pnlNSRInfo"));
        auto* info = new QVBoxLayout(pnlNSRInfo);
        auto* title = new QLabel(QStringLiteral("基本信息"), pnlNSRInfo);
        title->setObjectName(QStringLiteral("lblJBXX"));
        title->setProperty("Tag", 1);  // section titles carry no field help
        info->addWidget(title);
        auto* grid = new QGridLayout();
        info->addLayout(grid);
        auto search = [this, grid](const char* name, const char* caption, const char* tag, int row, int col) {
            auto* box = new kit::TIntelligentSearch(pnlNSRInfo);
            box->setObjectName(QString::fromLatin1(name));
            box->SetShowMaxCount(1000);
            box->SetExtraTag(QString::fromLatin1(tag));
            box->setFixedSize(200, 30);
            auto* label = new QLabel(QString::fromUtf8(caption), pnlNSRInfo);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(label, row, col);
            grid->addWidget(box, row, col + 1);
            QObject::connect(box, &kit::TIntelligentSearch::completeSelect, this,
                             [this](kit::TIntelligentSearch* sender, const QVariant& data) {
                                 ChoosePayee(sender, data.toInt());
                             });
            return box;
        };
        edtGH = search("edtGH", "工号：", "GH", 0, 0);
        edtXM = search("edtXM", "姓名：", "XM", 0, 2);
        edtZZHM = search("edtZZHM", "证件号码：", "ZZHM", 0, 4);
        edtEdtZZLX = new kit::TQWTEdit(pnlNSRInfo);
        edtEdtZZLX->setObjectName(QStringLiteral("edtEdtZZLX"));
        edtEdtZZLX->SetMaxLength(80);
        edtEdtZZLX->SetFieldName(QStringLiteral("证件类型"));
        edtEdtZZLX->setFixedSize(200, 30);
        MakeReadOnly(edtEdtZZLX);
        grid->addWidget(new QLabel(QStringLiteral("证件类型："), pnlNSRInfo), 1, 0);
        grid->addWidget(edtEdtZZLX, 1, 1);
        auto date = [this, grid](const char* name, const char* caption, int col) {
            auto* d = new kit::TqxMosselDateEdit(pnlNSRInfo);
            d->setObjectName(QString::fromLatin1(name));
            d->setFixedSize(200, 30);
            d->setEnabled(false);
            auto* label = new QLabel(QString::fromUtf8(caption), pnlNSRInfo);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(label, 1, col);
            grid->addWidget(d, 1, col + 1);
            return d;
        };
        dtpEdtQSRQ = date("dtpEdtQSRQ", "所得期间起：", 2);
        dtpEdtZZRQ = date("dtpEdtZZRQ", "所得期间止：", 4);
        contentLayout->addWidget(pnlNSRInfo);
    }

    void DoFormInit(std::string& errorText, bool& stop) {
        try {
            caption_ = Traits::Caption(manager_.get());
            lblSysTitle->setText(QString::fromStdString(ModeTitle()));
            setWindowTitle(lblSysTitle->text());
            InitControls(editMode_, caption_);
            btnSave->setVisible(true);
            if (editMode_ == iemAdd) {
                dtpEdtQSRQ->SetDate(record_->GetQSRQ());
                dtpEdtZZRQ->SetDate(record_->GetZZRQ());
                SetDataToView();
            } else {
                LoadNsrInfo();
                DisableNsrInput();
            }
            if (editMode_ == iemView) {
                btnSave->setVisible(false);
                for (auto* e : findChildren<kit::TQWTEdit*>()) e->setEnabled(false);
                for (auto* c : findChildren<kit::TQWTComboBox*>()) c->setEnabled(false);
                for (auto* s : findChildren<kit::TIntelligentSearch*>()) s->setEnabled(false);
                SetViewChangeEvent(false);
            }
            TakeSnapshot();
        } catch (const std::exception& e) {
            errorText = e.what();
            stop = true;
            // Building the window, not an action of the user's: it opens with what could be built and the
            // log keeps why; the user's next action on it reports its own failure.
            LogError(LogTag("DoFormInit") + e.what());
        }
    }

    void InitNsrSearch() {
        std::string section;
        manager_->GetSDXM(section);
        if (!hints_) NewHintMgr();
        hints_->AttachToForm(QString::fromStdString(section), this);
        for (auto* box : {edtGH, edtXM, edtZZHM}) box->ClearItems();
        candidates_.clear();
        if (editMode_ != iemAdd) return;
        ComPtr<INsrItems> list = Traits::Payees(manager_.get());
        for (int i = 0; list && i < list->GetCount(); ++i) {
            ComPtr<INsrItem> payee;
            list->GetNsrItem(i, payee);
            if (!payee || !Traits::OfferPayee(payee.get())) continue;
            std::string gh, xm, zzhm;
            payee->GetGH(gh);
            payee->GetXM(xm);
            payee->GetZZHM(zzhm);
            const QVariant data(static_cast<int>(candidates_.size()));
            candidates_.push_back(payee);
            if (!gh.empty()) edtGH->AddItem(QString::fromStdString(gh + "[" + xm + "]"), data);
            if (!xm.empty()) edtXM->AddItem(QString::fromStdString(gh.empty() ? xm : xm + "[" + gh + "]"), data);
            edtZZHM->AddItem(QString::fromStdString(zzhm + "[" + xm + "]"), data);
        }
        edtGH->SetDefaultText(QStringLiteral("请输入工号"));
        edtXM->SetDefaultText(QStringLiteral("请输入姓名"));
        edtZZHM->SetDefaultText(QStringLiteral("请输入证件号码"));
    }

    std::vector<ComPtr<INsrItem>> candidates_;
    std::string caption_;
    bool bound_ = false;
};

}  // namespace qwt::viewfw
