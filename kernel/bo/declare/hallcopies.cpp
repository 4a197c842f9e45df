/*
 * Spreads the rows of a hall export over numbered copies of one template and zips the copies. Open
 * makes or reopens a copy, saving the one it leaves; Advance calls it when a sheet is full, and
 * SheetCells then gives the cells to write to. The number of the open copy ties these together, as
 * it decides the path SaveOpen writes to and the copy Advance goes to next. The free functions
 * supply the header, the work folder and the operator's name.
 */
#include "kernel/bo/declare/hallcopies.h"

#include <filesystem>
#include <stdexcept>
#include <utility>

#include "kernel/bo/declare/month.h"
#include "kernel/bo/itemmgr/documentcells.h"
#include "kernel/intf/operator.h"
#include "kernel/rendezvous.h"
#include "kernel/getters.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {
constexpr std::int32_t kSwitchFailedCode = 1000001;
IInterface* g_operators = nullptr;
}  // namespace

void WriteHallAgentHeader(IExcelCells* cells, const std::string& month, const int (&cols)[4]) {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("创建全局访问接口失败！");
    std::string text, first, last;
    agent->GetKJYWRBM(text);
    cells->SetText(cols[0], 2, text);
    agent->GetKJYWRMC(text);
    cells->SetText(cols[1], 2, text);
    MonthBounds(month, first, last);
    cells->SetText(cols[2], 2, first);
    cells->SetText(cols[3], 2, last);
    if (agent->GetFBMSBSFQY()) {
        cells->SetText(cols[0], 3, "是");
        agent->GetBMBH(text);
        cells->SetText(cols[1], 3, text);
        agent->GetBMMC(text);
        cells->SetText(cols[2], 3, text);
    } else {
        // The department number and name cells are not touched here and stay as the template has
        // them.
        cells->SetText(cols[0], 3, "否");
    }
}

std::string HallWorkFolder() {
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    if (!subApp) throw ServiceError("创建全局访问接口失败！");
    std::string folder;
    subApp->GetPath(folder);
    if (folder.empty()) throw std::runtime_error("子应用目录无效。");
    if (folder.back() != '/') folder += '/';
    return folder + "temp/ExportExcel/";
}

bool ResetHallWorkFolder(const std::string& folder) {
    std::error_code ec;
    // A folder that cannot be examined counts as absent, so the result rests on MakePrivateFolder
    // alone.
    if (std::filesystem::exists(std::filesystem::u8path(folder), ec)) {
        ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
        if (!funcs) throw ServiceError("创建基础函数接口失败！");
        funcs->DeleteFolder(folder, 0);
    }
    return MakePrivateFolder(folder);
}

std::string HallOperatorName() {
    std::string name;
    ComPtr<ICZYManager> czy =
        TryGetSingletonInstance(ICZYManager::IID, "创建操作员信息管理单元出错。", "[ICZYManager]", g_operators)
            .as<ICZYManager>();
    if (czy) czy->GetXM(name);
    return name;
}

HallCopies::HallCopies(Layout layout, ComPtr<IExcelService> excel, IErrorInfo* error,
                       std::function<void(IExcelCells*)> leaving, std::function<void(IExcelCells*)> fresh)
    : layout_(std::move(layout)), excel_(std::move(excel)), error_(error), leaving_(std::move(leaving)),
      fresh_(std::move(fresh)) {}

HallCopies::~HallCopies() { Close(); }

// Closes without saving and without writing totals, so the last copy has to go through SaveOpen
// first. The number set to -1 makes a second call, such as the destructor's, do nothing.
void HallCopies::Close() {
    if (excel_ && open_ >= 0) excel_->Close();
    open_ = -1;
}

std::string HallCopies::PathOf(int number) const {
    return layout_.pathOf(number);
}

ComPtr<IExcelCells> HallCopies::SheetCells(const std::string& sheetName) {
    ComPtr<IExcelSheets> sheets;
    excel_->GetSheets(sheets);
    ComPtr<IExcelSheet> sheet;
    if (sheets) sheets->GetSheet(sheets->IndexOf(sheetName), sheet);
    ComPtr<IExcelCells> cells;
    if (sheet) sheet->GetCells(cells);
    return DocumentCells(cells);
}

// Needs an open copy, since the path comes from its number. The file is made private again after
// each save.
bool HallCopies::SaveOpen() {
    const std::string file = PathOf(open_);
    if (!excel_->SaveAs(file)) {
        std::string reason;
        excel_->GetLastError(reason);
        error_->SetError(1, reason.empty() ? std::string("保存文件出错。") : reason);
        return false;
    }
    MakeFilePrivate(file);
    return true;
}

bool HallCopies::Open(int number, const std::string& sheetName) {
    if (number == open_) return true;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(layout_.templatePath), ec)) {
        error_->SetError(1, Format("[%s]模板文件没有找到。", layout_.templatePath));
        return false;
    }
    const std::string file = PathOf(number);
    // The file's presence alone decides whether a copy is new. The work folder must therefore be
    // empty at the start: a leftover file would be opened without a fresh header and would not be
    // listed for the archive.
    const bool isNew = !std::filesystem::exists(std::filesystem::u8path(file), ec);
    if (isNew) {
        if (!SavePrivateFile(file, LoadFileToString(layout_.templatePath))) {
            error_->SetError(1, "读取文件出错。");
            return false;
        }
        files_.push_back(file);
    }
    if (open_ >= 0) {
        // Totals are written only when the move is made for the main sheet. A move for another
        // sheet's rows saves the copy as it is, and totals still held for the main sheet do not
        // reach it.
        if (sheetName == layout_.mainSheet && leaving_)
            if (ComPtr<IExcelCells> cells = SheetCells(layout_.mainSheet)) leaving_(cells.get());
        if (!SaveOpen()) return false;
    }
    excel_->Close();
    // Cleared before the next file is opened, so that after a failure neither Close nor a later
    // Open takes the old copy for open.
    open_ = -1;
    if (!excel_->Open(file)) {
        std::string reason;
        excel_->GetLastError(reason);
        error_->SetError(1, reason.empty() ? std::string("读取文件出错。") : reason);
        return false;
    }
    open_ = number;
    // Every new copy carries the header, also one that a long schedule opened.
    if (isNew && fresh_)
        if (ComPtr<IExcelCells> cells = SheetCells(layout_.mainSheet)) fresh_(cells.get());
    return true;
}

// Moves a full sheet on before a row is written, so that a sheet of exactly its rows per copy
// leaves no empty copy behind.
bool HallCopies::Advance(int& row, ComPtr<IExcelCells>& cells, const std::string& sheetName, int first,
                         int rowsPerCopy) {
    // With first 4 and 20 rows per copy, rows 4 to 23 are written in place and row 24 moves on,
    // becoming row 4 of the next copy.
    if (rowsPerCopy <= 0 || row < first + rowsPerCopy) return true;
    // The cells are fetched again because the old ones belong to the workbook just closed. A later
    // sheet that started again from copy 0 finds copy 1 already made and reopens it.
    if (!Open(open_ + 1, sheetName) || !(cells = SheetCells(sheetName))) {
        const std::string text = layout_.switchTag + "转移到新文件失败";
        LogError(text);
        error_->SetError(kSwitchFailedCode, text);
        return false;
    }
    row = first;
    return true;
}

bool HallCopies::Zip(const std::string& archive) {
    ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
    if (!funcs || !funcs->ZipFiles(join(files_, "\r\n"), archive)) {
        error_->SetError(1, Format("压缩文件失败：%s", archive));
        return false;
    }
    MakeFilePrivate(archive);
    return true;
}

}  // namespace qwt
