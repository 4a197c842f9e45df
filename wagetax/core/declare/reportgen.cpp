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

constexpr std::int32_t kReportCaught = 1000001;
constexpr const char* kReportZipFailed = "组织申报文件失败。原因：压缩业务报文时失败。";
constexpr const char* kQueryZipFailed = "系统异常，压缩报文失败。";
constexpr const char* kQueryEncryptFailed = "系统异常，加密报文失败。";

std::string returnStartTag() {
    // Two blanks before xmlns, as the servers' schema check of the return expects it.
    return std::string("<taxML xsi:type=\"zhsdykyjbgbYwbw\" bbh=\"String\" xmlbh=\"String\" xmlmc=\"String\" "
                       "xsi:schemaLocation=\"") +
           kTaxmlNamespace + " TaxMLBd_A061005019_v1.1.xsd\"  xmlns=\"" + kTaxmlNamespace +
           "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
}

std::string reportFolder(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// A name made from a declaration's serial number or identifier goes into a folder we name: it
// must stay one plain component there.
std::string reportNameComponent(const std::string& text, const char* what) {
    if (text.empty() || text == "." || text == ".." ||
        text.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        throw std::invalid_argument(std::string(what) + "无效。");
    return text;
}

ComPtr<ISubAppInfo> reportSubApp() {
    ComPtr<ISubAppInfo> info = GetGlobalSubAppInfo();
    if (!info) throw ServiceError("创建全局访问接口失败！");
    return info;
}

void reportProgress(IProgressView* progress, std::int32_t position) {
    progress->SetPosition(position);
    progress->ProcessMessages();
}

}  // namespace reportgen_frame

using namespace reportgen_frame;

// ---- the text file --------------------------------------------------------------------------------

ReportFile::~ReportFile() { close(); }

void ReportFile::open(const std::string& path) {
    close();
    fd_ = OpenPrivateFile(path, O_TRUNC);
    if (fd_ < 0) throw std::runtime_error("创建文件失败：" + std::string(std::strerror(errno)));
    path_ = path;
}

void ReportFile::write(std::string_view bytes) {
    if (fd_ < 0) throw std::runtime_error("文件未打开。");
    if (!isXmlText(bytes)) throw UnwritableText(kUnwritableText);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("写入文件失败：" + std::string(std::strerror(errno)));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void ReportFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// ---- the generator --------------------------------------------------------------------------------

TReportFileGenerator::TReportFileGenerator() : FErrorInfo(CreateErrorInfo()) {
    if (!FErrorInfo) throw ServiceError("创建错误信息对象失败！");
}

void TReportFileGenerator::setError(std::int32_t code, const std::string& text) { FErrorInfo->SetError(code, text); }

bool TReportFileGenerator::caught(const char* operation, const std::exception& e) {
    std::string text = std::string("[TReportFileGenerator.") + operation + "]" + e.what();
    // A text the document cannot hold is named by its row, so that the user can find and mend it.
    if (dynamic_cast<const UnwritableText*>(&e) && FRowList)
        text = Format(kUnwritableRowText, FRowList, static_cast<long long>(FRowNumber));
    LogError(text);
    setError(kReportCaught, text);
    return false;
}

void TReportFileGenerator::startRow(const char* list, std::int32_t number) {
    FRowList = list;
    FRowNumber = number;
}

std::string TReportFileGenerator::tempPath() const {
    std::string folder;
    reportSubApp()->GetTempPath(folder);
    folder = reportFolder(folder);
    if (folder.empty()) throw std::runtime_error("临时目录无效。");
    MakePrivateFolder(folder);
    return folder;
}

bool TReportFileGenerator::GenerateReportFile(IQWT_DeclareInfo* declareInfo, IStringList* files,
                                              IProgressView* progress) {
    TraceScope trace("TReportFileGenerator.GenerateReportFile");
    try {
        if (!declareInfo || !files) throw std::invalid_argument("申报对象错误！");
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        FFiles.clear();
        FDeclareInfo = ComPtr<IQWT_DeclareInfo>(declareInfo);
        if (!GenerateBusinessReportFile(view.get())) return false;
        const std::string archive =
            tempPath() + formatDateTime("yyyymmddhhnnsszzz", now()) + Format("_%s.zip", GetReportTag());
        ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
        if (!funcs || !funcs->ZipFiles(join(FFiles, "\r\n"), archive)) {
            LogError(kReportZipFailed);
            setError(kReportCaught, kReportZipFailed);
            return false;
        }
        MakeFilePrivate(archive);
        files->SetText(archive);
        reportProgress(view.get(), 90);
        return true;
    } catch (const std::exception& e) {
        return caught("GenerateReportFile", e);
    }
}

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
    path = tempPath() + kReturnFileName;
    ReportFile file;
    file.open(path);
    file.write(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") + returnStartTag());
    if (!DoGenerateYKYJHead(file) || !DoGenerateBody(file) || !DoGenerateAffix(file)) return false;
    file.write("</taxML>");
    file.close();
    BackupReportFile();
    return true;
}

bool TReportFileGenerator::DoGenerateYKYJ() {
    TraceScope trace("TReportFileGenerator.DoGenerateYKYJ");
    try {
        FTotals.fill(Currency());
        std::string path;
        if (!writeReturn(path)) return false;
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

std::string TReportFileGenerator::headText() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("创建全局访问接口失败！");
    auto field = [&](void (IKjywrInfo::*getter)(std::string&)) {
        std::string value;
        (agent.get()->*getter)(value);
        return value;
    };
    std::string sdyf;
    FDeclareInfo->GetSDYF(sdyf);
    std::string first, last;
    if (!MonthBounds(sdyf, first, last)) throw std::invalid_argument("所得月份【" + sdyf + "】无效。");
    const std::string day = dateToStr(today());

    // The operator: the agent's declarer, unless the user logged in as a person (account or QR
    // code), whose name then stands for the return.
    std::string operatorName = field(&IKjywrInfo::GetBSRXM);
    if (operatorName.empty()) operatorName = "未实名";
    if (ComPtr<IDKDJCompanyManager> company = GetDOZACompanyManager()) {
        const TIdentifyMethod method = company->GetIdentifyMethod();
        if (method == TIdentifyMethod::imAccount || method == TIdentifyMethod::imQRCode) {
            if (ComPtr<IIdentityManager> identity = GetIdentityManager()) identity->GetXM(operatorName);
        }
    }

    struct Element {
        const char* tag;
        std::string value;
    };
    const Element elements[] = {
        {"sblxDm", std::to_string(FDeclareInfo->GetSBLX())},
        {"kjywrlx", "2"},
        {"kjywrtyshxydm", field(&IKjywrInfo::GetKJYWRBM)},
        {"kjywrmc", field(&IKjywrInfo::GetKJYWRMC)},
        {"kjywrdjxh", field(&IKjywrInfo::GetDJXH)},
        {"skssqq", first},
        {"skssqz", last},
        {"tbrq1", day},
        {"sffbmsb", agent->GetFBMSBSFQY() ? "Y" : "N"},
        {"bmbh", field(&IKjywrInfo::GetBMBH)},
        {"bmmc", field(&IKjywrInfo::GetBMMC)},
        {"fddbrfzrxm", field(&IKjywrInfo::GetFRDB)},
        {"jbrxm", operatorName},
        {"dljgr", ""},
        {"dljgjbrxm", ""},
        {"dljgjbrzyzjhm", ""},
        {"dlsbrq", day},
        {"zgswjgDm", field(&IKjywrInfo::GetZGSWSKFJ_DM)},
        {"zgswjgMc", field(&IKjywrInfo::GetZGSWSKFJ_MC)},
        {"slrDm", "99999999999"},
        {"slrxm", "受理人"},
        {"slrq", day},
        {"jdxzDm", field(&IKjywrInfo::GetJDXZDM)},
    };
    std::string text = "<head>";
    for (const auto& e : elements)
        text.append("<").append(e.tag).append(">").append(ElementText(e.value)).append("</").append(e.tag).append(">");
    text += "</head>";
    return text;
}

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
        if (FDeclareInfo->GetSYBZ() == 0 && !DoGenerateYKYJSDXMSummary(file)) return false;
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
    try {
        if (FDetailRowCount > kReportBackupMaxRows) return;
        const std::string source = tempPath() + kReturnFileName;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(source, ec)) return;
        std::string wysbh, folder;
        FDeclareInfo->GetWYSBH(wysbh);
        reportSubApp()->GetPath(folder);
        folder = reportFolder(folder) + "Logs/Reports/";
        if (!MakePrivateFolder(folder)) return;
        const std::string target = folder + reportNameComponent(wysbh, "申报唯一标识") + ".zip";
        ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
        if (funcs && funcs->ZipFiles(source, target)) MakeFilePrivate(target);
    } catch (const std::exception& e) {
        // The log copy is a convenience: its failure is only logged.
        LogError(std::string("[TReportFileGenerator.BackupReportFile]") + e.what());
    }
}

bool TReportFileGenerator::GenerateQueryFile(IQWT_DeclareInfo* declareInfo, std::string& queryFileName) {
    TraceScope trace("TReportFileGenerator.GenerateQueryFile");
    bool result = false;
    std::string path, zipPath;
    try {
        if (!declareInfo) throw std::invalid_argument("申报对象错误！");
        FDeclareInfo = ComPtr<IQWT_DeclareInfo>(declareInfo);
        if (writeReturn(path)) {
            ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
            std::string unique, queryFolder, sblsh, key;
            if (funcs) funcs->NewUniqueName(unique);
            zipPath = tempPath() + reportNameComponent(unique, "临时文件名") + ".dat";
            reportSubApp()->GetQueryDataPath(queryFolder);
            declareInfo->GetSBLSH(sblsh);
            queryFileName = reportFolder(queryFolder) + reportNameComponent(sblsh, "申报流水号") + ".dat";
            if (ComPtr<IGlobalVars> globals = GetGlobalVars()) globals->GetQueryFileKey(key);
            std::string message;
            if (!funcs || !funcs->ZipFiles(path, zipPath)) {
                setError(1, kQueryZipFailed);
            } else if (key.empty() || !MakePrivateFolder(reportFolder(queryFolder)) ||
                       !funcs->CommonEncryptFile(zipPath, queryFileName, key, 1)) {
                // No key (no installation secret) means no file, never one under an empty key.
                setError(1, kQueryEncryptFailed);
            } else if (EncryptToQueryFile(declareInfo, path, message, 1) != 0) {
                setError(1, message);
            } else {
                result = true;
            }
        }
    } catch (const std::exception& e) {
        result = caught("GenerateQueryFile", e);
    }
    // The plain return and its zip never stay behind; the base functions then clear what earlier
    // runs left in the folder.
    try {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove(path, ec);
        if (!zipPath.empty()) std::filesystem::remove(zipPath, ec);
        std::string folder;
        reportSubApp()->GetTempPath(folder);
        if (!folder.empty() && std::filesystem::is_directory(folder, ec))
            if (ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs()) funcs->PrepareTempFolder(reportFolder(folder), 1);
    } catch (const std::exception& e) {
        LogError(std::string("[TReportFileGenerator.GenerateQueryFile]") + e.what());
    }
    return result;
}

// ---- text output ----------------------------------------------------------------------------------

std::string TReportFileGenerator::ElementText(std::string_view text) {
    bool plain = true;
    bool ascii = true;
    for (unsigned char c : text) {
        if (c >= 0x80) ascii = false;
        else if (c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' || c < 0x20) plain = false;
    }
    if (plain && ascii) return std::string(text);
    // Refused here rather than turned into "?" by the way through GBK: a changed value would
    // reach the tax servers unnoticed.
    if (!isXmlText(text)) throw UnwritableText(kUnwritableText);
    std::string escaped = XmlEscape(text);
    return ascii ? escaped : fromGbk(toGbk(escaped));
}

std::string TReportFileGenerator::GetNamePlaceholder(const std::string& name) {
    if (!isXmlText(name)) throw UnwritableText(kUnwritableText);
    if (toGbk(name).find('?') == std::string::npos) return XmlEscape(trim(name));
    const std::size_t index = static_cast<std::size_t>(FHeldNameCount);
    if (index < FHeldNames.size()) FHeldNames[index] = XmlEscape(name);
    else FHeldNames.push_back(XmlEscape(name));
    ++FHeldNameCount;
    return Format("[xm%d]", static_cast<long long>(index));
}

std::string TReportFileGenerator::EncodeLine(const std::string& row) const {
    if (FHeldNameCount == 0) return row;
    std::vector<bool> done(static_cast<std::size_t>(FHeldNameCount), false);
    std::string out;
    out.reserve(row.size() + 64);
    std::size_t from = 0;
    for (std::size_t at = row.find("[xm"); at != std::string::npos; at = row.find("[xm", at + 1)) {
        std::size_t end = at + 3;
        std::size_t index = 0;
        while (end < row.size() && row[end] >= '0' && row[end] <= '9' && end - at < 12)
            index = index * 10 + static_cast<std::size_t>(row[end++] - '0');
        if (end == at + 3 || end >= row.size() || row[end] != ']' || index >= done.size() || done[index]) continue;
        done[index] = true;
        out.append(row, from, at - from).append(FHeldNames[index]);
        from = end + 1;
        at = end;
    }
    out.append(row, from, std::string::npos);
    return out;
}

std::string TReportFileGenerator::JoinLines(const std::vector<std::string>& lines) {
    std::size_t size = 0;
    for (const auto& line : lines) size += line.size();
    std::string out;
    out.reserve(size);
    for (const auto& line : lines) out += line;
    return out;
}

std::string TReportFileGenerator::GetFieldTextDef(IDBQuery* query, const std::string& fieldName,
                                                  const std::string& def) {
    ComPtr<IDBRecord> record;
    if (query) query->GetRecord(record);
    ComPtr<IDBValue> value;
    if (!record || !record->GetValueByName(fieldName, value) || !value || value->IsNull()) return def;
    std::string text;
    value->AsText(text);
    return text;
}

}  // namespace qwt::wagetax
