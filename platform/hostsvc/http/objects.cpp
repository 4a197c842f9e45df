/*
 * Holds what a caller puts into a form post and what comes back from it: the parts to send, the
 * answer split into fields and data, and the custom request headers. The caller adds parts or
 * headers through the public interface, the client takes a snapshot with Parts or Entries, and
 * Assign fills the answer that the getters then read. Each object guards its state with its own
 * mutex and gives out copies, so no reference to inner state leaves the lock.
 */
#include "platform/hostsvc/http/objects.h"

#include <filesystem>

#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"

namespace qwt::http {

// ---- request form ------------------------------------------------------------------------------

void TMultiPartFormDataEncoder::Reset() {
    std::lock_guard<std::mutex> formGuard(mutex_);
    parts_.clear();
}

void TMultiPartFormDataEncoder::AddField(const std::string& name, const std::string& value) {
    std::lock_guard<std::mutex> formGuard(mutex_);
    parts_.push_back(FormPart{name, value, {}});
}

// The disk is asked before the lock is taken, so a slow file system does not hold up other
// callers. Only the path is kept: a file that vanishes later is noticed when the form is encoded.
// An empty name, a folder or a missing file gives false and adds nothing.
bool TMultiPartFormDataEncoder::AddFile(const std::string& name, const std::string& fileName) {
    std::error_code ec;
    if (fileName.empty() || !std::filesystem::is_regular_file(fileName, ec)) return false;
    std::lock_guard<std::mutex> formGuard(mutex_);
    parts_.push_back(FormPart{name, {}, fileName});
    return true;
}

int TMultiPartFormDataEncoder::GetFieldCount() {
    std::lock_guard<std::mutex> formGuard(mutex_);
    return static_cast<int>(parts_.size());
}

std::vector<FormPart> TMultiPartFormDataEncoder::Parts() {
    std::lock_guard<std::mutex> formGuard(mutex_);
    return parts_;
}

// ---- answer of a form post ---------------------------------------------------------------------

void TQXHttpResponse::Clear() {
    std::lock_guard<std::mutex> answerGuard(mutex_);
    status_ = 0;
    fields_.clear();
    data_.clear();
}

// An absent field and a field that came empty both give an empty string, so the caller cannot tell
// them apart here.
void TQXHttpResponse::GetFieldValue(const std::string& name, std::string& out) {
    std::lock_guard<std::mutex> answerGuard(mutex_);
    auto it = fields_.find(name);
    out = it == fields_.end() ? std::string() : it->second;
}

bool TQXHttpResponse::SaveDataToFile(const std::string& fileName) {
    std::string data;
    {
        // Copied under the lock and written after it, so the disk write does not block Assign or
        // the getters.
        std::lock_guard<std::mutex> answerGuard(mutex_);
        if (data_.empty()) return false;
        data = data_;
    }
    // The body carries personal data: owner only, and never half-written.
    return SavePrivateFile(fileName, data);
}

void TQXHttpResponse::GetData(std::string& out) {
    std::lock_guard<std::mutex> answerGuard(mutex_);
    out = data_;
}

int TQXHttpResponse::GetStatusCode() {
    std::lock_guard<std::mutex> answerGuard(mutex_);
    return status_;
}

namespace {
// A part is the answer's data when it comes as a file: it has a file name, or a content type
// that is not text.
bool isFilePart(const ReceivedPart& p) {
    // The flag is asked, not the string, because a file name may be present and yet empty.
    if (p.hasFileName) return true;
    if (p.contentType.empty()) return false;
    return !startsText(trim(p.contentType), "text/");
}
}  // namespace

// Parsing works on locals, and the lock is taken only to store the result, so a reader sees the
// old answer or the whole new one, never a mixture.
bool TQXHttpResponse::Assign(int status, const std::string& contentType, std::string body) {
    std::map<std::string, std::string> fields;
    std::string data;
    bool ok = true;
    const std::string boundary = MultipartBoundary(contentType);
    if (boundary.empty()) {
        data = std::move(body);
    } else {
        std::vector<ReceivedPart> parts;
        ok = ParseMultipart(body, boundary, parts);
        if (ok) {
            const ReceivedPart* dataPart = nullptr;
            for (const auto& p : parts) {
                if (isFilePart(p)) {
                    // The part named "DATA" wins; otherwise the first file part.
                    if (!dataPart || (p.name == "DATA" && dataPart->name != "DATA")) dataPart = &p;
                } else {
                    // emplace leaves a name that is already there alone: parts A=1 and then A=2
                    // give the field A the value 1.
                    fields.emplace(p.name, p.body);
                }
            }
            if (dataPart) data = dataPart->body;
        }
    }
    std::lock_guard<std::mutex> answerGuard(mutex_);
    status_ = status;
    fields_ = ok ? std::move(fields) : std::map<std::string, std::string>{};
    data_ = ok ? std::move(data) : std::string();
    return ok;
}

// ---- custom request headers --------------------------------------------------------------------

void TCustomerReqHeader::GetHeaderValue(const std::string& name, std::string& out) {
    std::lock_guard<std::mutex> headerGuard(mutex_);
    out.clear();
    for (const auto& [n, v] : entries_)
        if (sameText(n, name)) {
            out = v;
            return;
        }
}

void TCustomerReqHeader::SetHeaderValue(const std::string& name, const std::string& value) {
    std::lock_guard<std::mutex> headerGuard(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (!sameText(it->first, name)) continue;
        if (value.empty())
            entries_.erase(it);
        else
            it->second = value;
        // Leaving at once is needed: after erase the iterator is invalid and must not be advanced.
        return;
    }
    if (!value.empty()) entries_.emplace_back(name, value);
}

void TCustomerReqHeader::Clear() {
    std::lock_guard<std::mutex> headerGuard(mutex_);
    entries_.clear();
}

std::vector<std::pair<std::string, std::string>> TCustomerReqHeader::Entries() {
    std::lock_guard<std::mutex> headerGuard(mutex_);
    return entries_;
}

}  // namespace qwt::http
