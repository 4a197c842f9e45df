/*
 * Runs a modal dialog that deletes one month's records of an income item for people listed in a
 * workbook. An import turns the sheet rows into registered payees in imported_, and ShowGridData
 * copies that list into the grid. Deletion collects the ticked rows in selected_, finds their
 * records among those the manager has loaded, and hands them to DeleteTaxItems. That method saves
 * the deletion, then takes each deleted record out of the manager's list and its payee out of
 * imported_, and redraws the grid. The flag deleted_ carries the outcome to the caller, which uses
 * it to decide whether its own view needs refreshing.
 */
#include "wagetax/views/fill_batchdel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/intf/ykyjrecords.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/templatefiles.h"
#include "viewfw/failurereport.h"

namespace qwt::wagetax::views {

namespace batchdel {

constexpr const char* kTemplateName = "人员批量删除清册.xlsx";  // the proposed name of the copy
// Past this many sheet rows the list is refused: a payee list of one month is far smaller.
constexpr int kMaxRows = 100000;

// The result stays empty when there is no dictionary; the import reads an empty document type code
// as an unknown type.
std::string DictCode(ComPtr<IBaseCodeDict> dict, const std::string& name) {
    std::string code;
    if (dict) dict->GetCodeByName(name, code);
    return code;
}

// Reverse of DictCode, used for display: without a dictionary the cell or message simply shows a
// blank name.
std::string DictName(ComPtr<IBaseCodeDict> dict, const std::string& code) {
    std::string name;
    if (dict) dict->GetNameByCode(code, name);
    return name;
}

// The payee manager acts as the factory for empty lists. Without a manager the result is null,
// which is why the import tests imported_ and the deletion tests notFound before use.
ComPtr<INsrItems> NewPayeeList() {
    ComPtr<INsrItems> list;
    if (auto staff = GetTaxNsrManager()) staff->NewNsrItems(list);
    return list;
}


// This and the three helpers below turn an out-parameter getter into a value usable inside an
// expression. They dereference p without a test, so callers check the payee first.
std::string XmOf(INsrItem* p) {
    std::string s;
    p->GetXM(s);
    return s;
}
std::string ZzlxOf(INsrItem* p) {
    std::string s;
    p->GetZZLX(s);
    return s;
}
std::string ZzhmOf(INsrItem* p) {
    std::string s;
    p->GetZZHM(s);
    return s;
}
// The NSRID is the key that links a payee to its tax record in btnDeleteClick.
std::string NsridOf(INsrItem* p) {
    std::string s;
    p->GetNSRID(s);
    return s;
}

}  // namespace batchdel

using namespace batchdel;

// The order matters towards the end: the lists exist before the grid, whose text callback reads
// imported_, and the columns come last because InitColumns works on grid_.
Tfrm_ImportForBatchDel::Tfrm_ImportForBatchDel(const std::string& month, ComPtr<IQWT_YKYJ_TaxItemManager> manager,
                                               QWidget* parent)
    : viewfw::Tfrm_CustomedDlg(parent), month_(month), manager_(std::move(manager)) {
    setObjectName(QStringLiteral("frm_ImportForBatchDel"));
    setWindowTitle(QStringLiteral("导入名单并批量删除收入"));
    lblSysTitle->setText(QStringLiteral("批量导入删除"));
    resize(760, 560);
    auto* body = new QVBoxLayout(ClientArea());
    lblTitle = new QLabel(ClientArea());
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    body->addWidget(lblTitle);
    body->addWidget(new QLabel(QStringLiteral("温馨提示：\n1、请先导入需要批量删除的人员数据。\n"
                                              "2、导入成功后，勾选你要删除的数据，点击【批量删除】。"),
                               ClientArea()));
    auto* strip = new QHBoxLayout;
    strip->addWidget(new QLabel(QStringLiteral("人员名单如下："), ClientArea()));
    strip->addStretch();
    pcImport = new kit::TPopControl(ClientArea());
    pcImport->setObjectName(QStringLiteral("pcImport"));
    pcImport->SetText(QStringLiteral("导入"));
    pcImport->setFixedSize(80, 30);
    // The second value is the entry's name, which pcImportPopSelect compares; changing it here
    // without changing it there makes the entry do nothing.
    pcImport->AddItem({QStringLiteral("导入数据"), QStringLiteral("pmImportFile"), true, true});
    pcImport->AddItem({QStringLiteral("模板下载"), QStringLiteral("pmDownload"), true, true});
    strip->addWidget(pcImport);
    body->addLayout(strip);
    pnlVST = new QWidget(ClientArea());
    pnlVST->setObjectName(QStringLiteral("pnlVST"));
    // The stretch factor of 1 gives the grid panel the spare height when the dialog grows.
    body->addWidget(pnlVST, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnDelete = viewfw::NewDialogButton(ClientArea(), "批量删除", {96, 30});
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnCancel = viewfw::NewDialogButton(ClientArea(), "取消", {80, 30});
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnCancel);
    body->addLayout(buttons);
    connect(pcImport, &kit::TPopControl::popSelect, this, &Tfrm_ImportForBatchDel::pcImportPopSelect);
    connect(btnDelete, &kit::TQWTSpeedButton::clicked, this, &Tfrm_ImportForBatchDel::btnDeleteClick);
    connect(btnCancel, &kit::TQWTSpeedButton::clicked, this, [this] { reject(); });

    std::string monthText;
    // A month such as 202403 is turned into 2024-03-01 so that it can be formatted as a date,
    // giving 2024年03月. A shorter value leaves the text blank; substr(4, 2) would throw on fewer
    // than four characters.
    if (month_.size() >= 6)
        GetBaseFuncs()->FormatDateText(month_.substr(0, 4) + "-" + month_.substr(4, 2) + "-01", "yyyy年MM月",
                                       monthText);
    std::string caption;
    if (manager_) manager_->GetSDXMMC(caption);
    lblTitle->setText(QString::fromStdString(monthText + "  " + caption));
    imported_ = NewPayeeList();
    selected_ = NewPayeeList();
    grid_ = std::make_unique<grid::TVSTGridViewer>(pnlVST);
    grid::TVstUtils::InitVst(grid_.get(), true, false);
    // The ticks made here are what btnDeleteClick reads through GetCheckedList; mere row selection
    // does not mark a payee for deletion.
    grid_->Options().SetCheckSupport(true);
    grid_->Options().SetShowSelectAll(true);
    // Cell texts are computed on request from the payee behind the row, so the grid holds no copy
    // of them. The PropName values must match those set in InitColumns; a column with another name
    // keeps the text it was given.
    grid_->Events().SetOnGetText(
        [this](grid::RowObject, grid::RowObject row, int, grid::TVSTColumn* column, std::string& text) {
            auto payee = row ? queryAs<INsrItem>(row) : ComPtr<INsrItem>();
            if (!payee || !column) return;
            // The sequence number is the payee's place in imported_ plus one: index 0 shows as 1.
            // After a deletion the remaining rows therefore close up and are renumbered.
            if (column->PropName == "XH")
                text = std::to_string(imported_ ? imported_->IndexOf(payee.get()) + 1 : 0);
            else if (column->PropName == "XM")
                text = XmOf(payee.get());
            else if (column->PropName == "ZZLX")
                text = DictName(GetCodeDict(&ICodeDictService::GetZZLXCodeDict), ZzlxOf(payee.get()));
            else if (column->PropName == "ZZHM")
                text = ZzhmOf(payee.get());
        });
    InitColumns();
}

// The grid is released while pnlVST, its parent widget, and the payee lists behind its rows still
// exist.
Tfrm_ImportForBatchDel::~Tfrm_ImportForBatchDel() { grid_.reset(); }

// Failures are reported inside, so the constructor still completes and the dialog can open.
void Tfrm_ImportForBatchDel::InitColumns() {
    try {
        auto& columns = grid_->Columns();
        columns.Clear();
        struct Def {
            const char* caption;
            const char* prop;
            int width;
        };
        // The first column has no property name, so the text callback leaves it alone.
        const Def defs[] = {{"", "", 70}, {"序号", "XH", 70}, {"姓名", "XM", 180}, {"证件类型", "ZZLX", 160},
                            {"证件号码", "ZZHM", 200}};
        for (const auto& def : defs) {
            grid::TVSTColumn* c = columns.Add();
            c->Caption = def.caption;
            c->PropName = def.prop;
            c->Width = def.width;
            c->Fixed = true;
            c->Alignment = 0;
        }
        // Set after the loop, which gives every column alignment 0; only the first one differs.
        columns[0]->Alignment = 2;
        grid_->BuildGrid();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "Tfrm_ImportForBatchDel.InitColumns", e);
    }
}

// Routes by entry name, not by the visible caption; an unknown name is ignored.
void Tfrm_ImportForBatchDel::pcImportPopSelect(const kit::TPopRec& entry) {
    if (entry.Name == QStringLiteral("pmImportFile"))
        DoImportFile();
    else if (entry.Name == QStringLiteral("pmDownload"))
        DoDownLoadTemplate();
}

// Checks run from cheap to final: the template must exist before the user is asked for a target,
// and the target must be clear before anything is copied. Each failed check ends the method with
// its own message.
void Tfrm_ImportForBatchDel::DoDownLoadTemplate() {
    try {
        std::string help;
        if (auto sub = GetGlobalSubAppInfo()) sub->GetHelpPath(help);
        const std::string templ = help + kBatchDeleteTemplate;
        // With an error code the file test answers false for an unreadable path instead of
        // throwing, so the user gets the plain message that the template is missing.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(templ, ec)) {
            GetUIService()->ShowInfo("模板文件不存在！", 0);
            return;
        }
        // The variable goes into the dialog as the proposed name and comes back as the chosen
        // path.
        std::string file = kTemplateName;
        if (!GetUIService()->SaveFileDialog(file, "保存", "xlsx", "所有文件(*.xlsx)|*.xlsx")) return;
        // The target name is settled before the rename and in-use checks, so these and the copy
        // all deal with the same path.
        file = TemplateTargetName(file);
        auto funcs = GetBaseFuncs();
        if (!funcs->RenameExistingFile(file)) {
            GetUIService()->ShowInfo("重命名已存在文件出错。", 0);
            return;
        }
        if (funcs->IsFileInUse(file)) {
            GetUIService()->ShowInfo("\"" + file + "\"文件正在被使用，请先关闭该文件，再进行本操作。", 0);
            return;
        }
        GetUIService()->ShowInfo(CopyTemplateOut(templ, file) ? "模板下载成功" : "模板下载失败：文件保存到目标路径失败。", 0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("模板下载", "Tfrm_ImportForBatchDel.DoDownLoadTemplate", e);
    }
}

// A cancelled dialog, an empty path or a vanished file ends the import quietly, with the previous
// list still in place.
void Tfrm_ImportForBatchDel::DoImportFile() {
    try {
        std::string file;
        if (!GetUIService()->OpenFileDialog(file, "导入Excel文件", "", "导入文件（*.xls;*.xlsx）|*.xls;*.xlsx")) return;
        std::error_code ec;
        if (file.empty() || !std::filesystem::exists(file, ec)) return;
        DoReadExcelFile(file);
        // Runs even after a refused or failed read: the list has usually been emptied by then, and
        // the grid would otherwise go on showing the earlier import.
        ShowGridData();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导入", "Tfrm_ImportForBatchDel.DoImportFile", e);
    }
}

// Columns are located by heading, so their order in the sheet is free. Each row is then either
// passed over as belonging to another declaration, reported as faulty, or resolved to a registered
// payee and added.
void Tfrm_ImportForBatchDel::DoReadExcelFile(const std::string& file) {
    try {
        if (!imported_) return;
        imported_->Clear();
        auto excel = GetExcelService();
        if (!excel) return;
        // A workbook the service may still hold is closed before the new one is opened.
        excel->Close();
        ComPtr<IExcelSheet> sheet;
        ComPtr<IExcelCells> cells;
        // Each step depends on the one before, so cells stays null if any of them fails and the
        // single test below covers them all.
        if (excel->Open(file)) excel->GetActiveSheet(sheet);
        if (sheet) sheet->GetCells(cells);
        if (!cells) {
            GetUIService()->ShowInfo("文件读取失败!", 0);
            return;
        }
        // The position in this array fixes the meaning of at[k] and v[k] throughout the method: 0
        // is the name, 1 and 2 the document type and number, 3 the archive number, 4 the month, 5
        // the return type and 6 the income item.
        const char* headers[] = {"姓名", "证件类型", "证件号码", "自然人档案号", "税款所属月份", "申报表类型", "所得项目"};
        const char* shown[] = {"姓名", "证件类型", "证件号码", "", "所得月份", "申报表类型", "所得项目"};
        int at[7] = {-1, -1, -1, -1, -1, -1, -1};
        const int cols = cells->GetColCount();
        const int rowCount = cells->RowCount();
        // The heading row counts too: a sheet of 100000 rows passes, one of 100001 is refused
        // before any cell is read.
        if (rowCount > kMaxRows) {
            GetUIService()->ShowInfo(Format("导入文件的行数超过%d行，请分批导入。", kMaxRows), 0);
            return;
        }
        for (int c = 0; c < cols; ++c) {
            std::string text;
            cells->GetText(c, 0, text);
            // Template headings may carry an asterisk, so "*姓名 " and "姓名" both match.
            text = trim(replaceAll(text, "*", ""));
            // The test for a negative index makes the first of several columns with the same
            // heading win.
            for (int k = 0; k < 7; ++k)
                if (at[k] < 0 && text == headers[k]) at[k] = c;
        }
        std::vector<std::string> missing;
        // The archive number, index 3, may be absent because a payee can also be found by document
        // type and number.
        for (int k = 0; k < 7; ++k)
            if (k != 3 && at[k] < 0) missing.push_back(shown[k]);
        if (!missing.empty()) {
            GetUIService()->ShowInfo("模板中没有匹配到" + join(missing, "，") + "列，请下载标准模板后重新导入。", 0);
            return;
        }
        ComPtr<INsrItems> staff;
        if (auto register_ = GetTaxNsrManager()) register_->GetNsrItems(staff);
        auto itemDict = GetCodeDict(&ICodeDictService::GetSDXMCodeDict);
        auto docDict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        std::string errors;
        // Row 0 holds the headings.
        for (int r = 1; r < rowCount; ++r) {
            std::string v[7];
            for (int k = 0; k < 7; ++k)
                if (at[k] >= 0) {
                    cells->GetText(at[k], r, v[k]);
                    v[k] = trim(v[k]);
                }
            // Rows are numbered from 1 as in the spreadsheet, so the first data row, r = 1, is
            // reported as row 2.
            const int rowNo = r + 1;
            auto fail = [&](const char* reason) { errors += Format("%2d行 错误原因：%s", rowNo, reason) + "\r\n"; };
            bool allEmpty = true;
            for (const auto& s : v) allEmpty = allEmpty && s.empty();
            if (allEmpty && at[3] >= 0) continue;
            if (v[0].empty() || v[1].empty() || v[2].empty() || v[4].empty() || v[5].empty() || v[6].empty()) {
                fail("必填信息不完整。");
                continue;
            }
            // This and the next two filters pass over a row without an error: a list may cover
            // other returns, income items or months, and such rows are not mistakes.
            if (v[5] != "综合所得预扣预缴申报") continue;
            if (!manager_->IsMySDXM(DictCode(itemDict, v[6]))) continue;
            // Text equal to month_ is accepted as it stands. Otherwise a readable date is
            // rewritten first, so 2024-03-01 matches 202403; an unreadable one leaves month empty
            // and the row is passed over.
            if (v[4] != month_) {
                std::string month;
                if (GetBaseFuncs()->DateTextToDate(v[4]) > 0) GetBaseFuncs()->FormatDateText(v[4], "yyyyMM", month);
                if (month != month_) continue;
            }
            ComPtr<INsrItem> payee;
            // A given archive number decides alone. If it finds nobody the row is an error, with
            // no second attempt by document, which could pick a different person.
            if (at[3] >= 0 && !v[3].empty()) {
                if (staff) staff->GetNsrItemByDZDAH(v[3], payee);
                if (!payee) {
                    fail("通过自然人档案号找不到该自然人。");
                    continue;
                }
            } else {
                const std::string type = DictCode(docDict, v[1]);
                if (type.empty()) {
                    fail("证件类型不正确。");
                    continue;
                }
                // A missing register and an unknown document both give a negative index and end in
                // the same error.
                const int index = staff ? staff->IndexOfDocument(type, v[2]) : -1;
                if (index >= 0) staff->GetNsrItem(index, payee);
                if (!payee) {
                    fail("通过证件类型和证件号码找不到该自然人。");
                    continue;
                }
            }
            imported_->AddNsr(payee.get());
        }
        // Answer 1 is the first button, to continue with the good rows. Any other answer empties
        // the list, so the check below then reports that there is nothing to import.
        if (imported_->GetCount() > 0 && !errors.empty()) {
            if (GetUIService()->ShowResultText("以下数据格式有误：\r\n" + errors + "\r\n" + "是否继续导入。", "继续导入;关闭",
                                               "结果") != 1)
                imported_->Clear();
        }
        if (imported_->GetCount() == 0)
            GetUIService()->ShowInfo(
                "您导入的数据中，未找到符合当前税款所属期当前申报表或当前所得项目的有效数据，请核对后重新导入。", 0);
        else
            GetUIService()->ShowInfo("已根据当前税款所属期、当前申报表和所得项目为您筛选出需要导入的数据。", 0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导入", "Tfrm_ImportForBatchDel.DoReadExcelFile", e);
    }
}

void Tfrm_ImportForBatchDel::ShowGridData() {
    // Declared outside the try block so that Finish at the end also runs after an exception.
    ComPtr<IProgressView> progress;
    try {
        GetUIService()->GetProgressView(progress);
        const int count = imported_ ? imported_->GetCount() : 0;
        if (progress) progress->Start("正在刷新数据...", count, "进度");
        grid_->DataList().clear();
        for (int i = 0; i < count; ++i) {
            ComPtr<INsrItem> payee;
            imported_->GetNsrItem(i, payee);
            if (payee) grid_->DataList().push_back(payee.get());
            // Position updates and message handling happen at rows 0, 50, 100 and so on, which
            // keeps the window responsive without paying for it on each row.
            if (progress && i % 50 == 0) {
                progress->SetPosition(i);
                progress->ProcessMessages();
            }
        }
        grid_->RefreshData();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("显示数据", "Tfrm_ImportForBatchDel.ShowGridData", e);
    }
    if (progress) progress->Finish();
}

// Splits the ticked payees into those with a loaded record, which go to DeleteTaxItems for
// deletion, and those without, which are only named in the final message.
void Tfrm_ImportForBatchDel::btnDeleteClick() {
    try {
        const auto checked = grid_->GetCheckedList();
        if (checked.empty()) {
            GetUIService()->ShowInfo("请先勾选要批量删除的数据。", 0);
            return;
        }
        // The list is a member and may still hold the payees of an earlier attempt, for example
        // one cancelled at the confirmation.
        selected_->Clear();
        for (grid::RowObject row : checked)
            if (auto payee = queryAs<INsrItem>(row)) selected_->AddNsr(payee.get());
        if (!GetUIService()->Confirm("确认对您所选择的数据进行删除吗？", 0)) return;
        ComPtr<IQWT_YKYJ_TaxItems> loaded, records;
        manager_->GetAllTaxItems(loaded);
        manager_->NewTaxItems(records);
        auto notFound = NewPayeeList();
        for (int i = 0; i < selected_->GetCount(); ++i) {
            ComPtr<INsrItem> payee;
            selected_->GetNsrItem(i, payee);
            if (!payee) continue;
            // Payee and record are matched by NSRID; -1 stands for no match and also for no loaded
            // list.
            const int at = loaded ? loaded->IndexOfNSRID(NsridOf(payee.get())) : -1;
            ComPtr<IQWT_YKYJ_TaxItem> record;
            if (at >= 0) loaded->GetTaxItem(at, record);
            if (record)
                records->AddTaxItem(record.get());
            else if (notFound)
                notFound->AddNsr(payee.get());
        }
        // The count passed on is that of all chosen payees, with or without a record, because the
        // final message compares it with the number deleted.
        DeleteTaxItems(records.get(), notFound.get(), selected_->GetCount());
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("删除", "Tfrm_ImportForBatchDel.btnDeleteClick", e);
    }
}

// Both lists belong to the caller and are only borrowed here; records must have come from the
// manager's loaded list so that Remove can find them again.
void Tfrm_ImportForBatchDel::DeleteTaxItems(IQWT_YKYJ_TaxItems* records, INsrItems* notFound, int selected) {
    if (!records || records->GetCount() == 0) {
        GetUIService()->ShowInfo("没有找到申报记录，无法进行批量删除，若确实进行过申报的可前往办税服务厅进行更正。", 0);
        return;
    }
    ComPtr<IProgressView> progress;
    GetUIService()->GetProgressView(progress);
    const std::int32_t result = manager_->SaveObjects(records, "SAVETYPE=DELETE;", progress.get());
    // The progress window is closed before any message is shown, on failure as well as on success.
    if (progress) progress->Finish();
    auto vars = GetGlobalVars();
    // On failure neither list is touched, so the payees stay in the grid and can be tried again.
    if (result != 0) {
        ComPtr<IErrorInfo> e;
        manager_->GetErrorInfo(e);
        viewfw::ShowResultMessage("批量删除结果", e.get(), "关闭");
        if (vars)
            vars->WriteDOZALog(Format("[Tfrm_ImportForBatchDel.DeleteTaxItems]本次待删除总数：%d，删除操作失败。",
                                      records->GetCount()));
        return;
    }
    ComPtr<IQWT_YKYJ_TaxItems> loaded;
    manager_->GetAllTaxItems(loaded);
    int deleted = 0;
    for (int i = 0; i < records->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_TaxItem> record;
        records->GetTaxItem(i, record);
        if (!record) continue;
        std::string saved;
        record->GetTagValue("SAVERESULT", saved);
        // A good overall result does not settle each record: one not marked "1" is not counted and
        // stays in both lists.
        if (saved != "1") continue;
        ++deleted;
        if (loaded) loaded->Remove(record.get());
        std::string nsrid;
        record->GetNSRID(nsrid);
        // The index is looked up afresh for each record because every earlier Delete shifts the
        // ones behind it. The loop itself runs over records, which is not shortened.
        const int at = imported_->IndexOfNSRID(nsrid);
        if (at >= 0) imported_->Delete(at);
        // Never reset, so a later failed attempt in the same dialog does not hide that something
        // was deleted.
        deleted_ = true;
    }
    if (vars)
        vars->WriteDOZALog(Format("[Tfrm_ImportForBatchDel.DeleteTaxItems]本次待删除总数：%d，删除成功：%d。",
                                  records->GetCount(), deleted));
    std::string caption;
    manager_->GetSDXMMC(caption);
    // With five payees chosen, four deleted and one without a record, the second form is used and
    // names that one person with document type and number.
    if (!notFound || notFound->GetCount() == 0) {
        GetUIService()->ShowInfo(
            Format("您总共选择了%d条数据，已经将%d条人员的【%s】数据删除。", selected, deleted, caption), 0);
    } else {
        std::string text = Format("您总共选择了%d条数据，已经将%d条人员的【%s】数据删除，以下人员的数据不存在，请核实。",
                                  selected, deleted, caption);
        auto docDict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        for (int i = 0; i < notFound->GetCount(); ++i) {
            ComPtr<INsrItem> payee;
            notFound->GetNsrItem(i, payee);
            if (!payee) continue;
            text += "\r\n" + Format("%s（%s %s）", XmOf(payee.get()), DictName(docDict, ZzlxOf(payee.get())),
                                    ZzhmOf(payee.get()));
        }
        GetUIService()->ShowResultText(text, "导出结果;确定", "结果");
    }
    ShowGridData();
}

bool ShowImportForBatchDeleteFrm(const std::string& month, ComPtr<IQWT_YKYJ_TaxItemManager> manager) {
    TraceScope trace("ShowImportForBatchDeleteFrm");
    try {
        // The constructor copes with a null manager, but import and deletion use manager_ without
        // a test, so null is refused here.
        if (!manager) return false;
        Tfrm_ImportForBatchDel dlg(month, std::move(manager));
        dlg.ShowModal();
        return dlg.Deleted();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowImportForBatchDeleteFrm", e);
    }
    return false;
}

}  // namespace qwt::wagetax::views
