/*
 * Edits one month's summary record of an income item, as opposed to one payee's record.
 * ShowYKYJReportHzEdit finds the two managers, checks the record and runs the dialog: Setup stores
 * them, InitObj settles the income item code and creates the working record, and InitForm fills
 * the combos and copies the record into the form. The item manager supplies the item's code and
 * title, while the summary manager creates, verifies, loads and saves records and reads their
 * properties by name. The code in sdxm_ is shared state that decides which fields are enabled or
 * hidden. Saving runs CheckData first, which leaves in rateExists_ whether StoreRecord must update
 * rather than insert.
 */
#include "wagetax/views/redit_hzedit.h"

#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <exception>

#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/uiservice.h"
#include "kernel/intf/ykyjitems.h"
#include "kernel/log.h"
#include "viewfw/controls/dateedit.h"
#include "viewfw/controls/labelhint.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/viewsupport.h"
#include "viewfw/failurereport.h"

namespace qwt::wagetax::views {

namespace redit_hzedit_detail {

// The special additional deductions, accumulated over the year.
constexpr const char* kZxfjkcEdits[] = {"edtZNJYZCLJ", "edtZFDKLXZCLJ", "edtZFZJZCLJ", "edtSYLRZCLJ", "edtJXJYZCLJ"};

}  // namespace redit_hzedit_detail

namespace rhd = redit_hzedit_detail;

TFrm_YJYKReportHzEdit::TFrm_YJYKReportHzEdit(QWidget* parent)
    : TReportEditBase("TFrm_YJYKReportEdit", parent) {
    // The base is constructed under the name TFrm_YJYKReportEdit while the object name is this
    // class's own. Trace and failure labels below use both names, so search a log for either.
    setObjectName(QStringLiteral("TFrm_YJYKReportHzEdit"));
    wheelEvery_ = 5;
    BuildForm();
}

TFrm_YJYKReportHzEdit::~TFrm_YJYKReportHzEdit() = default;

// Builds the sections from top to bottom. The control names given here are keys: BuildBindings,
// InitDataControl and InitObj find the controls again by these strings, so renaming one means
// changing it in those places too.
void TFrm_YJYKReportHzEdit::BuildForm() {
    TEditSection sd = NewSection(pnlContent, "pnlSDXM", nullptr);
    cbxSDXM = AddCombo(sd, "cbxSDXM", "所得项目：", "SDXM");
    edtQSRQ = new kit::TqxMosselDateEdit(sd.panel);
    AddField(sd, edtQSRQ, "edtQSRQ", "所得期间起：");
    edtZZRQ = new kit::TqxMosselDateEdit(sd.panel);
    AddField(sd, edtZZRQ, "edtZZRQ", "所得期间止：");
    // The signal fires for changes made by code as well as by the user, which is why InitSDXMMC
    // blocks it while it refills the list.
    connect(cbxSDXM, &QComboBox::currentIndexChanged, this, [this] { cbxSDXMChange(); });

    TEditSection sr = NewSection(pnlContent, "pnlSRMS", "收入及费用");
    AddMoney(sr, "edtSRE", "本期收入：", "SRE");
    AddMoney(sr, "edtLJSRE", "累计收入：", "LJSRE");
    AddMoney(sr, "edtFY", "本期费用：", "FY");
    AddMoney(sr, "edtLJFY", "累计费用：", "LJFY");
    cbxYJCFY = AddCombo(sr, "cbxYJCFY", "减除费用标准：", "YJCFY");
    // Stays disabled for every item, because InitDataControl picks the standard from the item
    // code.
    cbxYJCFY->setEnabled(false);
    AddMoney(sr, "edtLJJCFY", "累计减除费用：", "LJJCFY");

    // A frame without a title whose panel is the parent of the four deduction sections that
    // follow, so they sit inside it and not directly in pnlContent.
    TEditSection gz = NewSection(pnlContent, "pnlQT_GZXJ", nullptr);
    TEditSection zxkc = NewSection(gz.panel, "pnlZXKC", "本期专项扣除");
    AddSpecialDeductionFields(zxkc);
    TEditSection qt = NewSection(gz.panel, "pnlQT", "其他");
    AddMoney(qt, "edtLJZXKC", "累计专项扣除：", "LJZXKC");
    AddMoney(qt, "edtLJQTKC", "累计其他扣除：", "LJQTKC");
    AddMoney(qt, "edtZYKCDJZE", "本期准予扣除的捐赠额：", "ZYKCDJZE");
    AddMoney(qt, "edtLJZYKCDJZE", "累计准予扣除的捐赠额：", "LJZYKCDJZE");
    TEditSection zxfj = NewSection(gz.panel, "pnlZXFJKC", "累计专项附加扣除");
    AddSpecialAdditionalFields(zxfj);
    TEditSection qtkc = NewSection(gz.panel, "pnlQTKC", "本期其他扣除");
    AddMoney(qtkc, "edtNJ", "年金：", "BQQTKC.NJ");
    AddMoney(qtkc, "edtYXKCDSF", "允许扣除的税费：", "BQQTKC.YXKCDSF");
    AddMoney(qtkc, "edtQT", "其他：", "BQQTKC.QT");

    TEditSection sk = NewSection(pnlContent, "pnlSKJS", "税款计算");
    AddMoney(sk, "edtYNSSDE", "应纳税所得额：", "YNSSDE")->setEnabled(false);
    cbxSL = AddCombo(sk, "cbxSL", "税率/预扣率：", "SL");
    AddMoney(sk, "edtSSKCS", "速算扣除数：", "SSKCS", true);
    AddMoney(sk, "edtYNSE", "应纳税额：", "YNSE");
    AddMoney(sk, "edtJMSE", "减免税额：", "JMSE", true);
    AddMoney(sk, "edtYKJSE", "已缴税额：", "YKJSE");
    AddMoney(sk, "edtYBTSE", "应补(退)税额：", "YBTSE", true);
    AddText(sk, "edtBZ", "备注：", "BZ");
    contentLayout->addStretch(1);
}

// Must run before RunEditor, since InitObj uses both managers without a null check. kind_ is
// derived last from the stored item manager and function code, and later decides which codes the
// item combo offers and where SetViewToData takes the code from.
void TFrm_YJYKReportHzEdit::Setup(const ComPtr<IQWT_YKYJ_TaxItemManager>& itemManager,
                                  const ComPtr<IQWT_YKYJ_TaxItemManagerHZXM>& summaryManager,
                                  const ComPtr<IQWT_YKYJ_TaxItem>& record, std::int32_t mode,
                                  const std::string& funcCode, EditorChangedFn onChanged,
                                  EditorNavigateFn onNavigate) {
    items_ = itemManager;
    summary_ = summaryManager;
    funcCode_ = funcCode;
    Attach(record, mode, std::move(onChanged), std::move(onNavigate));
    kind_ = ReportItemKindOf(items_.get(), funcCode_);
}

std::string TFrm_YJYKReportHzEdit::ErrorText() const { return support::ErrorOf(summary_.get()); }

// Compares through the dictionary, not with the literals. If the dictionary reads "0500" as
// "0501", a record coded "0501" still matches IsCode({"0500"}), where a plain string comparison
// would miss it.
bool TFrm_YJYKReportHzEdit::IsCode(std::initializer_list<const char*> builtins) const {
    for (const char* b : builtins)
        if (sdxm_ == ReportItemCode(b)) return true;
    return false;
}

// ---- opening ---------------------------------------------------------------------------------

bool TFrm_YJYKReportHzEdit::CreateEditTaxItem(const std::string& code) {
    // Asks the summary manager for an empty record of the given item. On failure recordOk_ turns
    // false and CheckData later refuses the save with recordMessage_. The record is adopted before
    // InitSDXMMC runs, because that method reads the code back from edit_ to select the combo
    // entry.
    TraceScope trace("TFrm_YJYKReportEdit.CreateEditTaxItem");
    try {
        ComPtr<IQWT_YKYJ_TaxItem> made;
        if (!summary_ || summary_->NewTaxItem(made, code) != 0 || !made) {
            recordOk_ = false;
            recordMessage_ = ErrorText();
            return false;
        }
        AdoptNewRecord(made);
        InitSDXMMC();
        recordOk_ = true;
        return true;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "TFrm_YJYKReportEdit.CreateEditTaxItem", e);
        recordOk_ = false;
        return false;
    }
}

bool TFrm_YJYKReportHzEdit::InitObj() {
    try {
        // Texts by property need the managers' columns, which their initialisation reads.
        if (!items_->IsInitialized() && items_->Init() != 0) return false;
        if (!summary_->IsInitialized() && summary_->Init() != 0) return false;
        // The item code comes from the source record when one is being modified or viewed. A new
        // record under function 06-02-02-00 starts with the code for 0401, and a new one elsewhere
        // takes the item manager's own code.
        if (mode_ != remAdd) {
            if (!source_) return false;
            source_->GetSDXM(sdxm_);
        } else if (funcCode_ == "06-02-02-00") {
            sdxm_ = ReportItemCode("0401");
        } else {
            items_->GetSDXM(sdxm_);
        }
        // The result is not tested here: after a failure the form can still open, and recordOk_
        // keeps CheckData from letting it be saved.
        CreateEditTaxItem(sdxm_);
        const bool wage = sdxm_ == ReportItemCode("0101");
        for (const char* n : rhd::kZxfjkcEdits) Ctl<QWidget>(n)->setEnabled(wage);
        return true;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "TFrm_YJYKReportEdit.InitObj", e);
        return false;
    }
}

// Rebuilds the item combo together with sdxmCodes_. Both lists must grow in step, because the
// combo's index is used directly as an index into the codes.
void TFrm_YJYKReportHzEdit::InitSDXMMC() {
    try {
        // Clearing and filling the combo change its current index, so without the blocker
        // cbxSDXMChange would run against a half-filled code list.
        const QSignalBlocker block(cbxSDXM);
        cbxSDXM->clear();
        sdxmCodes_.clear();
        auto add = [this](const std::string& code) {
            cbxSDXM->addItem(QString::fromStdString(ReportItemName(code)));
            sdxmCodes_.push_back(code);
        };
        const bool labour = kind_ == TReportItemKind::LaborGeneral || kind_ == TReportItemKind::LaborAccumulate;
        // Anything but labour offers its single code. Labour offers two codes under function
        // 06-02-02-00 and three otherwise, so the user can switch only within one group.
        if (!labour) {
            add(sdxm_);
        } else if (funcCode_ == "06-02-02-00") {
            add(ReportItemCode("0401"));
            add(ReportItemCode("0499"));
        } else {
            add(ReportItemCode("0402"));
            add(ReportItemCode("0403"));
            add(ReportItemCode("0489"));
        }
        std::string code;
        if (edit_) edit_->GetSDXM(code);
        // Stays -1, meaning nothing selected, when the record's code is not on offer. Under
        // 06-02-02-00 a record with the code for 0499 gives index 1.
        int at = -1;
        for (std::size_t i = 0; i < sdxmCodes_.size(); ++i)
            if (sdxmCodes_[i] == code) at = static_cast<int>(i);
        cbxSDXM->setCurrentIndex(at);
        cbxSDXM->setEnabled(true);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "TFrm_YJYKReportHzEdit.InitSDXMMC", e);
    }
}

// Sets which fields accept input, from sdxm_ alone. InitForm must have filled cbxYJCFY beforehand,
// because the standard is selected by its text.
void TFrm_YJYKReportHzEdit::InitDataControl() {
    try {
        const bool labourFee = IsCode({"0402", "0403", "0489"});
        const bool wage = IsCode({"0101"});
        Ctl<QWidget>("edtFY")->setEnabled(IsCode({"0401", "0499", "0402", "0403", "0489", "0500", "0600"}));
        {
            const QSignalBlocker block(cbxYJCFY);
            const bool standard = IsCode({"0101", "0111", "0402", "0403", "0489", "0107"});
            // findText needs the exact text that InitForm adds and gives -1 for any other. The
            // code for 0101 selects "5000.00" at index 1, the code for 0401 selects "0.00" at
            // index 0.
            cbxYJCFY->setCurrentIndex(cbxYJCFY->findText(standard ? QStringLiteral("5000.00") : QStringLiteral("0.00")));
            cbxYJCFY->setEnabled(false);
        }
        Ctl<QWidget>("edtYXKCDSF")->setEnabled(labourFee);
        for (const char* n : {"edtJBYLAOBXF", "edtJBYLBXF", "edtSYBXF", "edtZFGJJ", "edtNJ", "edtLJZXKC"})
            Ctl<QWidget>(n)->setEnabled(wage);
        for (const char* n : rhd::kZxfjkcEdits) Ctl<QWidget>(n)->setEnabled(wage);
        // The accumulated fields do not all follow one rule. The code for 0109 opens accumulated
        // income but not the accumulated standard deduction below, and 0111 does the reverse; wage
        // and the codes for 0402, 0403 and 0489 open both.
        const bool accumulated = wage || IsCode({"0109", "0402", "0403", "0489"});
        for (const char* n : {"edtLJSRE", "edtLJZYKCDJZE", "edtLJQTKC", "edtYKJSE"})
            Ctl<QWidget>(n)->setEnabled(accumulated);
        Ctl<QWidget>("edtLJFY")->setEnabled(labourFee);
        Ctl<QWidget>("edtLJJCFY")->setEnabled(wage || IsCode({"0402", "0403", "0111", "0489"}));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "TFrm_YJYKReportHzEdit.InitDataControl", e);
    }
}

// Pairs each record property with its control; a dotted name such as BQQTKC.NJ reaches into a part
// of the record. The item combo and the two period dates are absent because SetDataToView and
// SetViewToData treat them separately.
void TFrm_YJYKReportHzEdit::BuildBindings() {
    static const std::pair<const char*, const char*> kList[] = {
        {"SRE", "edtSRE"},
        {"LJSRE", "edtLJSRE"},
        {"FY", "edtFY"},
        {"LJFY", "edtLJFY"},
        {"YJCFY", "cbxYJCFY"},
        {"LJJCFY", "edtLJJCFY"},
        {"BQZXKC.JBYLAOBXF", "edtJBYLAOBXF"},
        {"BQZXKC.JBYLBXF", "edtJBYLBXF"},
        {"BQZXKC.SYBXF", "edtSYBXF"},
        {"BQZXKC.ZFGJJ", "edtZFGJJ"},
        {"BQQTKC.NJ", "edtNJ"},
        {"BQQTKC.YXKCDSF", "edtYXKCDSF"},
        {"BQQTKC.QT", "edtQT"},
        {"LJZXFJKC.ZNJYZC", "edtZNJYZCLJ"},
        {"LJZXFJKC.ZFDKLXZC", "edtZFDKLXZCLJ"},
        {"LJZXFJKC.ZFZJZC", "edtZFZJZCLJ"},
        {"LJZXFJKC.JXJYZC", "edtJXJYZCLJ"},
        {"LJZXFJKC.SYLRZC", "edtSYLRZCLJ"},
        {"ZYKCDJZE", "edtZYKCDJZE"},
        {"LJZXKC", "edtLJZXKC"},
        {"LJQTKC", "edtLJQTKC"},
        {"LJZYKCDJZE", "edtLJZYKCDJZE"},
        {"YNSSDE", "edtYNSSDE"},
        {"SL", "cbxSL"},
        {"SSKCS", "edtSSKCS"},
        {"YNSE", "edtYNSE"},
        {"JMSE", "edtJMSE"},
        {"YKJSE", "edtYKJSE"},
        {"YBTSE", "edtYBTSE"},
        {"BZ", "edtBZ"}};
    std::vector<TEditBinding> list;
    // Ctl gives null for a name that no child carries, so the names in the table must match the
    // built form exactly.
    for (const auto& [prop, control] : kList) list.push_back({prop, Ctl<QWidget>(control)});
    SetBindings(std::move(list));
}

bool TFrm_YJYKReportHzEdit::InitForm() {
    try {
        NewHintMgr()->AttachLabels(QString::fromStdString(sdxm_), this, true);
        std::string caption;
        items_->GetSDXMMC(caption);
        ShowModeTitle(caption);

        {
            const QSignalBlocker block(cbxYJCFY);
            cbxYJCFY->clear();
            cbxYJCFY->addItem(QStringLiteral("0.00"));
            cbxYJCFY->addItem(QStringLiteral("5000.00"));
        }
        // The rates on offer depend on the record's item and month, so the list is loaded from the
        // working record and stays empty without one.
        if (edit_) {
            std::string code, month;
            edit_->GetSDXM(code);
            edit_->GetSDYF(month);
            ComPtr<IStringList> rates, quick;
            const QSignalBlocker block(cbxSL);
            cbxSL->clear();
            if (summary_->GetSLSSKCSListFromSDXM(code, month, rates, quick) && rates) {
                QStringList related;
                for (int i = 0; i < rates->GetCount(); ++i) {
                    std::string text;
                    rates->GetString(i, text);
                    cbxSL->addItem(QString::fromStdString(text));
                }
                // Both loops keep the manager's order, so rate i and related entry i belong
                // together by index. A missing second list simply gives an empty one.
                for (int i = 0; quick && i < quick->GetCount(); ++i) {
                    std::string text;
                    quick->GetString(i, text);
                    related << QString::fromStdString(text);
                }
                cbxSL->SetRelateItems(related);
            }
        }

        // The period is shown but not editable in any mode, and SetViewToData accordingly never
        // writes it back.
        edtQSRQ->setEnabled(false);
        edtZZRQ->setEnabled(false);
        // With item and rate locked, a modified record cannot turn into another rate's record,
        // which lets CheckData skip its search for an existing one in this mode.
        if (mode_ == remModify) {
            cbxSDXM->setEnabled(false);
            cbxSL->setEnabled(false);
        }
        ApplyModeToButtons();
        jspMain->verticalScrollBar()->setValue(0);

        // Labour and the income items with a fixed expense take no donations.
        if (IsCode({"0402", "0403", "0401", "0499", "0489", "0600", "0500"}))
            for (const char* n : {"edtZYKCDJZE", "edtLJZYKCDJZE"}) ShowWithCaption(Ctl<QWidget>(n), false);

        // The order matters: the bindings must exist before Refill copies through them, and the
        // snapshot comes last so that it captures the filled form and not the empty one.
        BuildBindings();
        InitDataControl();
        Refill();
        TakeSnapshot();
        return true;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "TFrm_YJYKReportEdit.InitForm", e);
        return false;
    }
}

// ---- copies ----------------------------------------------------------------------------------

void TFrm_YJYKReportHzEdit::SetDataToView(QWidget* sender) {
    TraceScope trace("TFrm_YJYKReportEdit.SetDataToView");
    try {
        if (!edit_) return;
        // The dates are set directly because they are not among the bindings.
        edtQSRQ->SetDate(edit_->GetQSRQ());
        edtZZRQ->SetDate(edit_->GetZZRQ());
        CopyBindingsToView(sender);
    } catch (const std::exception& e) {
        // Copied on every keystroke as well as on opening and saving: a box per keystroke would not help.
        LogError(std::string("[TFrm_YJYKReportEdit.SetDataToView]") + e.what());
    }
}

void TFrm_YJYKReportHzEdit::SetViewToData() {
    TraceScope trace("TFrm_YJYKReportEdit.SetViewToData");
    try {
        if (!edit_) return;
        std::string code;
        // Wage and labour take the code from the combo's selection, all other kinds from the item
        // manager.
        const bool byCombo = kind_ == TReportItemKind::Wage || kind_ == TReportItemKind::LaborGeneral ||
                             kind_ == TReportItemKind::LaborAccumulate;
        const int at = cbxSDXM->currentIndex();
        if (!byCombo)
            items_->GetSDXM(code);
        else if (at >= 0 && at < static_cast<int>(sdxmCodes_.size()))
            code = sdxmCodes_[static_cast<std::size_t>(at)];
        edit_->SetSDXM(code);
        CopyBindingsToRecord();
    } catch (const std::exception& e) {
        // Copied on every keystroke as well as on saving: the save's checks tell the user.
        LogError(std::string("[TFrm_YJYKReportEdit.SetViewToData]") + e.what());
    }
}

// Property texts go through the summary manager, which resolves the names used in the bindings.
// The text stays empty if the manager does not fill it.
std::string TFrm_YJYKReportHzEdit::RecordText(const std::string& prop) {
    std::string text;
    summary_->GetTextByPropName(edit_.get(), prop, text);
    return text;
}

void TFrm_YJYKReportHzEdit::SetRecordText(const std::string& prop, const std::string& text) {
    summary_->SetTextByPropName(edit_.get(), prop, text);
}

// Only the rate follows the record; the deduction standard follows the item.
void TFrm_YJYKReportHzEdit::ShowBoundCombo(kit::TQWTComboBox* combo, const std::string&) {
    // cbxYJCFY is bound too and is deliberately passed over here; otherwise the record's value
    // could replace the standard chosen by InitDataControl.
    if (combo == cbxSL) SetComboFromProp(cbxSL, cbxSL->ExtraTag().toStdString());
}

// Only the code needs updating. The codes offered together (0401 with 0499, or 0402 and 0403 with
// 0489) are treated alike by InitDataControl and by the hiding of the donation fields, so no field
// changes state. An index of -1 leaves sdxm_ as it was.
void TFrm_YJYKReportHzEdit::cbxSDXMChange() {
    const int at = cbxSDXM->currentIndex();
    if (at >= 0 && at < static_cast<int>(sdxmCodes_.size())) sdxm_ = sdxmCodes_[static_cast<std::size_t>(at)];
}

// ---- navigation ------------------------------------------------------------------------------

void TFrm_YJYKReportHzEdit::StepTo(const EditorNavigation& next, bool forward) {
    // The neighbouring entry may be a record of another type, so the step is refused unless it
    // offers the summary interface.
    if (!next.record.as<IQWT_YKYJ_TaxItemHZXM>()) {
        RefuseStep(forward, forward ? "下一条数据不是汇总申报明细，不能在本页面编辑。"
                                    : "上一条数据不是汇总申报明细，不能在本页面编辑。");
        return;
    }
    // Locks the item after a successful step, since InitSDXMMC leaves the combo enabled whenever
    // it runs.
    if (LoadSteppedRecord(next)) cbxSDXM->setEnabled(false);
}

// ---- checks and save -------------------------------------------------------------------------

bool TFrm_YJYKReportHzEdit::CheckData() {
    // Decides whether the save may go on, in three stages: the record must have been created
    // properly, the manager must verify it, and a new record must not silently replace an existing
    // one.
    TraceScope trace("TFrm_YJYKReportEdit.CheckData");
    try {
        ClearErrorHints();
        auto ui = GetUIService();
        if (!recordOk_) {
            ui->ShowInfo(recordMessage_.empty() ? "基础数据存在问题，当前信息不能保存。" : recordMessage_, 0);
            return false;
        }
        std::string options = mode_ == remModify ? "SAVETYPE=UPDATE;" : "SAVETYPE=INSERT;";
        // A failed verification is not final: DoSetVerifyInfos handles the findings, and the save
        // continues if it returns true.
        if (summary_->VerifyObject(edit_.get(), options) != 0 && !DoSetVerifyInfos(edit_.get(), false)) return false;
        if (mode_ == remModify) return true;
        // The search for an existing record runs on a copy, so that loading cannot overwrite what
        // the user has entered in edit_.
        ComPtr<IQWT_YKYJ_TaxItem> probe;
        if (summary_->NewTaxItem(probe, sdxm_) == -1 || !probe) {
            ui->ShowError(ErrorText());
            return false;
        }
        probe->CopyFrom(edit_.get());
        bool exists = false;
        if (summary_->LoadExistData(probe.get(), exists) == -1) {
            ui->ShowError(ErrorText());
            return false;
        }
        // Kept for StoreRecord. If the user agrees to overwrite, a record opened for adding is
        // saved as an update; if not, the save stops and the next check sets the flag afresh.
        rateExists_ = exists;
        if (!exists) return true;
        return ui->Confirm("已经存在该税率的本月汇总申报数据，是否覆盖？", 0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("校验", "TFrm_YJYKReportEdit.CheckData", e);
        return false;
    }
}

// Relies on CheckData having run just before, because rateExists_ comes from there. Adding with
// rateExists_ true gives "SAVETYPE=UPDATE;", adding without it gives "SAVETYPE=INSERT;", and
// modifying always updates.
bool TFrm_YJYKReportHzEdit::StoreRecord() {
    const bool update = mode_ == remModify || rateExists_;
    std::string options = update ? "SAVETYPE=UPDATE;" : "SAVETYPE=INSERT;";
    // The save type travels twice, in the options string and as a tag on the record; keep the two
    // in agreement.
    edit_->SetTagValue("SAVETYPE", update ? "UPDATE" : "INSERT");
    edit_->SetGXBZ(1);
    const std::int32_t rc = summary_->SaveObject(edit_.get(), options);
    const TSaveOutcome outcome = FinishSave(rc, summary_.get(), &IQWT_YKYJ_TaxItemManagerHZXM::GetItems);
    if (outcome == TSaveOutcome::Failed) return false;
    // After an insert the form goes on with a fresh record of the same item. The flag is cleared
    // so that the previous answer does not carry over, and Refill shows the new record before the
    // snapshot is taken.
    if (outcome == TSaveOutcome::Inserted) {
        rateExists_ = false;
        CreateEditTaxItem(sdxm_);
        Refill();
    }
    TakeSnapshot();
    return true;
}

// ---- the opener ------------------------------------------------------------------------------

namespace redit_hzedit_detail {

// One item manager of the category manager, by its getter.
template <class Manager>
ComPtr<IQWT_YKYJ_TaxItemManager> CategoryItemManager(IQWT_YKYJ_CategoryManager* category,
                                                     void (IQWT_YKYJ_CategoryManager::*getter)(ComPtr<Manager>&)) {
    // The manager type is deduced from the getter, so getters for different interfaces can share
    // one list of the common type. A getter that leaves the pointer empty produces a null entry,
    // which ItemManagerOfCode skips.
    ComPtr<Manager> m;
    (category->*getter)(m);
    return ComPtr<IQWT_YKYJ_TaxItemManager>(m.get());
}

// The item manager whose item a code belongs to, among those of the category manager.
ComPtr<IQWT_YKYJ_TaxItemManager> ItemManagerOfCode(IQWT_YKYJ_CategoryManager* category, const std::string& code) {
    if (!category || code.empty()) return nullptr;
    using C = IQWT_YKYJ_CategoryManager;
    // All five managers are fetched before the search, and their order decides which wins if more
    // than one accepts the code. A code that none accepts gives null, and the opener then refuses
    // to start.
    const ComPtr<IQWT_YKYJ_TaxItemManager> all[] = {
        CategoryItemManager(category, &C::GetGZXJManager), CategoryItemManager(category, &C::GetLWBCManager),
        CategoryItemManager(category, &C::GetAccumulateLWBCManager), CategoryItemManager(category, &C::GetGCSDManager),
        CategoryItemManager(category, &C::GetTXQSYFSDManager)};
    for (const auto& m : all)
        if (m && m->IsMySDXM(code)) return m;
    return nullptr;
}

}  // namespace redit_hzedit_detail

std::int32_t ShowYKYJReportHzEdit(const ComPtr<IBusinessObject>& manager, const ComPtr<IQWT_YKYJ_TaxItem>& record,
                                  std::int32_t mode, const std::string& funcCode, EditorChangedFn onChanged,
                                  EditorNavigateFn onNavigate) {
    TraceScope trace("ShowYKYJReportHzEdit");
    try {
        auto ui = GetUIService();
        auto category = GetYKYJCategoryManager();
        // The caller may hand over either kind of manager, so the object is asked for both
        // interfaces. A missing summary manager is taken from the category manager.
        ComPtr<IQWT_YKYJ_TaxItemManager> items = manager.as<IQWT_YKYJ_TaxItemManager>();
        ComPtr<IQWT_YKYJ_TaxItemManagerHZXM> summary = manager.as<IQWT_YKYJ_TaxItemManagerHZXM>();
        if (!summary && category) category->GetHZXMManager(summary);
        // Handed the summary manager alone, the editor finds the item manager by the record's item.
        if (!items && record) {
            std::string code;
            record->GetSDXM(code);
            items = rhd::ItemManagerOfCode(category.get(), code);
        }
        // Adding needs no record. Every other mode needs one whose item code is filled and known
        // to the dictionary; otherwise the user is told and -1 is returned.
        bool baseOk = items && summary && (mode == remAdd || record);
        if (baseOk && mode != remAdd) {
            std::string code;
            record->GetSDXM(code);
            baseOk = !code.empty() && !ReportItemName(code).empty();
        }
        if (!baseOk) {
            ui->ShowInfo("所得项目基础数据有问题：所得项目为空，请联系主管税务机关！", 0);
            return -1;
        }
        TFrm_YJYKReportHzEdit dlg;
        // A new record gets an empty navigation callback, as it has no place yet among the
        // existing ones to step from. The dialog is local, so it lives only until RunEditor
        // returns.
        dlg.Setup(items, summary, record, EffectiveEditMode(mode), funcCode, std::move(onChanged),
                  mode == remAdd ? EditorNavigateFn() : std::move(onNavigate));
        return dlg.RunEditor();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowYKYJReportHzEdit", e);
        return -1;
    }
}

}  // namespace qwt::wagetax::views
