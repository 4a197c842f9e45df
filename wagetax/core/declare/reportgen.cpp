/*
 * Drives the writing of a month's return and its archive, and offers the text helpers the row
 * writers use. GenerateReportFile runs the documents in a fixed order, the return first and the
 * schedules after it, and packs the finished files; GenerateQueryFile writes the return alone and
 * hands it on for the query copy. Steps report by bool: a failing step records its error, and the
 * outer steps pass false on. FDeclareInfo must be set before the steps run, and the detail list
 * must precede the totals, because FTotals fills while its rows are written.
 */
#include "wagetax/core/declare/reportgen.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/records/declare_info.h"

namespace qwt::wagetax {

namespace reportgen_frame {

// The error code for caught exceptions and for a failed packaging; the refusals of the detail list
// (missing payee, zero rate, failed query) use code 1 instead.
constexpr std::int32_t kReportCaught = 1000001;

std::string returnStartTag() {
    // Two blanks before xmlns, as the servers' schema check of the return expects it.
    return TaxmlHeader("zhsdykyjbgbYwbw", "TaxMLBd_A061005019_v1.1.xsd", true);
}

ComPtr<ISubAppInfo> reportSubApp() {
    ComPtr<ISubAppInfo> info = GetGlobalSubAppInfo();
    if (!info) throw ServiceError("创建全局访问接口失败！");
    return info;
}

// progress must not be null: GenerateReportFile puts the default view in place when its caller
// passes none.
void reportProgress(IProgressView* progress, std::int32_t position) {
    progress->SetPosition(position);
    progress->ProcessMessages();
}

}  // namespace reportgen_frame

using namespace reportgen_frame;

// ---- the generator --------------------------------------------------------------------------------

TReportFileGenerator::TReportFileGenerator() : FErrorInfo(CreateErrorInfo()) {
    if (!FErrorInfo) throw ServiceError("创建错误信息对象失败！");
}

void TReportFileGenerator::setError(std::int32_t code, const std::string& text) { FErrorInfo->SetError(code, text); }

// Returns false in every case, so a handler can end with "return caught(...)". The exception stops
// here: outer steps see only false and do not overwrite the text with their own.
bool TReportFileGenerator::caught(const char* operation, const std::exception& e) {
    // FRow contributes the list and row being made; the bracketed operation and the exception's
    // own text are handed over with it.
    const std::string text = FRow.refusal(e, std::string("[TReportFileGenerator.") + operation + "]" + e.what());
    LogError(text);
    setError(kReportCaught, text);
    return false;
}

void TReportFileGenerator::startRow(const char* list, std::int32_t number) {
    FRow = {list, number};
}

std::string TReportFileGenerator::tempPath() const { return TaxmlTempFolder(); }

bool TReportFileGenerator::GenerateReportFile(IQWT_DeclareInfo* declareInfo, IStringList* files,
                                              IProgressView* progress) {
    TraceScope trace("TReportFileGenerator.GenerateReportFile");
    try {
        if (!declareInfo || !files) throw std::invalid_argument("申报对象错误！");
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        // Documents are collected from an empty list, since whatever FFiles holds at the end goes
        // into the archive.
        FFiles.clear();
        FDeclareInfo = ComPtr<IQWT_DeclareInfo>(declareInfo);
        if (!GenerateBusinessReportFile(view.get())) return false;
        const std::string archive = TaxmlPackagePath(tempPath(), GetReportTag());
        // TaxmlZip reports failure by its result, not by an exception, so the error is logged and
        // set here and does not pass through caught.
        if (!TaxmlZip(FFiles, archive)) {
            LogError(kTaxmlPackageFailed);
            setError(kReportCaught, kTaxmlPackageFailed);
            return false;
        }
        files->SetText(archive);
        reportProgress(view.get(), 90);
        return true;
    } catch (const std::exception& e) {
        return caught("GenerateReportFile", e);
    }
}

// Each document is finished before the next one starts, and the first failure ends the run without
// touching the later ones. The steps move the progress from 20 to 80; GenerateReportFile adds 90
// once the archive exists.
bool TReportFileGenerator::GenerateBusinessReportFile(IProgressView* progress) {
    TraceScope trace("TReportFileGenerator.GenerateBusinessReportFile");
    try {
        if (!DoGenerateYKYJ()) return false;
        reportProgress(progress, 20);
        if (!DoGenerateJMSX()) return false;
        reportProgress(progress, 40);
        if (!DoGenerateSYJKBX()) return false;
        reportProgress(progress, 50);
        if (!DoGenerateSYYLBX()) return false;
        reportProgress(progress, 60);
        if (!DoGenerateJZKCFB()) return false;
        reportProgress(progress, 70);
        reportProgress(progress, 80);
        return true;
    } catch (const std::exception& e) {
        return caught("GenerateBusinessReportFile", e);
    }
}

bool TReportFileGenerator::writeReturn(std::string& path) {
    // The path is handed out before the file is opened, so GenerateQueryFile can pass it to
    // TaxmlClearTemp even when opening or writing fails.
    path = tempPath() + kReturnFileName;
    ReportFile file;
    file.open(path);
    file.write(returnStartTag());
    if (!DoGenerateYKYJHead(file) || !DoGenerateBody(file) || !DoGenerateAffix(file)) return false;
    file.write("</taxML>");
    file.close();
    // The copy is taken after close, when the text is complete up to the end tag.
    BackupReportFile();
    return true;
}

bool TReportFileGenerator::DoGenerateYKYJ() {
    TraceScope trace("TReportFileGenerator.DoGenerateYKYJ");
    try {
        // The detail rows add to FTotals, so it starts from zero here. GenerateQueryFile goes
        // straight to writeReturn and relies on the zeros of a new generator.
        FTotals.fill(Currency());
        std::string path;
        if (!writeReturn(path)) return false;
        // The path is listed only after writeReturn succeeded, so a partial return cannot reach
        // the archive.
        FFiles.push_back(path);
        // The query copy of the return is a convenience for later look-ups: its failure does not
        // stop the declaration.
        std::string message;
        if (EncryptToQueryFile(FDeclareInfo.get(), path, message, 1) != 0)
            LogError("[TReportFileGenerator.DoGenerateYKYJ]" + message);
        return true;
    } catch (const std::exception& e) {
        return caught("DoGenerateYKYJ", e);
    }
}

std::string TReportFileGenerator::headText() { return TaxmlHead(FDeclareInfo.get(), "zgswjgDm", "zgswjgMc"); }

bool TReportFileGenerator::DoGenerateYKYJHead(ReportFile& file) {
    TraceScope trace("TReportFileGenerator.DoGenerateYKYJHead");
    try {
        file.write(headText());
        return true;
    } catch (const std::exception& e) {
        return caught("DoGenerateYKYJHead", e);
    }
}

bool TReportFileGenerator::DoGenerateBody(ReportFile& file) {
    TraceScope trace("TReportFileGenerator.DoGenerateBody");
    try {
        file.write("<body>");
        if (!DoGenerateYKYJSDXMDetail(file)) return false;
        // The summary list belongs to the body only when SYBZ is 0; otherwise the totals follow
        // the detail list directly.
        if (FDeclareInfo->GetSYBZ() == 0 && !DoGenerateYKYJSDXMSummary(file)) return false;
        // Has to follow the detail list, which adds up the totals as it writes its rows.
        if (!DoGenerateSummary(file)) return false;
        file.write("</body>");
        return true;
    } catch (const std::exception& e) {
        return caught("DoGenerateBody", e);
    }
}

bool TReportFileGenerator::DoGenerateAffix(ReportFile& file) {
    TraceScope trace("TReportFileGenerator.DoGenerateAffix");
    try {
        file.write("<bodyAffix>text</bodyAffix>");
        return true;
    } catch (const std::exception& e) {
        return caught("DoGenerateAffix", e);
    }
}

void TReportFileGenerator::BackupReportFile() {
    TraceScope trace("TReportFileGenerator.BackupReportFile");
    if (FDetailRowCount > kReportBackupMaxRows) return;
    try {
        TaxmlBackup(tempPath() + kReturnFileName, FDeclareInfo.get(), "TReportFileGenerator.BackupReportFile");
    } catch (const std::exception& e) {
        // A failed log copy is logged and nothing more: the error object stays untouched and
        // writeReturn still succeeds.
        LogError(std::string("[TReportFileGenerator.BackupReportFile]") + e.what());
    }
}

bool TReportFileGenerator::GenerateQueryFile(IQWT_DeclareInfo* declareInfo, std::string& queryFileName) {
    TraceScope trace("TReportFileGenerator.GenerateQueryFile");
    // Declared outside the try block so that the handler can name the file to clear; it is still
    // empty when the failure came before writeReturn.
    std::string path;
    try {
        if (!declareInfo) throw std::invalid_argument("申报对象错误！");
        FDeclareInfo = ComPtr<IQWT_DeclareInfo>(declareInfo);
        if (!writeReturn(path)) {
            TaxmlClearTemp(path);
            return false;
        }
    } catch (const std::exception& e) {
        caught("GenerateQueryFile", e);
        TaxmlClearTemp(path);
        return false;
    }
    return TaxmlQueryFile(path, declareInfo, queryFileName, FErrorInfo.get());
}

// ---- text output ----------------------------------------------------------------------------------

std::string TReportFileGenerator::ElementText(std::string_view text) { return TaxmlText(text); }

std::string TReportFileGenerator::GetNamePlaceholder(const std::string& name) { return FHeldNames.placeholder(name); }

std::string TReportFileGenerator::EncodeLine(const std::string& row) const { return FHeldNames.encode(row); }

std::string TReportFileGenerator::JoinLines(const std::vector<std::string>& lines) { return TaxmlJoin(lines); }

std::string TReportFileGenerator::GetFieldTextDef(IDBQuery* query, const std::string& fieldName,
                                                  const std::string& def) {
    return TaxmlFieldText(query, fieldName, def);
}

}  // namespace qwt::wagetax
