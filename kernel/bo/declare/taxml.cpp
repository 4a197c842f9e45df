/*
 * Builds taxML text for a declaration record and looks after the files made from it. Header, head
 * and rows are put together as strings and pushed through TaxmlFile, whose check is the last
 * before the disk. Names GBK would spoil stand as placeholders in a row until TaxmlNames puts them
 * back. A return written for sending gets its copies from TaxmlKeepReturn; one written for a query
 * file goes through TaxmlQueryFileOf, which backs it up before TaxmlQueryFile encrypts it and
 * deletes the plain text. Folders, key and zip functions are fetched from the global services on
 * each call.
 */
#include "kernel/bo/declare/taxml.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "kernel/bo/declare/month.h"
#include "kernel/getters.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

// An empty folder stays empty instead of becoming "/", the file system root, so TaxmlTempFolder
// can still refuse it. "/tmp" becomes "/tmp/", and "/tmp/" is left alone.
std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

ComPtr<ISubAppInfo> taxmlSubApp() {
    ComPtr<ISubAppInfo> info = GetGlobalSubAppInfo();
    if (!info) throw ServiceError("创建全局访问接口失败！");
    return info;
}

}  // namespace

// ---- the file ---------------------------------------------------------------------------------------

TaxmlFile::~TaxmlFile() { close(); }

// Closing first lets one object write several documents in turn without leaking a descriptor.
void TaxmlFile::open(const std::string& path) {
    close();
    fd_ = OpenPrivateFile(path, O_TRUNC);
    if (fd_ < 0) throw std::runtime_error("创建文件失败：" + std::string(std::strerror(errno)));
}

void TaxmlFile::write(std::string_view bytes) {
    if (fd_ < 0) throw std::runtime_error("文件未打开。");
    // The whole piece is checked before its first byte goes out. A piece must end on a character
    // boundary, since half of a UTF-8 character is refused.
    if (!isXmlText(bytes)) throw UnwritableText(kTaxmlUnwritableText);
    // ::write may take only part of the bytes: if it takes 4 of 10, the view shrinks to the other
    // 6 and the loop goes on. A signal (EINTR) just repeats the call; a later failure leaves the
    // earlier bytes in the file.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("写入文件失败：" + std::string(std::strerror(errno)));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Resetting fd_ to -1 makes a second close do nothing, as when the destructor runs after an
// explicit close.
void TaxmlFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// The root element, and the list element when given, are left open, so the document's writer must
// add their end tags. The arguments go in unescaped and must be plain names.
std::string TaxmlHeader(std::string_view type, std::string_view schemaFile, bool twoBlanks, const char* list,
                        bool joined) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<taxML xsi:type=\"";
    text.append(type).append("\" bbh=\"String\" xmlbh=\"String\" xmlmc=\"String\" xsi:schemaLocation=\"");
    text.append(kTaxmlNamespace).append(joined ? "" : " ").append(schemaFile).append(twoBlanks ? "\"  xmlns=\"" : "\" xmlns=\"");
    text.append(kTaxmlNamespace).append("\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">");
    if (list) text.append("<").append(list).append(">");
    return text;
}

std::string TaxmlHead(IQWT_DeclareInfo* info, const char* officeCodeTag, const char* officeNameTag,
                      bool withDepartment) {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("创建全局访问接口失败！");
    auto field = [&](void (IKjywrInfo::*getter)(std::string&)) {
        std::string value;
        (agent.get()->*getter)(value);
        return value;
    };
    std::string sdyf;
    info->GetSDYF(sdyf);
    std::string first, last;
    // Checked before the elements are built; a bad value raises later in the loop, so the caller
    // gets a whole head or an exception.
    if (!MonthBounds(sdyf, first, last)) throw std::invalid_argument("所得月份【" + sdyf + "】无效。");
    const std::string day = dateToStr(today());

    // The filer: the agent's declarer, unless the user logged in as a person (account or QR
    // code), whose name then stands for the return.
    std::string filer = field(&IKjywrInfo::GetBSRXM);
    // Set before the login is looked at, so this text also stands when the company or identity
    // manager is missing.
    if (filer.empty()) filer = "未实名";
    if (ComPtr<IDKDJCompanyManager> company = GetDOZACompanyManager()) {
        const TIdentifyMethod method = company->GetIdentifyMethod();
        if (method == TIdentifyMethod::imAccount || method == TIdentifyMethod::imQRCode)
            if (ComPtr<IIdentityManager> identity = GetIdentityManager()) identity->GetXM(filer);
    }
    // The order here is the order in the document. An empty value, such as dljgr, still writes its
    // element with nothing in it.
    const std::pair<const char*, std::string> elements[] = {
        {"sblxDm", std::to_string(info->GetSBLX())},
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
        {"jbrxm", filer},
        {"dljgr", ""},
        {"dljgjbrxm", ""},
        {"dljgjbrzyzjhm", ""},
        {"dlsbrq", day},
        {officeCodeTag, field(&IKjywrInfo::GetZGSWSKFJ_DM)},
        {officeNameTag, field(&IKjywrInfo::GetZGSWSKFJ_MC)},
        {"slrDm", "99999999999"},
        {"slrxm", "受理人"},
        {"slrq", day},
        {"jdxzDm", field(&IKjywrInfo::GetJDXZDM)},
    };
    std::string text = "<head>";
    for (const auto& [tag, value] : elements) {
        // The view makes == compare characters; on the bare const char* it would compare
        // addresses.
        const std::string_view name = tag;
        if (!withDepartment && (name == "sffbmsb" || name == "bmbh" || name == "bmmc")) continue;
        AppendTaxmlElement(text, tag, TaxmlText(value));
    }
    return text + "</head>";
}

// ---- texts and numbers ------------------------------------------------------------------------------

std::string TaxmlText(std::string_view text) {
    // With both flags still true the text needs neither escaping nor GBK and is returned at once,
    // as "Li" is. "A&B" is escaped but skips GBK, and Chinese text takes the whole way. A tab is
    // not plain, so isXmlText decides on it.
    bool plain = true;
    bool ascii = true;
    for (unsigned char c : text) {
        if (c >= 0x80) ascii = false;
        else if (c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' || c < 0x20) plain = false;
    }
    if (plain && ascii) return std::string(text);
    // Refused here rather than turned into "?" by the way through GBK: a changed value would
    // reach the tax servers unnoticed.
    if (!isXmlText(text)) throw UnwritableText(kTaxmlUnwritableText);
    std::string escaped = XmlEscape(text);
    return ascii ? escaped : fromGbk(toGbk(escaped));
}

// The value must already have been through TaxmlText or a number form; a second escape here would
// escape the ampersands of the first.
void AppendTaxmlElement(std::string& row, std::string_view tag, std::string_view value) {
    row.append("<").append(tag).append(">").append(value).append("</").append(tag).append(">");
}

std::string TaxmlMoney(Currency amount) { return amount.toPlainString(); }

std::string TaxmlMoney2(Currency amount) { return amount.toString(2); }

// The division rounds half up at the last decimal Currency holds; 3 gives "0.03".
std::string TaxmlRate(Currency percent) { return percent.div(Currency::fromInt(100), RoundMode::HalfUp).toPlainString(); }

std::string TaxmlNames::placeholder(const std::string& name) {
    if (!isXmlText(name)) throw UnwritableText(kTaxmlUnwritableText);
    // A "?" in the GBK form shows a character GBK lacks. A name with a real question mark also
    // gets a placeholder, and encode brings it back whole. No two-byte GBK character contains the
    // byte of "?", so other names are not caught.
    if (toGbk(name).find('?') == std::string::npos) return XmlEscape(trim(name));
    // Slots from before a reset are overwritten before the vector grows: after three names and a
    // reset, the next held name takes slot 0 and returns "[xm0]".
    const std::size_t index = static_cast<std::size_t>(count_);
    if (index < names_.size()) names_[index] = XmlEscape(name);
    else names_.push_back(XmlEscape(name));
    ++count_;
    return Format("[xm%d]", static_cast<long long>(index));
}

std::string TaxmlNames::encode(const std::string& row) const {
    if (count_ == 0) return row;
    // Sized by count_, not by names_, so a slot left over from before a reset is out of range and
    // its old name cannot get into the row.
    std::vector<bool> done(static_cast<std::size_t>(count_), false);
    std::string out;
    out.reserve(row.size() + 64);
    std::size_t from = 0;
    for (std::size_t at = row.find("[xm"); at != std::string::npos; at = row.find("[xm", at + 1)) {
        // The loop below reads at most nine digits, as end - at stops at 12 and "[xm" takes three,
        // so index cannot overflow.
        std::size_t end = at + 3;
        std::size_t index = 0;
        while (end < row.size() && row[end] >= '0' && row[end] <= '9' && end - at < 12)
            index = index * 10 + static_cast<std::size_t>(row[end++] - '0');
        // Whatever is not a complete placeholder for a held slot still unused stays in the text as
        // it is.
        if (end == at + 3 || end >= row.size() || row[end] != ']' || index >= done.size() || done[index]) continue;
        done[index] = true;
        // In "A[xm0]B" at is 1 and end is 5: "A" and name 0 are copied, from becomes 6, and the
        // append after the loop adds "B".
        out.append(row, from, at - from).append(names_[index]);
        from = end + 1;
        at = end;
    }
    out.append(row, from, std::string::npos);
    return out;
}

std::string TaxmlJoin(const std::vector<std::string>& lines) {
    std::size_t size = 0;
    for (const auto& line : lines) size += line.size();
    std::string out;
    out.reserve(size);
    for (const auto& line : lines) out += line;
    return out;
}

std::string TaxmlFieldText(IDBQuery* query, const std::string& fieldName, const std::string& def) {
    ComPtr<IDBRecord> record;
    if (query) query->GetRecord(record);
    ComPtr<IDBValue> value;
    // The tests run left to right, so a null query or record gives def before anything is called
    // on it. An empty text that is not NULL comes back empty, not as def.
    if (!record || !record->GetValueByName(fieldName, value) || !value || value->IsNull()) return def;
    std::string text;
    value->AsText(text);
    return text;
}

// ---- files around the documents ---------------------------------------------------------------------

std::string TaxmlNameComponent(const std::string& text, const char* what) {
    // The length 3 keeps the NUL in the set, which a plain literal would end at. "a/b" and ".."
    // are refused, while "a..b" passes as an ordinary name.
    if (text.empty() || text == "." || text == ".." || text.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        throw std::invalid_argument(std::string(what) + "无效。");
    return text;
}

std::string TaxmlTempFolder() {
    std::string folder;
    taxmlSubApp()->GetTempPath(folder);
    folder = withSlash(folder);
    if (folder.empty()) throw std::runtime_error("临时目录无效。");
    MakePrivateFolder(folder);
    return folder;
}

// nn stands for the minutes, since mm is the month: 5 March 2024, 14:07:09.123 with prefix X gives
// "20240305140709123_X.zip". Paths with the same prefix differ only by the millisecond.
std::string TaxmlPackagePath(const std::string& tempFolder, std::string_view prefix) {
    return withSlash(tempFolder) + formatDateTime("yyyymmddhhnnsszzz", now()) + "_" + std::string(prefix) + ".zip";
}

bool TaxmlZip(const std::vector<std::string>& files, const std::string& path) {
    ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
    // The paths travel as one string with CR LF between them, so a path must not contain a line
    // break.
    if (!funcs || !funcs->ZipFiles(join(files, "\r\n"), path)) return false;
    MakeFilePrivate(path);
    return true;
}

void TaxmlBackup(const std::string& returnPath, IQWT_DeclareInfo* info, const char* tag) {
    try {
        std::error_code ec;
        if (!info || !std::filesystem::is_regular_file(returnPath, ec)) return;
        std::string wysbh, folder;
        info->GetWYSBH(wysbh);
        taxmlSubApp()->GetPath(folder);
        folder = withSlash(folder) + "Logs/Reports/";
        if (!MakePrivateFolder(folder)) return;
        // Named by WYSBH, so a record written again goes to the same target. An identifier that is
        // no plain name raises and ends in the log below.
        const std::string target = folder + TaxmlNameComponent(wysbh, "申报唯一标识") + ".zip";
        ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
        if (funcs && funcs->ZipFiles(returnPath, target)) MakeFilePrivate(target);
    } catch (const std::exception& e) {
        // The log copy is a convenience: its failure is only logged.
        LogError(std::string("[") + tag + "]" + e.what());
    }
}

void TaxmlKeepReturn(const std::string& returnPath, IQWT_DeclareInfo* info, const char* tag) {
    TaxmlBackup(returnPath, info, "TReportFileGenerator.BackupMainDocument");
    std::string message;
    // The plain return is encrypted with flag 0 here, where TaxmlQueryFile passes 1. A failure is
    // not handed to the caller, so the sending can go on.
    if (EncryptToQueryFile(info, returnPath, message, 0) != 0) LogError(std::string("[") + tag + "]" + message);
}

bool TaxmlQueryFileOf(IQWT_DeclareInfo* info, const std::function<bool(std::string&)>& write, std::string& queryFile,
                      IErrorInfo* error) {
    TraceScope trace("TReportFileGenerator.GenerateQueryFile");
    // Declared outside the try so that the handler can remove a file that write had begun before
    // it raised.
    std::string path;
    try {
        if (!info) throw std::invalid_argument("申报对象错误！");
        if (!write(path)) {
            TaxmlClearTemp(path);
            return false;
        }
        // Must come before TaxmlQueryFile, which deletes the plain return.
        TaxmlBackup(path, info, "TReportFileGenerator.BackupMainDocument");
    } catch (const std::exception& e) {
        const std::string text = std::string("[TReportFileGenerator.GenerateQueryFile]") + e.what();
        LogError(text);
        error->SetError(1000001, text);
        TaxmlClearTemp(path);
        return false;
    }
    return TaxmlQueryFile(path, info, queryFile, error);
}

bool TaxmlQueryFile(const std::string& returnPath, IQWT_DeclareInfo* info, std::string& queryFile, IErrorInfo* error) {
    bool result = false;
    std::string zipPath;
    try {
        ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
        std::string unique, queryFolder, sblsh, key;
        if (funcs) funcs->NewUniqueName(unique);
        zipPath = TaxmlTempFolder() + TaxmlNameComponent(unique, "临时文件名") + ".dat";
        taxmlSubApp()->GetQueryDataPath(queryFolder);
        info->GetSBLSH(sblsh);
        // Set before the file is made, so after a false result the caller must not take the path
        // as proof of a usable file.
        queryFile = withSlash(queryFolder) + TaxmlNameComponent(sblsh, "申报流水号") + ".dat";
        if (ComPtr<IGlobalVars> globals = GetGlobalVars()) globals->GetQueryFileKey(key);
        std::string message;
        // Each step needs the one before it, and the first failure sets the error: zip the return,
        // encrypt the zip into queryFile, then encrypt the plain return into the record's own
        // file.
        if (!funcs || !funcs->ZipFiles(returnPath, zipPath)) {
            error->SetError(1, kTaxmlQueryZipFailed);
        } else if (key.empty() || !MakePrivateFolder(withSlash(queryFolder)) ||
                   !funcs->CommonEncryptFile(zipPath, queryFile, key, 1)) {
            // No key (no installation secret) means no file, never one under an empty key.
            error->SetError(1, kTaxmlQueryEncryptFailed);
        } else if (EncryptToQueryFile(info, returnPath, message, 1) != 0) {
            error->SetError(1, message);
        } else {
            result = true;
        }
    } catch (const std::exception& e) {
        error->SetError(1000001, std::string("[GenerateQueryFile]") + e.what());
        LogError(std::string("[GenerateQueryFile]") + e.what());
    }
    // The plain return and its zip never stay behind.
    std::error_code ec;
    // Placed after the handler so that a caught exception is cleaned up too; an empty zipPath
    // means the failure came before the zip was named.
    if (!zipPath.empty()) std::filesystem::remove(zipPath, ec);
    TaxmlClearTemp(returnPath);
    return result;
}

void TaxmlClearTemp(const std::string& returnPath) {
    // The base functions clear what earlier runs left in the folder.
    try {
        std::error_code ec;
        // The given file goes first, by its own path, so it is removed even when the temporary
        // folder cannot be found out.
        if (!returnPath.empty()) std::filesystem::remove(returnPath, ec);
        std::string folder;
        taxmlSubApp()->GetTempPath(folder);
        if (!folder.empty() && std::filesystem::is_directory(folder, ec))
            if (ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs()) funcs->PrepareTempFolder(withSlash(folder), 1);
    } catch (const std::exception& e) {
        LogError(std::string("[GenerateQueryFile]") + e.what());
    }
}

void GetQueryFileName(IQWT_DeclareInfo* info, std::string& out) {
    if (!info) throw std::invalid_argument("申报对象错误！");
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!subApp || !agent) throw ServiceError("创建全局访问接口失败！");
    std::string folder, kind, department, sdyf;
    subApp->GetQueryDataPath(folder);
    info->GetBBLB(kind);
    agent->GetBMBH(department);
    info->GetSDYF(sdyf);
    // SBCS gives each declaration of a month its own file. Kind A, agent 7, no department, SDYF
    // 202403 and count 1 make "A_7__202403_1.dat".
    const std::string name = kind + "_" + std::to_string(agent->GetKJYWRID()) + "_" + department + "_" + sdyf +
                             "_" + std::to_string(info->GetSBCS()) + ".dat";
    // The department code and the month come from the servers and the declaration table: a
    // separator among them would put the file outside the query-data folder.
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        throw std::invalid_argument("查询文件名无效：" + name);
    // The folder is taken as the service gives it, with no separator added; out stays untouched
    // when a check above raises.
    out = folder + name;
}

std::int32_t EncryptToQueryFile(IQWT_DeclareInfo* info, const std::string& sourceFile, std::string& message,
                                std::int32_t flag) {
    TraceScope trace("EncryptToQueryFile");
    try {
        if (!info) {
            message = "申报对象错误！";
            return -1;
        }
        std::error_code ec;
        if (!std::filesystem::is_regular_file(sourceFile, ec)) {
            message = "源文件不存在！";
            return -1;
        }
        std::string target;
        GetQueryFileName(info, target);
        // A fresh user folder has no query-data folder yet.
        MakePrivateFolder(std::filesystem::path(target).parent_path().string());
        ComPtr<IGlobalVars> globals = GetGlobalVars();
        std::string key;
        if (globals) globals->GetQueryFileKey(key);
        ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
        // No key (no installation secret) means no file, never one under an empty key.
        if (key.empty() || !funcs || !funcs->CommonEncryptFile(sourceFile, target, key, flag)) {
            message = kTaxmlQueryEncryptFailed;
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        // Also catches what GetQueryFileName raises. TaxmlKeepReturn has no try of its own and
        // relies on getting -1 instead.
        LogError(std::string("[EncryptToQueryFile]") + e.what());
        return -1;
    } catch (...) {
        LogError("[EncryptToQueryFile]未知错误");
        return -1;
    }
}

std::string TaxmlRow::refusal(const std::exception& e, std::string text) const {
    // The cast finds the type only if the caller caught the exception by reference; a copy made as
    // std::exception would fall through to text.
    if (list && dynamic_cast<const UnwritableText*>(&e))
        return Format(kTaxmlUnwritableRowText, list, static_cast<long long>(number));
    return text;
}

}  // namespace qwt
