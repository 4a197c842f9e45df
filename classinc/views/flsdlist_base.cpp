/*
 * Fits the shared paged item list to classified-income records. The shared list puts its questions
 * to a family adapter defined here, which forwards them to the view's Manager: a load fills the
 * manager's own list, and the totals are then read from the same manager. The view itself decides
 * which rows and cells may be edited, which columns get a total and where the import template
 * lies. Manager has to be set before InitView, and EditRunner before a record is added or
 * modified. A save in a cell or in the dialog comes back through RefreshAfterEdit.
 */
#include "classinc/views/flsdlist_base.h"

#include <QHBoxLayout>

#include "classinc/views/ciaccess.h"
#include "classinc/views/flsdeditlink.h"
#include "classinc/views/flsderrorlist.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/itemlistfamily.h"
#include "viewfw/dialogs/pagedlist.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vstviewer.h"

namespace qwt::classinc::views {

namespace flsdlist {

ComPtr<IQWT_FLSD_TaxItems> AsTaxItems(IItems* items) { return viewfw::ItemsAs<IQWT_FLSD_TaxItems>(items); }

}  // namespace flsdlist

using namespace flsdlist;

// The path is the help folder, "zy/", the item's full name and ".xlsx"; no separator is put after
// the help folder, so GetHelpPath has to end in one. Without a manager or a name the result is
// empty rather than a path to a nameless workbook.
std::string FLSDTemplateFile(IQWT_FLSD_TaxItemManager* manager) {
    std::string caption, help;
    if (manager) manager->GetSDXMFullName(caption);
    if (auto subApp = GetGlobalSubAppInfo()) subApp->GetHelpPath(help);
    // The templates ship as workbooks of the shared template writer.
    return caption.empty() ? std::string() : help + "zy/" + caption + ".xlsx";
}

// What the shared list asks of a classified-income item manager.
class FLSDListFamily : public viewfw::TItemListFamilyOf<IQWT_FLSD_TaxItemManager, IQWT_FLSD_TaxItems, IQWT_FLSD_TaxItem,
                                                        IQWT_FLSD_TaxQueryCondition> {
public:
    explicit FLSDListFamily(TfrmFLSDListBase& view) : view_(view) {}

    std::string Caption() override {
        std::string caption;
        if (m()) m()->GetSDXMName(caption);
        return caption;
    }
    // Prefixing the item's name gives each item its own column set; with no manager the key is the
    // bare "FLSD".
    std::string ColumnSetKey() override { return "FLSD" + Caption(); }
    std::int32_t Load(IItems* setAside, IProgressView* progress) override {
        // Into the manager's own list: the pager and the totals read it.
        ComPtr<IQWT_FLSD_TaxItems> items;
        m()->GetAllTaxItems(items);
        auto aside = AsTaxItems(setAside);
        // The flag and the last argument go together: with no collection for set-aside records the
        // flag is false and the pointer null.
        return m()->LoadObjects(items, true, static_cast<bool>(aside), condition().get(), progress, aside.get());
    }
    viewfw::ItemListTotals Totals() override { return {m()->GetRS(), m()->GetSRE(), m()->GetYNSE(), m()->GetYINGKJSE()}; }
    void FetchPayees() override {
        ComPtr<INsrItems> payees;
        m()->GetNsrInfos(payees);
    }
    void Sort(IItems* items, const std::string& prop, bool ascending) override {
        if (auto records = AsTaxItems(items)) records->SortBy(prop, prop, ascending, 0);
    }
    // Walks the rows from the bottom and keeps a row when its key has not been met yet, then turns
    // the result round. Rows A1, B1, A2, where A1 and A2 share a key, are visited as A2, B1, A1;
    // A1 is dropped and the reversal gives B1, A2. Rows that are no tax items are dropped too.
    std::vector<ComPtr<IInterface>> KeepLastOfRecord(IItems* rows) override {
        // Of rows of the same record (its WYID) the last one, in sheet order.
        std::vector<ComPtr<IInterface>> kept;
        std::vector<std::string> keys;
        // Null rows start the index at -1, so the loop does not run and the result is empty.
        for (int i = rows ? rows->GetCount() - 1 : -1; i >= 0; --i) {
            ComPtr<IInterface> row;
            rows->GetItem(i, row);
            auto record = queryAs<IQWT_FLSD_TaxItem>(row.get());
            if (!record) continue;
            std::string key;
            record->GetUniqueID(key);
            if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
            keys.push_back(key);
            kept.push_back(row);
        }
        std::reverse(kept.begin(), kept.end());
        return kept;
    }
    ComPtr<IExportInfo> NewExportInfo() override {
        ComPtr<IExportInfo> info;
        m()->NewExportInfo(info);
        return info;
    }
    std::string TemplateFile() override { return FLSDTemplateFile(m().get()); }
    std::int32_t ImportWorkbook(const std::string& file, IItems* passed, IItems* failed, IExcelColumnInfoItems* columns,
                                std::string& report, IProgressView* progress) override {
        return m()->ImportExcelObjects(file, AsTaxItems(passed).get(), AsTaxItems(failed).get(), columns, report,
                                       progress);
    }
    ComPtr<grid::IPropValue> CellValues() override { return makeCom<TQWT_FLSD_TaxItemValueObject>(m()); }

private:
    const ComPtr<IQWT_FLSD_TaxItemManager>& m() const override { return view_.Manager; }
    ComPtr<IQWT_DeclareManager> Declaration() const override { return GetFLSDDeclareManager(); }
    viewfw::TVSTMgrKind ImportRowsKind() const override { return viewfw::TaxImportKind("TFLSDTaxVSTMgr", false); }

    // A reference back to the list that owns this adapter. m() reads the list's Manager at each
    // call, so a manager assigned after construction is picked up.
    TfrmFLSDListBase& view_;
};

// The base class is constructed before family_ exists, so it gets a null family first and the real
// one through SetFamily.
TfrmFLSDListBase::TfrmFLSDListBase(QWidget* parent)
    : viewfw::TfrmItemListBase(nullptr, {"N_ImportFile", "N_ModuleDownload", "miExportCurPage", "miExportAll"},
                               "TfrmFLSDListBase", parent),
      family_(std::make_unique<FLSDListFamily>(*this)) {
    SetFamily(family_.get());
    setWindowTitle(QStringLiteral("分类所得明细列表基类窗体"));
    lblTaxCaption->setText(QStringLiteral("应扣缴税额："));
    // 添加, 删除, 修改 side by side after "返回".
    AddDeleteModifyButtons(btn_Del, btn_Modify);
}

// Defined here because the unique_ptr needs the complete FLSDListFamily to delete it, and the
// header only declares that class.
TfrmFLSDListBase::~TfrmFLSDListBase() = default;

void TfrmFLSDListBase::InitView() {
    viewfw::TfrmItemListBase::InitView();
    if (!Manager) return;
    std::string name;
    Manager->GetSDXMName(name);
    lblBBInfo->setText(QString::fromStdString(name));
}

// Runs after the base has set its states, so the two buttons end up as decided here: enabled only
// when the manager's list holds a record and the month is not declared.
void TfrmFLSDListBase::ApplyEntryStates() {
    viewfw::TfrmItemListBase::ApplyEntryStates();
    ComPtr<IQWT_FLSD_TaxItems> all;
    if (Manager) Manager->GetAllTaxItems(all);
    const bool hasData = all && all->GetCount() > 0;
    btn_Del->setEnabled(hasData && !IsDeclared);
    btn_Modify->setEnabled(hasData && !IsDeclared);
}

// An empty result means the cell cannot be edited in place. That is the answer for a row that is
// no tax item, for JMSE of a summary declaration, for records of the lapsed item and after an
// exception.
std::shared_ptr<kit::IVTEditLink> TfrmFLSDListBase::CreateEditor(grid::RowObject row, grid::TVSTColumn* column) {
    try {
        auto record = row ? queryAs<IQWT_FLSD_TaxItem>(row) : ComPtr<IQWT_FLSD_TaxItem>();
        if (!record) return {};
        std::string xm, sdxm, lapsed;
        record->GetXM(xm);
        // The tax relief of a summary declaration is the tax office's, not a cell's.
        if (xm == "汇总申报" && column && column->PropName == "JMSE") return {};
        record->GetSDXM(sdxm);
        if (auto dict = viewfw::GetSDXMCodeDict()) dict->Get0708DM(lapsed);
        // Without the dictionary lapsed stays empty; the test for that keeps a record with an
        // empty item code from being taken for the lapsed item.
        if (!lapsed.empty() && sdxm == lapsed) return {};
    } catch (const std::exception& e) {
        // No editor for the cell: it stays as shown, the log keeps why, and saving the row reports
        // what is wrong with it.
        LogError(std::string("[TfrmFLSDListBase.CreateCellEditor]") + e.what());
        return {};
    }
    // The first callback opens the row's dialog as a double click would; the second refreshes the
    // list as after a modification, and only when the cell was really saved.
    return std::make_shared<TPropertyEditLink_FLSDTaxBase>(
        Manager, [this](kit::EditNode) { GridDblClick(); }, [this](bool saved) {
            if (saved) RefreshAfterEdit(true);
        });
}

// A null row is passed on as a null record, which is how the editor is started for adding. The
// callback refreshes the list after each save, while the dialog may still be open.
bool TfrmFLSDListBase::RunEditDialog(const ComPtr<IInterface>& row, std::int32_t mode) {
    if (!EditRunner) return false;
    auto record = row ? queryAs<IQWT_FLSD_TaxItem>(row.get()) : ComPtr<IQWT_FLSD_TaxItem>();
    return EditRunner(Manager, record, mode, [this](bool isUpdate) { RefreshAfterEdit(isUpdate); }, this);
}

int TfrmFLSDListBase::ShowSetAside(IItems* rows) {
    std::string name;
    if (Manager) Manager->GetSDXMName(name);
    return ShowFLSDErrorList(name, Manager, AsTaxItems(rows));
}

void TfrmFLSDListBase::SetFooter(IColumnInfo* info, grid::TVSTColumn* column) {
    if (!column) return;
    const std::string& prop = column->PropName;
    // A sum of rates has no meaning, so the rate column shows a dash in place of a total.
    if (prop == "SL") {
        column->Footer().DisplayFormat = "--";
        column->Footer().Alignment = 2;
        return;
    }
    const std::int32_t type = info->GetColumnType();
    std::string tag;
    info->GetTag(tag);
    // The flag is true for column types 2 and 3 whose tag is empty or "1", except for the two
    // named properties. Type 3 with tag "0" gives false, and so does SSKCS whatever its type and
    // tag.
    viewfw::paged::SetColumnFooter(column, (type == 2 || type == 3) && prop != "SSKCS" && prop != "BQQTKC.JCFY" &&
                                               (tag.empty() || tag == "1"));
}

void TfrmFLSDListBase::DownloadTemplate() {
    try {
        if (!Manager) return;
        std::string caption;
        Manager->GetSDXMFullName(caption);
        ComPtr<IErrorInfo> error;
        Manager->GetErrorInfo(error);
        // The copy is the user's own file (0600), always a workbook named ".xlsx".
        DownloadItemTemplate(FLSDTemplateFile(Manager.get()), caption, "xlsx", error.get());
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("模板下载", "TfrmFLSDListBase.N_ModuleDownloadClick", e);
    }
}

}  // namespace qwt::classinc::views
