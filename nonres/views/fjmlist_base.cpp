/*
 * Runs the non-resident record list on top of the shared list window. FJMListFamily answers the
 * shared list's requests from whichever manager the view currently holds, while TfrmFJMListBase
 * adds the menu of further commands, the edit dialog and the deletion of a whole month. A menu
 * choice arrives in pc_AdvancePopSelect by its key and goes on to the matching command. Edits,
 * whether made in the dialog or in a grid cell, report back through RefreshAfterEdit.
 */
#include "nonres/views/fjmlist_base.h"

#include <QHBoxLayout>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/nonresdeclare.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "nonres/views/editdialogs.h"
#include "nonres/views/fjmerrorlist.h"
#include "nonres/views/nraccess.h"
#include "nonres/views/taxeditlink.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/itemlistfamily.h"
#include "viewfw/dialogs/pagedlist.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vstviewer.h"

namespace qwt::nonres::views {

namespace fjmlist {

// A function-local static is constructed on first use, so a runner can be installed even during
// the start-up of other static objects. It begins empty, which makes RunEditDialog open the
// built-in dialog.
FJMEditRunner& EditRunner() {
    static FJMEditRunner runner;
    return runner;
}

ComPtr<IQWT_FJM_TaxItems> AsTaxItems(IItems* items) { return viewfw::ItemsAs<IQWT_FJM_TaxItems>(items); }

}  // namespace fjmlist

using namespace fjmlist;

// The runner is shared by the list views of the whole process. Passing an empty one brings the
// built-in dialog back.
void SetFJMEditRunner(FJMEditRunner runner) { EditRunner() = std::move(runner); }
const FJMEditRunner& GetFJMEditRunner() { return EditRunner(); }

std::vector<ComPtr<IQWT_FJM_TaxItem>> FJMDedupByKey(IQWT_FJM_TaxItems* rows) {
    return viewfw::paged::DedupByKey<IQWT_FJM_TaxItem>(rows);
}

// What the shared list asks of a non-resident item manager.
class FJMListFamily : public viewfw::TItemListFamilyOf<IQWT_FJM_TaxItemManager, IQWT_FJM_TaxItems, IQWT_FJM_TaxItem,
                                                       IQWT_FJM_TaxQueryCondition> {
public:
    // Keeps only a reference, so the view must outlive the family; the view owns it through
    // family_.
    explicit FJMListFamily(TfrmFJMListBase& view) : view_(view) {}

    std::string Caption() override {
        std::string caption;
        if (m()) m()->GetSDXMMC(caption);
        return caption;
    }
    // The column choice is stored per income type through the caption. With no manager the caption
    // is empty and the key is just "FJM".
    std::string ColumnSetKey() override { return "FJM" + Caption(); }
    std::int32_t Load(IItems* setAside, IProgressView* progress) override {
        // Into the manager's own list: the pager and the totals read it.
        ComPtr<IQWT_FJM_TaxItems> items;
        m()->GetAllTaxItems(items);
        auto aside = AsTaxItems(setAside);
        // The last argument tells the manager whether a set-aside list came with the call. Like
        // the other data calls here, this one uses the manager without a null check, so the view
        // must have one before loading.
        return m()->LoadObjects(items, true, aside.get(), progress, condition().get(), static_cast<bool>(aside));
    }
    viewfw::ItemListTotals Totals() override {
        return {m()->GetTotalRS(), m()->GetTotalSRE(), m()->GetTotalYNSE(), m()->GetTotalYBTSE()};
    }
    void FetchPayees() override {
        ComPtr<INsrItems> payees;
        // The list itself is dropped; the call is made for what the manager does while fetching
        // it.
        m()->GetNsrItems(payees);
    }
    void Sort(IItems* items, const std::string& prop, bool ascending) override {
        // Property and direction are passed twice because SortBy takes a pair of each. Rows that
        // are not this family's list keep their order.
        if (auto records = AsTaxItems(items)) records->SortBy(prop, prop, ascending, ascending);
    }
    std::vector<ComPtr<IInterface>> KeepLastOfRecord(IItems* rows) override {
        std::vector<ComPtr<IInterface>> kept;
        // Repacks the typed records as plain interface pointers, which is the form the shared list
        // works with.
        for (const auto& item : FJMDedupByKey(AsTaxItems(rows).get())) kept.emplace_back(item.get());
        return kept;
    }
    ComPtr<IExportInfo> NewExportInfo() override {
        ComPtr<IExportInfo> info;
        m()->NewItemsExportInfo(info);
        return info;
    }
    std::string TemplateFile() override {
        std::string file;
        m()->GetTempletFileName(file);
        return file;
    }
    std::int32_t ImportWorkbook(const std::string& file, IItems* passed, IItems* failed, IExcelColumnInfoItems* columns,
                                std::string& report, IProgressView* progress) override {
        // The converted lists are temporaries that live until the end of this full expression, so
        // the raw pointers stay valid for the whole import.
        return m()->ImportExcelObjects(file, AsTaxItems(passed).get(), progress, report, columns,
                                       AsTaxItems(failed).get());
    }
    ComPtr<grid::IPropValue> CellValues() override { return makeCom<TQWT_FJM_TaxItemValueObject>(m()); }

private:
    // Returns the view's own member by reference, so a manager assigned to the view later is
    // picked up without telling the family.
    const ComPtr<IQWT_FJM_TaxItemManager>& m() const override { return view_.Manager; }
    ComPtr<IQWT_DeclareManager> Declaration() const override { return GetFJMDeclareManager(); }
    // The balloon over an imported row's error also goes when the pointer leaves the records.
    viewfw::TVSTMgrKind ImportRowsKind() const override { return viewfw::TaxImportKind("TFJMTaxVSTMgr", true); }

    TfrmFJMListBase& view_;
};

TfrmFJMListBase::TfrmFJMListBase(QWidget* parent)
    : viewfw::TfrmItemListBase(nullptr, {}, "TfrmFJMListBase", parent),
      family_(std::make_unique<FJMListFamily>(*this)) {
    // The base was constructed without a family because FJMListFamily needs the view first. It has
    // to be set before anything asks the base for a caption or data.
    SetFamily(family_.get());
    try {
        if (auto declare = GetFJMDeclareManager()) declare->GetSDYF(SDYF);
        lblTaxCaption->setText(QStringLiteral("应补（退）税额："));
        pc_Advance = viewfw::paged::NewPop(pnl_Operater, "更多操作", 100, "pc_Advance");
        toolLayout->addWidget(pc_Advance);
        connect(pc_Advance, &kit::TPopControl::popSelect, this, &TfrmFJMListBase::pc_AdvancePopSelect);
        // The keys are repeated in ApplyEntryStates and pc_AdvancePopSelect; renaming one here
        // means renaming it there, or the entry loses its state handling and its command.
        menus_.Add(pc_Advance, "修改", "M_Modify", false);
        menus_.Add(pc_Advance, "删除", "M_Del");
        menus_.Add(pc_Advance, "自定义显示列", "M_DefCol");
        menus_.Add(pc_Advance, "批量修改", "M_EditCol");
        menus_.Add(pc_Advance, "整月数据清除", "M_MonthDelete");
        RebuildPopControls();
    } catch (const std::exception& e) {
        // Building the window, not an action of the user's: it opens with what could be built and the
        // log keeps why; the user's next action on it reports its own failure.
        LogError(std::string("[TfrmFJMListBase.FormCreate]") + e.what());
    }
}

TfrmFJMListBase::~TfrmFJMListBase() = default;

void TfrmFJMListBase::InitView() {
    viewfw::TfrmItemListBase::InitView();
    // The manager's interface decides, not the type name: only the equity-incentive manager
    // answers this cast. With no manager the plain label is used.
    const bool equity = Manager && static_cast<bool>(Manager.as<IQWT_FJM_TaxItemManagerGPQQXQSR>());
    lbl20->setText(equity ? QStringLiteral("本月收入总额：") : QStringLiteral("收入总额："));
}

void TfrmFJMListBase::ApplyEntryStates() {
    ComPtr<IQWT_FJM_TaxItems> all;
    if (Manager) Manager->GetAllTaxItems(all);
    const bool hasData = all && all->GetCount() > 0;
    // These commands need records to work on, so an empty list or a missing manager disables them.
    // The declared state comes second and overrides this: with five records in a declared month
    // they still end up disabled. Choosing columns changes no data and stays available in both
    // cases.
    for (const char* key : {"M_Modify", "M_Del", "M_EditCol", "M_MonthDelete"}) SetMenuItemEnabled(key, hasData);
    if (IsDeclared)
        for (const char* key : {"M_Modify", "M_Del", "M_EditCol", "M_MonthDelete"}) SetMenuItemEnabled(key, false);
    SetMenuItemEnabled("M_DefCol", true);
    viewfw::TfrmItemListBase::ApplyEntryStates();
}

std::shared_ptr<kit::IVTEditLink> TfrmFJMListBase::CreateEditor(grid::RowObject) {
    // Both callbacks capture the view, so the edit link must not be used after the view is gone. A
    // double click inside the cell editor is passed on as a double click on the grid, and a
    // refresh follows only when the cell was really saved.
    return std::make_shared<TPropertyEditLink_TaxBase>(
        Manager, [this](kit::EditNode) { GridDblClick(); }, [this](bool saved) {
            if (saved) RefreshAfterEdit(true);
        });
}

bool TfrmFJMListBase::RunEditDialog(const ComPtr<IInterface>& row, std::int32_t mode) {
    // Without a row the record is null, which is how a dialog for a new record is requested.
    auto record = row ? queryAs<IQWT_FJM_TaxItem>(row.get()) : ComPtr<IQWT_FJM_TaxItem>();
    auto onSaved = [this](bool isUpdate) { RefreshAfterEdit(isUpdate); };
    // An installed runner replaces the built-in dialog completely. It receives the same type,
    // manager, record, mode and save callback, so the list refreshes the same way on either path.
    if (const auto& runner = EditRunner()) {
        FJMEditRequest request;
        request.type = TypeName;
        request.manager = Manager;
        request.record = record;
        request.mode = mode;
        request.onSaved = onSaved;
        return runner(request);
    }
    return ExecuteFJMEditDialog(TypeName, Manager, record, mode, onSaved, this);
}

int TfrmFJMListBase::ShowSetAside(IItems* rows) { return ShowFJMErrorTaxItemList(Caption(), Manager, AsTaxItems(rows)); }

void TfrmFJMListBase::DownloadTemplate() {
    // Only a non-zero result is reported; a successful download shows nothing here.
    if (Manager && Manager->DownLoadTemplet() != 0) ShowManagerResult("模板下载");
}

// ---- the further commands ---------------------------------------------------------------------

void TfrmFJMListBase::DoMonthDelete() {
    try {
        if (!Manager) return;
        const std::string caption = Caption();
        // Declining leaves at once, before anything has been deleted or refreshed.
        if (!GetUIService()->Confirm(Format("确定删除整月[%s]的%s明细数据吗？", MonthText(), caption), 0)) return;
        std::string options = "SAVETYPE=DELFFYF;";
        // No records are passed: the option string alone selects the deletion. Only -1 counts as
        // failure, and any other result goes on to the success branch.
        if (Manager->SaveObjects(nullptr, options, Progress().get()) == -1) {
            ShowManagerResult("整月清除");
        } else {
            // The manager's list is emptied before the grid is redrawn, otherwise the deleted
            // records would show again. On failure the list is left as it was.
            Manager->ClearMemItems();
            ShowVstData(true, false);
            GetUIService()->ShowInfo(Format("%s的%s明细数据删除成功！", MonthText(), caption), 0);
        }
        // Runs after success and failure alike, so the totals shown match what the manager holds.
        ShowTSLHZInfo();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("删除", "TfrmFJMListBase.DoMonthDelete", e);
    }
}

void TfrmFJMListBase::pc_AdvancePopSelect(const kit::TPopRec& entry) {
    // An unknown key falls through the chain and does nothing.
    const std::string key = entry.Name.toStdString();
    if (key == "M_Modify")
        DoModify();
    else if (key == "M_Del")
        DoDelete();
    else if (key == "M_DefCol")
        ShowColumnSetDialog();
    else if (key == "M_EditCol")
        DoEditColumn();
    else if (key == "M_MonthDelete")
        DoMonthDelete();
}

}  // namespace qwt::nonres::views
