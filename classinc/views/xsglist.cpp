/*
 * Shows a month's restricted-share transfers in the shared item list and turns its commands into
 * calls on the item manager. CreateXSGList builds the view and sets its caller and editor before
 * InitView. The shared base class then works through XSGListFamily, which holds the query
 * condition, the full list, the shown page and the family's own error, and reaches the manager
 * through the view. A load fills the full list under the condition, then the pager cuts the page
 * from it. Edits and imports go straight to the manager, so the view loads the month again after
 * them and posts the change.
 */
#include "classinc/views/xsglist.h"

#include <QHBoxLayout>
#include <algorithm>
#include <filesystem>

#include "classinc/views/ciaccess.h"
#include "classinc/views/xsgaccess.h"
#include "classinc/views/xsgedit.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "viewfw/baseforms.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/itemlistfamily.h"
#include "viewfw/dialogs/pagedlist.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"

namespace qwt::classinc::views {

namespace xsglist_detail {

constexpr const char* kCaption = "限售股转让所得";
constexpr const char* kColumnFile = "XSGZRSDB";

// Holds the replacement editor set by SetXSGEditRunner. It is one object for the whole process, so
// a replacement applies to every list until an empty runner is set.
XSGEditRunner& Runner() {
    static XSGEditRunner runner;
    return runner;
}

ComPtr<IQWT_FLSD_XSGItems> AsXSGItems(IItems* items) { return viewfw::ItemsAs<IQWT_FLSD_XSGItems>(items); }

// Gives empty text when the record is no business object. Sorting, the set-aside names and the
// export ids read their properties through it.
std::string TextOf(IInterface* record, const std::string& prop) {
    std::string text;
    if (auto r = queryAs<IBusinessObject>(record)) r->GetPropValueByName(prop, text);
    return text;
}

// The list's cells: the document type and the nationality by their names, as the other
// families' lists show them, not by their codes. Every other amount shows its plain text.
class XSGCellValues : public ComImplements<grid::TPropValueObject, grid::IAmountTextCells> {
public:
    // The three names refused here are the ones GetValue rewrites. A field given a branch there
    // must be refused here too.
    bool ShowsPlainAmount(const std::string& fieldName) override {
        return fieldName != "MGJSJG" && fieldName != "ZZLX" && fieldName != "GJ";
    }
    void GetValue(grid::RowObject row, const std::string& fieldName, grid::GridValue& out) override {
        // The base puts the stored value into out first. A value that is not text, or is empty,
        // stays as the base gave it.
        grid::TPropValueObject::GetValue(row, fieldName, out);
        const auto* code = std::get_if<std::string>(&out);
        if (!code || code->empty()) return;
        if (fieldName == "MGJSJG") {
            // The price per share with its six places, as the editor, the forms and the query show
            // it ("12.500000", not the record's shortest text "12.5").
            double price = 0;
            // Text that is no number stays unchanged. The price is parsed before out is assigned
            // because code points into out.
            if (tryParseFloat(*code, price)) out = FormatFloat("0.000000", price);
            return;
        }
        // The name is collected in its own string, since code points to the text inside out and
        // must stay readable during the lookups.
        std::string name;
        if (fieldName == "ZZLX") {
            if (auto dict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict)) dict->GetNameByCode(*code, name);
        } else if (fieldName == "GJ") {
            // The short name, as the staff register shows it ("中国").
            if (auto dict = GetCodeDict(&ICodeDictService::GetGJDQCodeDict)) {
                // The alias is tried first and the full name is used when the alias is empty.
                dict->GetAliasByCode(*code, name);
                if (name.empty()) dict->GetNameByCode(*code, name);
            }
        }
        // When the dictionary is missing or does not know the code, the cell keeps showing the
        // code itself.
        if (!name.empty()) out = name;
    }
};

}  // namespace xsglist_detail

namespace xld = xsglist_detail;

// The help path is joined without a separator, so it has to end with one. Without the
// sub-application info the result is the relative path "zy/限售股转让所得.xlsx".
std::string XSGTemplateFile() {
    std::string help;
    if (auto subApp = GetGlobalSubAppInfo()) subApp->GetHelpPath(help);
    return help + "zy/" + xld::kCaption + ".xlsx";
}

void SetXSGEditRunner(XSGEditRunner runner) { xld::Runner() = std::move(runner); }

// What the shared list asks of the restricted-share item manager. The manager loads the month
// whole ("option=all"); the list's own pager cuts the pages from it.
class XSGListFamily : public viewfw::ItemListFamily {
public:
    explicit XSGListFamily(TfrmXSGList& view) : view_(view) {}

    bool HasManager() override { return static_cast<bool>(m()); }
    std::string Caption() override { return xld::kCaption; }
    std::string ColumnSetKey() override { return "FLSDXSG"; }
    std::string IncomeMonth() override {
        std::string month;
        if (m()) m()->Getsdyf(month);
        return month;
    }
    // Asks the declaration manager afresh on each call. Without that manager the month counts as
    // not declared, so Load then has the payees checked.
    bool IsDeclared() override {
        auto declare = GetXSGDeclareManager();
        return declare && declare->IsDeclared();
    }
    // Needs the manager, which HasManager reports. A failure to create the objects leaves its text
    // in error_, where Error() finds it.
    std::int32_t Init() override {
        error_ = CreateErrorInfo();
        NewColumnInfos(columns_);
        NewPageInfo(pager_);
        m()->NewTaxItems(all_);
        m()->NewTaxItems(page_);
        if (!columns_ || !pager_ || !all_ || !page_) {
            error_->SetError(1, "创建列表对象失败！");
            return -1;
        }
        // The manager's column set: the list shows what it stores.
        if (!LoadColumnFile(columns_.get(), ColumnFileFolder() + xld::kColumnFile + ".dat", xld::kCaption,
                            error_.get()))
            return -1;
        // Ties the pager to both lists: BuildPage, called after each load, cuts the shown page out
        // of all_ into page_.
        return pager_->Init(all_.get(), page_.get(), ConfiguredPageSize());
    }
    // The family's own error text wins over the manager's last error. That is why Load resets
    // error_ first: an old text left there would hide what the manager reports.
    ComPtr<IErrorInfo> Error() override {
        ComPtr<IErrorInfo> e;
        if (m()) m()->GetLastError(e);
        std::string text;
        if (error_) error_->GetErrorMsg(text);
        return text.empty() ? e : error_;
    }
    ComPtr<IColumnInfos> Columns() override { return columns_; }
    ComPtr<IPageInfo> Pager() override { return pager_; }
    ComPtr<IItems> AllItems() override { return all_; }
    ComPtr<IItems> PageItems() override { return page_; }
    ComPtr<IItems> NewItems() override {
        ComPtr<IQWT_FLSD_XSGItems> items;
        m()->NewTaxItems(items);
        return items;
    }
    // Makes the condition that SetSearch fills and Load passes on, so it has to run before both.
    // SetSearch does nothing while there is no condition.
    void ResetQuery() override { m()->NewQueryCondition(condition_); }
    void SetSearch(const viewfw::ItemListSearch& search) override {
        if (!condition_) return;
        condition_->SetGH(search.gh);
        condition_->SetXM(search.xm);
        condition_->SetZZHM(search.zzhm);
    }
    std::int32_t Load(IItems* setAside, IProgressView* progress) override {
        if (error_) error_->Reset();
        // A declared month is shown as it was declared, without checking its payees again.
        const bool checkNsr = !IsDeclared();
        auto aside = xld::AsXSGItems(setAside);
        const std::int32_t r =
            m()->LoadObjects(condition_.get(), all_, aside.get(), progress, "option=all;", checkNsr, true);
        // The page is rebuilt after a failed load too, so it matches whatever all_ then holds.
        pager_->BuildPage();
        return r;
    }
    // Deleting goes by record ids through DeleteObjects. Any other save type is handed to the
    // manager as an option text, so a type "X" becomes "SAVETYPE=X;".
    std::int32_t Save(IItems* items, const std::string& saveType, IProgressView* progress) override {
        auto records = xld::AsXSGItems(items);
        if (!records) return -1;
        if (saveType != "DELETE") return m()->SaveObjects(records.get(), "SAVETYPE=" + saveType + ";", progress);
        std::vector<std::string> wyids;
        for (int i = 0; i < records->GetCount(); ++i) {
            ComPtr<IQWT_FLSD_XSGItem> record;
            records->GetTaxItem(i, record);
            std::string wyid;
            if (record) record->GetWYID(wyid);
            wyids.push_back(wyid);
        }
        const std::int32_t r = m()->DeleteObjects(wyids, progress);
        // The list takes out what the store no longer holds.
        for (int i = 0; r == 0 && i < records->GetCount(); ++i) {
            // The mark is set only when the whole delete returned 0; after a failure no record is
            // marked and the rows stay. TagValue reads such marks back by their key.
            ComPtr<IQWT_FLSD_XSGItem> record;
            records->GetTaxItem(i, record);
            if (record) record->SetContentValue("SAVERESULT", "1");
        }
        return r;
    }
    viewfw::ItemListTotals Totals() override {
        // The month's totals over every record, whatever page is shown.
        m()->QueryTotalInfo();
        return {m()->GetSBZRS(), m()->GetSRZEHZ(), m()->GetYNSEHZ(), m()->GetYKJSEHZ()};
    }
    void FetchPayees() override {}
    void Sort(IItems* items, const std::string& prop, bool ascending) override {
        if (!items) return;
        // The vector holds a reference to each row, so the rows survive the Clear below before
        // they are added again.
        std::vector<ComPtr<IInterface>> rows;
        for (int i = 0; i < items->GetCount(); ++i) {
            ComPtr<IInterface> row;
            items->GetItem(i, row);
            rows.push_back(row);
        }
        std::stable_sort(rows.begin(), rows.end(), [&](const ComPtr<IInterface>& a, const ComPtr<IInterface>& b) {
            const std::string x = xld::TextOf(a.get(), prop), y = xld::TextOf(b.get(), prop);
            const auto nx = Currency::parse(x), ny = Currency::parse(y);
            // Two values that both parse as amounts compare as numbers, so "9" comes before "10";
            // otherwise they compare as text, where "10" would come first.
            const bool less = nx && ny ? *nx < *ny : x < y;
            const bool greater = nx && ny ? *ny < *nx : y < x;
            // Descending order uses a strict "greater", not the negation of "less". Equal rows
            // then compare false both ways, as the sort requires, and keep their earlier order.
            return ascending ? less : greater;
        });
        items->Clear();
        for (auto& row : rows) items->Add(row.get());
    }
    std::string TagValue(IInterface* record, const std::string& key) override {
        std::string value;
        if (auto r = queryAs<IQWT_FLSD_XSGItem>(record)) r->GetContentValue(key, value);
        return value;
    }
    // Finds the record by its WYID, not by its pointer, so another object of the same record is
    // matched too. A record that is not in the list is ignored.
    void RemoveRecord(IItems* list, IInterface* record) override {
        auto records = xld::AsXSGItems(list);
        auto r = queryAs<IQWT_FLSD_XSGItem>(record);
        if (!records || !r) return;
        std::string wyid;
        r->GetWYID(wyid);
        if (const int at = records->IndexOfWYID(wyid); at >= 0) records->Delete(at);
        // The shown page holds the query's records too.
        if (records.get() == all_.get() && page_) {
            if (const int at = page_->IndexOfWYID(wyid); at >= 0) page_->Delete(at);
        }
    }
    std::vector<ComPtr<IInterface>> KeepLastOfRecord(IItems*) override { return {}; }
    ComPtr<IExportInfo> NewExportInfo() override { return {}; }
    // Exports do not pass through the family: TfrmXSGList::DoExport calls the manager directly.
    std::int32_t Export(IExportInfo*, IProgressView*) override { return -1; }
    std::string ItemCode() override {
        std::string code;
        if (m()) m()->GetSDXM(code);
        return code;
    }
    std::string TemplateFile() override { return XSGTemplateFile(); }
    // The item's template is imported by the manager itself (TfrmXSGList::DoImport).
    std::int32_t ImportWorkbook(const std::string&, IItems*, IItems*, IExcelColumnInfoItems*, std::string&,
                                IProgressView*) override {
        return -1;
    }
    std::int32_t ExportFailedRows(IExportInfo*, IExcelColumnInfoItems*, IProgressView*) override { return -1; }
    ComPtr<grid::IPropValue> CellValues() override { return makeCom<xld::XSGCellValues>(); }
    // No shared import flow reaches here (see ImportWorkbook): no import result grid either.
    ComPtr<viewfw::IBaseVSTMgr> ImportRowsManager(IItems*, IColumnInfos*) override { return {}; }

private:
    // Returns the view's own pointer by reference, so the family keeps no second reference and
    // sees a changed Manager at once.
    const ComPtr<IQWT_FLSD_XSGMgr>& m() const { return view_.Manager; }

    TfrmXSGList& view_;
    ComPtr<IErrorInfo> error_;
    ComPtr<IColumnInfos> columns_;
    ComPtr<IPageInfo> pager_;
    ComPtr<IQWT_FLSD_XSGItems> all_, page_;
    ComPtr<IQWT_FLSD_XSGZRQueryCondition> condition_;
};

// The base gets no family at first, because family_ is a member and is built only after the base.
// SetFamily hands it over once it exists.
TfrmXSGList::TfrmXSGList(ComPtr<IQWT_FLSD_XSGMgr> manager, QWidget* parent)
    : viewfw::TfrmItemListBase(nullptr, {"N_ImportFile", "N_ModuleDownload", "miExportCurPage", "miExportAll"},
                               "TfrmXSGList", parent),
      Manager(std::move(manager)),
      family_(std::make_unique<XSGListFamily>(*this)) {
    SetFamily(family_.get());
    setWindowTitle(QStringLiteral("限售股转让所得"));
    lblTaxCaption->setText(QStringLiteral("应扣缴税额："));
    AddDeleteModifyButtons(btn_Del, btn_Modify);
}

// Defined here, where XSGListFamily is complete; the header only declares it, and the unique_ptr
// needs the full type to delete it.
TfrmXSGList::~TfrmXSGList() = default;

void TfrmXSGList::InitView() {
    viewfw::TfrmItemListBase::InitView();
    lblBBInfo->setText(QString::fromUtf8(xld::kCaption));
}

void TfrmXSGList::ApplyEntryStates() {
    viewfw::TfrmItemListBase::ApplyEntryStates();
    auto all = family_->AllItems();
    const bool hasData = all && all->GetCount() > 0;
    // Deleting needs rows and an undeclared month. Modifying stays enabled in a declared month
    // because the editor can also just show a record (mode 2).
    btn_Del->setEnabled(hasData && !IsDeclared);
    btn_Modify->setEnabled(hasData);
}

bool TfrmXSGList::RunEditDialog(const ComPtr<IInterface>& row, std::int32_t mode) {
    // No row means adding, so the editor gets an empty record. A runner set by SetXSGEditRunner
    // goes before the view's own EditRunner; with neither, nothing is opened and the result is
    // false.
    auto record = row ? queryAs<IQWT_FLSD_XSGItem>(row.get()) : ComPtr<IQWT_FLSD_XSGItem>();
    const XSGEditRunner& runner = xld::Runner() ? xld::Runner() : EditRunner;
    if (!runner) return false;
    const bool saved = runner(Manager, record, mode, this);
    // The editor saved through the manager: the month is read again, with its totals.
    if (saved) {
        LoadData(family_->NewItems());
        PostChanged();
    }
    return saved;
}

int TfrmXSGList::ShowSetAside(IItems* rows) {
    if (!rows || rows->GetCount() == 0) return 0;
    std::string names;
    // At most 20 names are listed. With 25 rows the text shows 20 names and ends in "等25人"; with
    // exactly 20 nothing is added.
    for (int i = 0; i < rows->GetCount() && i < 20; ++i) {
        ComPtr<IInterface> row;
        rows->GetItem(i, row);
        names += (names.empty() ? "" : "、") + xld::TextOf(row.get(), "XM");
    }
    viewfw::family::Info("以下人员的信息不符合限售股转让所得的要求，未列出：" + names +
                         (rows->GetCount() > 20 ? "等" + std::to_string(rows->GetCount()) + "人" : std::string()));
    return 0;
}

bool TfrmXSGList::DoImport() {
    TraceScope trace(TraceName("DoImport"));
    if (!Manager || IsDeclared) return false;
    try {
        std::string file;
        bool chosen = false;
        {
            // The notifier lives in this inner block so that the modal state ends with the file
            // dialog, before the import starts.
            viewfw::ModalLoopNotifier modal(viewfw::GetModuleTracker());
            chosen = GetUIService()->OpenFileDialog(file, "导入Excel文件", "", "导入文件（*.xls;*.xlsx）|*.xls;*.xlsx");
        }
        // The overload with an error code does not throw, so an unreadable path is reported as a
        // missing file.
        std::error_code ec;
        if (!chosen || file.empty()) return false;
        if (!std::filesystem::is_regular_file(file, ec)) {
            viewfw::family::Info("导入文件[" + file + "]不存在！");
            return false;
        }
        std::int32_t valid = 0, failed = 0;
        ComPtr<IItems> errors;
        const std::int32_t r = Manager->ImportObjects(file, valid, Progress().get(), "", errors, failed);
        ShowManagerResult("导入结果");
        // The month is read again whatever the import returned, as some rows may have been stored.
        // With valid at 3 and a nonzero result the change is still posted, though the method
        // returns false.
        LoadData(family_->NewItems());
        if (valid > 0) PostChanged();
        return r == 0;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导入", LogTag("DoImport"), e);
        return false;
    }
}

void TfrmXSGList::DoExport(const kit::TPopRec& entry) {
    TraceScope trace(TraceName("DoExport"));
    try {
        if (!Manager) return;
        std::string file;
        if (!viewfw::paged::ChooseExportFile(SDYF, Caption(), file)) return;
        std::vector<std::string> ids;
        std::string option = "all";
        if (entry.Name == QString::fromLatin1(keys_.exportPage)) {
            // "lists" limits the export to the ids gathered from the shown page. For "all" the ids
            // stay empty and the manager chooses the records.
            option = "lists";
            auto page = family_->PageItems();
            for (int i = 0; page && i < page->GetCount(); ++i) {
                ComPtr<IInterface> row;
                page->GetItem(i, row);
                ids.push_back(xld::TextOf(row.get(), "WYID"));
            }
        }
        Manager->ExportObjects(file, option, Progress().get(), ids);
        ShowManagerResult("导出结果");
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出", LogTag("DoExport"), e);
    }
}

void TfrmXSGList::DownloadTemplate() {
    try {
        ComPtr<IErrorInfo> error = CreateErrorInfo();
        // The copy is the user's own file (0600), a workbook named ".xlsx".
        DownloadItemTemplate(XSGTemplateFile(), xld::kCaption, "xlsx", error.get());
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("模板下载", LogTag("DownloadTemplate"), e);
    }
}

// The list as the host opens it, told of its caller's window.
QWidget* CreateXSGList(std::intptr_t notifyHandle) {
    auto manager = GetFLSDXSGMgr();
    // Without a manager the caller gets an exception, not a null widget.
    if (!manager) throw std::runtime_error("创建限售股转让所得管理接口失败！");
    auto* view = new TfrmXSGList(manager);
    view->setObjectName(QStringLiteral("frmXSGList"));
    manager->GetSDXM(view->ItemCode);
    view->CallerHandle = static_cast<win::WinHandle>(notifyHandle);
    // Set before InitView, so the list has its editor from the start. The lambda captures nothing
    // and gets the manager and parent on each call, so it holds no reference to the view.
    view->EditRunner = [](const ComPtr<IQWT_FLSD_XSGMgr>& m, const ComPtr<IQWT_FLSD_XSGItem>& record,
                          std::int32_t mode, QWidget* parent) { return ExecuteXSGEditor(m, record, mode, parent); };
    view->InitView();
    return view;
}

}  // namespace qwt::classinc::views
