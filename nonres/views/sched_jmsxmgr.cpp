// The relief and treaty schedule view of non-resident income.
#include "nonres/views/sched_jmsxmgr.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>
#include <set>

#include "kernel/bo/relief/jm_fill.h"
#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/views/nraccess.h"
#include "nonres/views/sched_jmsxedit.h"
#include "nonres/views/sched_ssxdedit.h"
#include "nonres/views/schedviews.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/exportfbinfo.h"
#include "viewfw/dialogs/pagedlist.h"
#include "viewfw/failurereport.h"
#include "viewfw/viewservices.h"
#include "viewfw/viewroutines.h"

namespace qwt::nonres::views {

namespace jmsxmgr_detail {

// A node without data gives an empty pointer, so callers need a single test for both a missing
// node and a missing record.
template <class T>
ComPtr<T> rowOf(grid::TVSTNode* node) {
    return node && node->Data() ? ComPtr<IInterface>(node->Data()).as<T>() : ComPtr<T>();
}

// An empty code is not looked up and gives an empty name, as does a dictionary that cannot be had.
template <class D>
std::string dictName(const ComPtr<D>& dict, const std::string& code) {
    std::string name;
    if (dict && !code.empty()) dict->GetNameByCode(code, name);
    return name;
}

}  // namespace jmsxmgr_detail

namespace jd = jmsxmgr_detail;
namespace fs = std::filesystem;
using viewfw::sched::q;

// The base runs the two relief tabs through the family object; this class adds the treaty tab with
// its own grid, list and query, and asks the manager directly for them. Both the family and the
// direct getter raise when the manager is missing, so a view that was built has one.
TfrmFJMJMSXMgr::TfrmFJMJMSXMgr(QWidget* parent)
    : viewfw::sched::TJMSXMgrBase(NewNonresReliefFamily(), {"减免税额：", "免税收入：", "协定减免："}, false, parent) {
    manager_ = GetFJMJMXXManager();
    if (!manager_) throw std::runtime_error("创建减免事项附表管理接口失败！");
    // Both are made before the grid exists, since its callbacks and the treaty load use them
    // without a test for none.
    manager_->NewJMQueryCondition(treatyQuery_);
    manager_->NewSSXDItems(treaties_);

    pc_export = NewPopup("pc_export", "导出");
    // ExportSelect recognises the entries by these names, so the two places must change together.
    pc_export->AddItem({QStringLiteral("减免附表"), QStringLiteral("N_ExportJmsx"), true, true});
    pc_export->AddItem({QStringLiteral("税收协定报告表"), QStringLiteral("N_ExportSsxd"), true, true});
    toolsRow_->insertWidget(toolsRow_->indexOf(pc_Import) + 1, pc_export);
    btnSSXD = NewTab("btnSSXD", "税收协定");
    tabsRow_->insertWidget(tabsRow_->indexOf(btnJSSX) + 1, btnSSXD);

    using viewfw::sched::GridColumn;
    VSTSSXD = new grid::TVSTTree(this);
    VSTSSXD->setObjectName(QStringLiteral("VSTSSXD"));
    viewfw::sched::InitScheduleGrid(
        VSTSSXD, {GridColumn(QStringLiteral("工号"), 80), GridColumn(QStringLiteral("姓名"), 100),
                  GridColumn(QStringLiteral("证件类型"), 110), GridColumn(QStringLiteral("证件号码"), 150),
                  GridColumn(QStringLiteral("所得项目"), 140), GridColumn(QStringLiteral("适用协定条款名称"), 140),
                  GridColumn(QStringLiteral("居民国（地区）"), 110), GridColumn(QStringLiteral("享受协定名称"), 180),
                  GridColumn(QStringLiteral("享受协定待遇减免税额"), 150, true), GridColumn(QStringLiteral("填写状态"), 90)});
    VSTSSXD->SetDefaultNodeHeight(30);
    // Row i of the grid is treaty i of the list. That holds as long as the root count is set from
    // the same list, as LoadMode does.
    VSTSSXD->OnInitNode = [this](grid::TVSTNode* node) {
        ComPtr<IQWT_FJM_SSXDItem> row;
        treaties_->GetItem(node->Index(), row);
        node->SetData(row.get());
    };
    VSTSSXD->OnGetText = [this](grid::TVSTNode* node, int column, QString& text) { TreatyText(node, column, text); };
    VSTSSXD->OnDblClick = [this] {
        if (grid::TVSTNode* node = VSTSSXD->FocusedNode()) EditRow(node->Index());
    };
    VSTSSXD->OnPaintText = [](grid::TVSTNode*, int column, grid::TVSTPaintText& text) {
        if (column == 9) text.TextColor = kit::ToQColor(3355443);
    };
    // A click beside the columns arrives with a negative index and is ignored. Column 8 is marked
    // out because it holds the amount.
    VSTSSXD->OnHeaderClick = [this](int column, Qt::MouseButton button) {
        if (button == Qt::LeftButton && column >= 0) SortGrid(VSTSSXD, column, column == 8);
    };
    // The treaty grid sits directly after the relief grid in the layout and starts hidden;
    // LoadMode shows one of the two and hides the other.
    VSTSSXD->setVisible(false);
    layout_->insertWidget(layout_->indexOf(VSTJMSX) + 1, VSTSSXD, 1);

    connect(btnSSXD, &kit::TQWTTabControl::clicked, this, [this] { ShowTab(kModeSSXD); });
    connect(pc_export, &kit::TPopControl::popSelect, this, &TfrmFJMJMSXMgr::ExportSelect);
}

// Left to Qt, the child grid would be deleted only in the QWidget destructor, when the members of
// this class are already gone and its callbacks would still point at them.
TfrmFJMJMSXMgr::~TfrmFJMJMSXMgr() {
    delete VSTSSXD;  // it reads the treaty list held here while it goes
}

// Returns a plain pointer that owns nothing, and null when no list is shown. It must not be kept
// beyond a reload of the shown list.
IQWT_FJM_JMSummarys* TfrmFJMJMSXMgr::Summaries() const {
    // The shown list is the family's own kind and stays held by the view.
    ComPtr<IQWT_FJM_JMSummarys> list;
    if (ShownSummaries()) list = ComPtr<IQWT_JMSummarys>(ShownSummaries()).as<IQWT_FJM_JMSummarys>();
    return list.get();
}

// Gives an empty text when the manager has no error object; callers put it behind a prefix of
// their own, so their message still reads without it.
std::string TfrmFJMJMSXMgr::ManagerError() const {
    ComPtr<IErrorInfo> error;
    manager_->GetErrorInfo(error);
    std::string text;
    if (error) error->GetErrorMsg(text);
    return text;
}

// Picks the tab to open with from what the manager holds: MS first if it is enabled and has lines,
// then JS, then the treaties. With only treaty items the treaty tab opens even when MS is enabled.
// With MS lines but MS disabled and nothing else, the result is JS.
int TfrmFJMJMSXMgr::FirstMode() {
    ComPtr<IQWT_FJM_JMSummarys> js, ms;
    ComPtr<IQWT_FJM_SSXDItems> xd;
    manager_->GetJSSummarys(js);
    manager_->GetMSSummarys(ms);
    manager_->GetSSXDItems(xd);
    const bool hasJS = js && js->GetCount() > 0, hasMS = ms && ms->GetCount() > 0, hasXD = xd && xd->Count() > 0;
    if (msEnabled_ && hasMS) return kModeMS;
    if (hasJS) return kModeJS;
    if (hasXD) return kModeSSXD;
    return msEnabled_ ? kModeMS : kModeJS;
}

// Fills only the treaty slot, so both arrays must reach as far as kModeSSXD. The count is of
// distinct payees while the amount adds up every filled item: payee A with 100 and 200 and payee B
// with 50 give 2 payees and 350. With no list both are zero.
void TfrmFJMJMSXMgr::CountExtraModes(std::int32_t* counts, Currency* amounts) {
    ComPtr<IQWT_FJM_SSXDItems> xd;
    manager_->GetSSXDItems(xd);
    std::set<std::string> payees;
    Currency amount;
    for (int i = 0; xd && i < xd->Count(); ++i) {
        ComPtr<IQWT_FJM_SSXDItem> item;
        xd->GetItem(i, item);
        // An unfilled item adds neither its payee nor its amount, just as the treaty export leaves
        // it out.
        if (!item || IsRowUnfilled(item->GetTXZT())) continue;
        std::string nsrid;
        item->GetNSRID(nsrid);
        payees.insert(nsrid);
        amount += item->GetJMSE();
    }
    counts[kModeSSXD] = static_cast<std::int32_t>(payees.size());
    amounts[kModeSSXD] = amount;
}

// Import exists for the relief kinds only, so its button disappears on the treaty tab. The base
// does the rest of the switch.
void TfrmFJMJMSXMgr::ShowTab(int mode) {
    btnSSXD->SetActive(mode == kModeSSXD);
    pc_Import->setVisible(mode != kModeSSXD);
    viewfw::sched::TJMSXMgrBase::ShowTab(mode);
}

bool TfrmFJMJMSXMgr::LoadMode(int mode) {
    if (mode != kModeSSXD) {
        // The treaty grid is hidden only once the base has loaded its list, so a failed load does
        // not take the treaty list off the screen.
        if (!viewfw::sched::TJMSXMgrBase::LoadMode(mode)) return false;
        VSTSSXD->setVisible(false);
        return true;
    }
    TraceScope trace("TfrmFJMJMSXMgr.LoadData");
    FillCondition(treatyQuery_.get(), mode);
    // Runs before the load so that treaty details whose income is gone are removed first and do
    // not enter the list. A refusal ends the load with the old mode still in force.
    if (!family_->ClearOrphans()) return false;
    // Only -1 counts as failure. The reason goes to the log here, not to a message box, and the
    // grids and mode_ are left unchanged.
    if (manager_->LoadSSXDObjects(treatyQuery_.get(), treaties_, nullptr) == -1) {
        LogError("获取税收协定事项失败：" + ManagerError());
        return false;
    }
    // Lets both exports use this list instead of loading it again.
    treatiesLoaded_ = true;
    mode_ = mode;
    VSTJMSX->setVisible(false);
    VSTSSXD->setVisible(true);
    VSTSSXD->BeginUpdate();
    // The old nodes are dropped before the new count is set, so that each row is initialised again
    // from the new list even if the number of rows is the same.
    VSTSSXD->Clear();
    VSTSSXD->SetRootNodeCount(treaties_->Count());
    VSTSSXD->EndUpdate();
    ShowTotalsOf(mode_);
    return true;
}

// The column numbers follow the order of the headings in the constructor and have to move with
// them. The text is read from the item at each call, so an edited item needs only a repaint.
void TfrmFJMJMSXMgr::TreatyText(grid::TVSTNode* node, int column, QString& text) const {
    text.clear();
    auto item = jd::rowOf<IQWT_FJM_SSXDItem>(node);
    if (!item) return;
    std::string value, code;
    // Columns 0 to 3 describe the payee and stay empty when the item has none.
    if (column <= 3) {
        ComPtr<INsrItem> payee;
        item->GetNsrItem(payee);
        if (payee) viewfw::sched::PayeeColumnText(payee.get(), column, value);
    } else if (column == 4) {
        item->GetSDXM(code);
        value = jd::dictName(viewfw::GetSDXMCodeDict(), code);
    } else if (column == 5) {
        item->GetXDNR(code);
        // This dictionary finds its name through a call of its own, so dictName cannot serve here.
        if (auto dict = viewfw::GetJMXXCodeDict(); dict && !code.empty()) dict->GetXDNRMCByDM(code, value);
    } else if (column == 6) {
        item->GetJMG_DQ(code);
        // The country of JMG_DQ has precedence; only when it is empty does the code of XDGJDM fill
        // the column.
        if (code.empty()) item->GetXDGJDM(code);
        value = jd::dictName(viewfw::GetGJDQCodeDict(), code);
    } else if (column == 7) {
        item->GetSSXDMCJTK(value);
    } else if (column == 8) {
        value = viewfw::sched::AmountText(item->GetJMSE());
    } else if (column == 9) {
        value = viewfw::GetFillStateText(item->GetTXZT());
    }
    text = q(value);
}

QString TfrmFJMJMSXMgr::SortText(grid::TVSTTree* tree, grid::TVSTNode* node, int column) {
    if (tree != VSTSSXD || column != 6) return viewfw::sched::TJMSXMgrBase::SortText(tree, node, column);
    // The country column sorts by the payee's treaty country.
    std::string code;
    if (auto item = jd::rowOf<IQWT_FJM_SSXDItem>(node)) item->GetXDGJDM(code);
    return q(jd::dictName(viewfw::GetGJDQCodeDict(), code));
}

// The treaty editor works on the very item the list holds. Its callback brings the totals up to
// date, and the repaint afterwards shows the new values without loading the list again. An index
// that yields no item opens nothing.
void TfrmFJMJMSXMgr::EditRow(int row) {
    if (mode_ != kModeSSXD) {
        viewfw::sched::TJMSXMgrBase::EditRow(row);
        return;
    }
    TraceScope trace("TfrmFJMJMSXMgr.EditRow");
    try {
        ComPtr<IQWT_FJM_SSXDItem> item;
        treaties_->GetItem(row, item);
        if (item) ShowFJMSSXDMXEdit(item.get(), [this] { RefreshTotals(); });
        VSTSSXD->viewport()->update();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("填写", "[TfrmFJMJMSXMgr.EditRow]", e);
    }
}

// An entry with any other name does nothing, so a new menu item needs its branch here.
void TfrmFJMJMSXMgr::ExportSelect(const kit::TPopRec& entry) {
    if (entry.Name == QStringLiteral("N_ExportJmsx")) DoExportSchedule();
    else if (entry.Name == QStringLiteral("N_ExportSsxd")) DoExportTreatyReports();
}

// Collects both relief kinds and the treaties into one workbook. Everything is loaded before the
// user is asked for a target, so a failed load or an empty month ends the export without an
// options dialog.
void TfrmFJMJMSXMgr::DoExportSchedule() {
    TraceScope trace("TfrmFJMJMSXMgr.N_ExportJmsxClick");
    try {
        auto ui = GetUIService();
        // Both relief kinds are needed: the shown list stays, the other kind is loaded apart.
        ComPtr<IQWT_FJM_JMQueryCondition> condition;
        // A condition of its own keeps the query of the treaty tab, and with it the next load
        // there, unaffected by this export.
        manager_->NewJMQueryCondition(condition);
        condition->SetTXZT(0);
        ComPtr<IQWT_FJM_JMSummarys> lists[2];
        // The mode doubles as the index into lists, so the two relief modes must be 0 and 1; the
        // calls below rely on that with lists[0] and lists[1].
        for (int m : {kModeJS, kModeMS}) {
            condition->SetJMFS(m);
            if (manager_->LoadObjects(condition.get(), lists[m], nullptr) == -1) {
                ui->ShowInfo("获取减免事项失败：" + ManagerError(), 0);
                return;
            }
        }
        ComPtr<IQWT_FJM_SSXDItems> treaties = treaties_;
        if (!treatiesLoaded_ || treaties->Count() == 0) {
            // Lets go of the local reference only. The load then starts from an empty pointer and
            // does not work on the list the grid reads.
            treaties.reset();
            condition->SetJMFS(kModeSSXD);
            if (manager_->LoadSSXDObjects(condition.get(), treaties, nullptr) == -1) {
                ui->ShowInfo("获取减免事项失败：" + ManagerError(), 0);
                return;
            }
        }
        const std::string month = viewfw::sched::MonthCaption(sdyf_);
        if (lists[0]->GetCount() == 0 && lists[1]->GetCount() == 0 && (!treaties || treaties->Count() == 0)) {
            ui->ShowInfo(Format("您在[%s]没有可导出的事项。", month), 0);
            return;
        }
        ComPtr<IExportInfo> info = viewfw::paged::NewFactoryObject<IExportInfo>();
        if (!info) return;
        std::string agent;
        if (auto kjywr = GetGlobalKjywrInfo()) kjywr->GetKJYWRMC(agent);
        info->SetFileName(Format("%s_%s_非居民所得减免事项附表", agent, month));
        // Any answer but 0 ends the export without a message.
        if (viewfw::ShowExportFBOption("非居民减免事项附表导出", info, "导出EXCEL文件（*.xls）|*.xls") != 0) return;
        if (manager_->ExportObjects(lists[0].get(), lists[1].get(), treaties.get(), info.get(), progress_.get()) != 0) {
            ComPtr<IErrorInfo> error;
            manager_->GetErrorInfo(error);
            viewfw::sched::ShowFailure(error.get(), "导出结果", "导出失败。");
            return;
        }
        ui->ShowInfo("导出成功。", 0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出", "[TfrmFJMJMSXMgr.N_ExportJmsxClick]", e);
    }
}

// Writes one workbook per filled treaty item into a work folder and packs them into the chosen
// zip. The target is checked before anything is written, and the first report that fails stops the
// whole export, so a zip never holds just the reports written up to then.
void TfrmFJMJMSXMgr::DoExportTreatyReports() {
    TraceScope trace("TfrmFJMJMSXMgr.N_ExportSsxdClick");
    try {
        auto ui = GetUIService();
        std::string agent;
        if (auto kjywr = GetGlobalKjywrInfo()) kjywr->GetKJYWRMC(agent);
        const std::string month = viewfw::sched::MonthCaption(sdyf_);
        std::string zip = Format("%s_%s_非居民纳税人享受协定待遇信息报告表", agent, month);
        if (!ui->SaveFileDialog(zip, "非居民纳税人享受协定待遇信息导出", "zip", "导出EXCEL文件（*.zip）|*.zip")) return;
        // The dialog has put the chosen path into zip. The ending is compared without regard to
        // case: "a.ZIP" stays, "a.xls" becomes "a.xls.zip". It is settled before the checks below
        // so that they test the final name.
        if (lowerCase(fs::path(zip).extension().string()) != ".zip") zip += ".zip";
        auto funcs = GetBaseFuncs();
        if (!funcs->CheckOutputFile(zip)) return;
        if (funcs->IsFileInUse(zip)) {
            ui->ShowInfo(viewfw::sched::FileInUseText(zip), 0);
            return;
        }
        std::string templates, temp;
        if (auto app = GetGlobalSubAppInfo()) {
            app->GetTemplatesPath(templates);
            app->GetTempPath(temp);
        }
        const fs::path templateFile = fs::path(templates) / "非居民纳税人享受协定待遇信息报告表.xlsx";
        const fs::path work = fs::path(temp) / "FJMSSXDExport";
        std::error_code ec;
        // Old reports left here would make WriteTreatyReport give the new ones a number. The error
        // code form keeps these folder calls from throwing.
        fs::remove_all(work, ec);  // what an earlier export left
        fs::create_directories(work, ec);
        fs::permissions(work, fs::perms::owner_all, ec);
        // Loads into the view's own list and marks it as loaded, so a second export reuses it.
        if (!treatiesLoaded_) {
            FillCondition(treatyQuery_.get(), kModeSSXD);
            if (manager_->LoadSSXDObjects(treatyQuery_.get(), treaties_, nullptr) == -1) {
                ui->ShowInfo("获取税收协定事项失败：" + ManagerError(), 0);
                return;
            }
            treatiesLoaded_ = true;
        }
        auto excel = GetGlobalExcelService();
        if (!excel) throw std::runtime_error("创建Excel管理组件接口失败！");
        std::string files;
        for (int i = 0; i < treaties_->Count(); ++i) {
            ComPtr<IQWT_FJM_SSXDItem> item;
            treaties_->GetItem(i, item);
            if (!item || IsRowUnfilled(item->GetTXZT())) continue;
            const std::string written = WriteTreatyReport(excel.get(), templateFile.string(), work, item.get());
            // An empty path means that WriteTreatyReport has already told the user why.
            if (written.empty()) return;
            files += written + "\n";
        }
        // Reached with an empty text both when there are no items and when all of them are
        // unfilled.
        if (files.empty()) {
            ui->ShowInfo("没有可以导出的数据，请先填写完整税收协定附表。", 0);
            return;
        }
        // Takes the paths as one text, one per line. On failure the work folder remains until the
        // next export removes it.
        if (!funcs->ZipFiles(files, zip)) {
            ui->ShowInfo("导出失败，压缩导出文件失败。", 0);
            return;
        }
        fs::remove_all(work, ec);
        ui->ShowInfo("导出成功。", 0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出", "[TfrmFJMJMSXMgr.N_ExportSsxdClick]", e);
    }
}

// Fills the template for one item and saves it under a new name, so the template itself is not
// written to. Returns the path, or an empty text after showing the reason. Once the template is
// open, the returns below close it first, since the same Excel service opens it again for the next
// item.
std::string TfrmFJMJMSXMgr::WriteTreatyReport(IExcelService* excel, const std::string& templateFile,
                                              const std::filesystem::path& work, IQWT_FJM_SSXDItem* item) {
    auto ui = GetUIService();
    ComPtr<INsrItem> payee;
    item->GetNsrItem(payee);
    std::string name, type, number;
    if (payee) {
        viewfw::sched::PayeeColumnText(payee.get(), 1, name);
        viewfw::sched::PayeeColumnText(payee.get(), 2, type);
        viewfw::sched::PayeeColumnText(payee.get(), 3, number);
    }
    // Two payees of one name and document never overwrite each other: "(1)", "(2)", ... follow.
    fs::path file = work / Format("%s_%s_%s.xlsx", name, type, number);
    for (int n = 1; fs::exists(file); ++n) file = work / Format("%s_%s_%s(%d).xlsx", name, type, number, n);
    std::string error;
    if (!excel->Open(templateFile)) {
        excel->GetLastError(error);
        ui->ShowInfo(error.empty() ? "打开模板失败：" + templateFile : error, 0);
        return {};
    }
    ComPtr<IExcelSheet> sheet;
    ComPtr<IExcelCells> cells;
    // A failure at any of these steps leaves cells empty, so the one test below covers them all.
    if (excel->SetActiveSheet(0)) excel->GetActiveSheet(sheet);
    if (sheet) sheet->GetCells(cells);
    if (!cells) {
        excel->Close();
        ui->ShowInfo("打开模板失败：" + templateFile, 0);
        return {};
    }
    // The column comes before the row: text(4, 3, v) writes to column 4 of row 3.
    auto text = [&](int col, int row, const std::string& value) { cells->SetText(col, row, value); };
    std::string v, w, code;
    // Without a payee these two cells keep what the template holds.
    if (payee) {
        payee->GetWJR_XM(v);
        text(1, 3, v);
        payee->GetNSRSBH(v);
        text(4, 3, v);
    }
    item->GetJMG_MC(v);
    text(1, 4, v);
    item->GetJMG_NSRSBH(v);
    text(4, 4, v);
    item->GetLXDZ_XXDZ(v);
    item->GetYZBM(w);
    text(1, 5, v + ";\n" + w);
    item->GetLXDH(v);
    text(4, 5, v);
    item->GetJMG_LXDZ(v);
    item->GetJMG_YZBM(w);
    text(1, 6, v + ";\n" + w);
    item->GetJMG_LXDH(v);
    text(4, 6, v);
    item->GetXDGJDM(code);
    text(1, 7, jd::dictName(viewfw::GetGJDQCodeDict(), code));
    item->GetDZYX(v);
    text(4, 7, v);
    item->GetSSXDMCJTK(v);
    text(1, 8, v);
    item->GetXDNR(code);
    // v still holds the text of the cell before. Without the clearing, an empty code or a missing
    // dictionary would write that text here a second time.
    v.clear();
    if (auto dict = viewfw::GetJMXXCodeDict(); dict && !code.empty()) dict->GetXDNRMCByDM(code, v);
    text(4, 8, v);
    item->GetSFQDZM(code);
    // An empty code leaves the cell as the template has it, instead of writing an empty text over
    // it.
    if (!code.empty()) {
        v.clear();
        if (auto yesNo = viewfw::GetSIFUCodeDict()) yesNo->GetMCBySFDM(code, v);
        text(4, 9, v);
    }
    // The amount takes the same text form as in the list and is turned back into a number, so the
    // cell holds a figure and not a text.
    cells->SetNumber(1, 10, std::stod(viewfw::sched::AmountText(item->GetSRE())));
    cells->SetNumber(4, 10, std::stod(viewfw::sched::AmountText(item->GetJMSE())));
    item->GetZCBH(v);
    item->GetSM(w);
    // SM stands alone when ZCBH is empty; otherwise it follows on a new line after the semicolon.
    text(4, 11, v.empty() ? w : v + ";\n" + w);
    const bool saved = excel->SaveAs(file.string());
    // The reason is fetched before Close, while the service still stands at the failed save.
    if (!saved) excel->GetLastError(error);
    excel->Close();
    if (!saved) {
        ui->ShowInfo(error.empty() ? "保存文件失败：" + file.string() : error, 0);
        return {};
    }
    return file.string();
}

// The view is made without a parent, so whoever receives it has to take it into a parent or delete
// it.
QWidget* CreateFJMJMSXMgr(std::intptr_t callerHandle) {
    auto* view = new TfrmFJMJMSXMgr(nullptr);
    view->CallerHandle = callerHandle;
    return view;
}

}  // namespace qwt::nonres::views
