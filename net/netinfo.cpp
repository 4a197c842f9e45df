/*
 * Holds one network exchange as COM objects: a record with a request head, a response head, two
 * file lists and the texts of the exchange. A head copies one flag of the current agent when it is
 * built, and asks the HTTP client for a header object only when a custom header is wanted. The
 * file lists hold items by their IInterface identity, so typed items are converted on the way in
 * and out. The record also collects temporary paths and removes them in its destructor, so those
 * files last as long as the record does.
 */
#include "net/netinfo.h"

#include <exception>
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rtl/base64.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {
constexpr const char* kRzxxHeader = "rzxxDynr";
}

std::string ServerRefusalText(const std::string& code, const std::string& message) {
    if (!trim(message).empty()) return message;
    // Codes are compared after trimming, so " 19008 " still gives the token text. A message that
    // is not blank was already returned above, untrimmed.
    const std::string c = trim(code);
    if (c == "19008" || c == "19009") return Format("错误代码【%s】，令牌失效。", c);
    if (c == "10042") return "您的请求已接收成功，正在处理中，请稍候获取反馈。";
    constexpr const char* kNoReason = "税务局端未能处理该请求，也未说明原因，请稍后再试。";
    // Only what can be a code is shown as one: a long or odd text would fill the user's box.
    const bool codeLike = !c.empty() && c != "null" && c.size() <= 32 &&
                          c.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_-") ==
                              std::string::npos;
    // The code "E_500" is named and followed by the note; a code with a space inside, or one of 33
    // characters, gives the note alone.
    return codeLike ? Format("错误代码【%s】，", c) + kNoReason : std::string(kNoReason);
}

ComPtr<IKjywrInfo> CurrentAgent() {
    ComPtr<IKjywrInfo> agent;
    if (auto gv = GetGlobalVars()) gv->GetGlobalKjywrInfo(agent);
    return agent;
}

THttpHead::THttpHead() {
    try {
        if (auto agent = CurrentAgent()) {
            std::string flag;
            agent->GetXJHZBZ(flag);
            if (!flag.empty()) XJHZBZ_ = flag;
        }
    } catch (const std::exception& e) {
        // A head without an agent keeps "N": the record itself is still usable.
        LogError(std::string("[THttpHead.Create]") + e.what());
    }
}

bool THttpHead::EnabledCustomerHttpHeader() {
    // The header object held so far is dropped first, so a failed request leaves none and the
    // result is false.
    httpHeader_ = nullptr;
    try {
        auto client = GetHttpClient();
        if (client) client->NewCustomerReqHeader(httpHeader_);
    } catch (const std::exception& e) {
        LogError(std::string("[THttpHead.EnabledCustomerHttpHeader]") + e.what());
        httpHeader_ = nullptr;
    }
    return static_cast<bool>(httpHeader_);
}

void THttpHead::GetRZXXDYNR(std::string& out) {
    out.clear();
    if (!httpHeader_) return;
    std::string stored;
    httpHeader_->GetHeaderValue(kRzxxHeader, stored);
    if (stored.empty()) return;
    // Undoes SetRZXXDYNR in reverse order: first Base64, then GBK back to the program's own text
    // encoding.
    out = fromGbk(Base64DecodeStr(stored));
}

void THttpHead::SetRZXXDYNR(const std::string& value) {
    if (!EnabledCustomerHttpHeader()) return;
    // Base64 keeps the GBK bytes within the plain characters an HTTP header can carry.
    httpHeader_->SetHeaderValue(kRzxxHeader, Base64EncodeStr(toGbk(value)));
}

// ---- file items -------------------------------------------------------------------------------

void TNetFileItems::GetItem(int index, ComPtr<INetFileItem>& out) {
    ComPtr<IInterface> it;
    TItems::GetItem(index, it);
    out = it.as<INetFileItem>();
}

int TNetFileItems::IndexOf(INetFileItem* item) {
    if (!item) return -1;
    // Identity is the object's IInterface, which is what the list holds.
    auto identity = queryAs<IInterface>(item);
    for (int i = 0; i < count(); ++i)
        if (this->item(i) == identity.get()) return i;
    return -1;
}

int TNetFileItems::Add(INetFileItem* item) {
    auto identity = queryAs<IInterface>(item);
    return TItems::Add(identity.get());
}

void TNetFileItems::Insert(int index, INetFileItem* item) {
    auto identity = queryAs<IInterface>(item);
    if (!identity) return;
    if (index < 0) index = 0;
    if (index >= count()) {
        TItems::Add(identity.get());
        return;
    }
    // Append, then move the new item down to its place; the change handler hears of one add.
    TItems::Add(identity.get());
    // Inserting X at 1 into A, B, C starts from A, B, C, X; swapping 3 with 2 and then 2 with 1
    // gives A, X, B, C, with the others still in order.
    for (int i = count() - 1; i > index; --i) Exchange(i, i - 1);
}

int TNetFileItems::Remove(INetFileItem* item) {
    // Returns the place the item had, or -1 with the list unchanged when it is not there.
    int index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
}

// The new item is not in the list yet; the caller fills it and passes it to Add or Insert.
void TNetFileItems::NewItem(ComPtr<INetFileItem>& out) { out = makeCom<TNetFileItem>(); }

void TNetFileItems::addFile(const std::string& name, const std::string& path) {
    auto item = makeCom<TNetFileItem>(name, path);
    Add(item.get());
}

// ---- record -----------------------------------------------------------------------------------

TNetInfo::TNetInfo() {
    TraceScope trace("TNetInfo.Create");
    try {
        requestHead_ = makeCom<THttpHead>();
        responseHead_ = makeCom<THttpHead>();
        requestFiles_ = makeCom<TNetFileItems>();
        responseFiles_ = makeCom<TNetFileItems>();
    } catch (const std::exception& e) {
        LogError(std::string("[TNetInfo.Create]") + e.what());
    }
}

TNetInfo::~TNetInfo() {
    // Paths go in reverse order of adding, so something added later inside an earlier folder is
    // removed before that folder. The error code is ignored: a path that cannot be removed does
    // not stop the rest.
    for (auto it = tempPaths_.rbegin(); it != tempPaths_.rend(); ++it) {
        std::error_code ec;
        std::filesystem::remove_all(*it, ec);
    }
}

}  // namespace qwt
