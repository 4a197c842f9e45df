#include "platform/hostsvc/notice/register.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/info/errorinfo.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace notice_service {

constexpr const char* kNoInvitationService = "税务服务器未提供确认邀请服务，暂不能发起确认邀请。";

// A person of an invitation: the texts the dialogs read by name.
class TNoticeInfo : public TBusinessObject {
    QWT_PROPERTIES(TNoticeInfo, TBusinessObject,
        prop("XM", &TNoticeInfo::xm),
        prop("ZZLX", &TNoticeInfo::zzlx),
        prop("ZZHM", &TNoticeInfo::zzhm),
        prop("GJDQ", &TNoticeInfo::gjdq),
        prop("QRZT", &TNoticeInfo::qrzt),
        prop("YQQRZT", &TNoticeInfo::yqqrzt))

public:
    std::string xm, zzlx, zzhm, gjdq, qrzt, yqqrzt;
};

class TNoticeInfos : public ComObject<INoticeInfos> {
public:
    std::int32_t GetCount() override { return static_cast<std::int32_t>(items_.size()); }
    void GetItem(std::int32_t index, ComPtr<IBusinessObject>& out) override {
        out = index >= 0 && index < GetCount() ? items_[static_cast<std::size_t>(index)] : nullptr;
    }
    std::int32_t Add(IBusinessObject* item) override {
        if (!item) return -1;
        items_.emplace_back(item);
        return GetCount() - 1;
    }
    void Delete(std::int32_t index) override {
        if (index >= 0 && index < GetCount()) items_.erase(items_.begin() + index);
    }
    void Clear() override { items_.clear(); }
    // Stable: entries equal in both fields keep their order.
    void Sort(const std::string& field1, const std::string& field2, bool ascending1, bool ascending2) override {
        auto texts = [&](IBusinessObject* item) {
            std::string a, b;
            item->GetPropValueByName(field1, a);
            item->GetPropValueByName(field2, b);
            return std::make_pair(a, b);
        };
        std::stable_sort(items_.begin(), items_.end(), [&](const ComPtr<IBusinessObject>& x, const ComPtr<IBusinessObject>& y) {
            const auto [x1, x2] = texts(x.get());
            const auto [y1, y2] = texts(y.get());
            if (x1 != y1) return ascending1 ? x1 < y1 : y1 < x1;
            return ascending2 ? x2 < y2 : y2 < x2;
        });
    }

private:
    std::vector<ComPtr<IBusinessObject>> items_;
};

// A message of the centre as the centre keeps it.
class TNoticeItem : public ComObject<INoticeItem> {
public:
    std::int32_t GetNumber() override { return number; }
    void GetTitle(std::string& out) override { out = title; }
    void GetContent(std::string& out) override { out = content; }
    void GetTime(std::string& out) override { out = time; }
    void GetTypeCode(std::string& out) override { out = type; }
    void GetExtension(std::string& out) override { out = extension; }
    void SetExtension(const std::string& value) override { extension = value; }

    std::int32_t number = 0;
    std::string title, content, time, type, extension;
};

class TNoticeItems : public ComObject<INoticeItems> {
public:
    std::int32_t GetCount() override { return static_cast<std::int32_t>(items_.size()); }
    void GetItem(std::int32_t index, ComPtr<INoticeItem>& out) override {
        out = index >= 0 && index < GetCount() ? items_[static_cast<std::size_t>(index)] : nullptr;
    }
    std::int32_t Add(INoticeItem* item) override {
        if (!item) return -1;
        items_.emplace_back(item);
        return GetCount() - 1;
    }
    void Clear() override { items_.clear(); }

private:
    std::vector<ComPtr<INoticeItem>> items_;
};

class TNoticeCondition : public ComObject<INoticeCondition> {
public:
    void SetReadState(const std::string& value) override { readState = value; }
    void SetOwnOnly(bool value) override { ownOnly = value; }
    void SetScope(const std::string& value) override { scope = value; }
    void SetTypes(const std::string& typeList) override { types = typeList; }

    std::string readState, scope, types;
    bool ownOnly = false;
};

class TNoticeManager : public ComObject<INoticeManager> {
public:
    TNoticeManager() : error_(makeCom<TErrorInfo>()) {}

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    void NewNoticeList(ComPtr<INoticeInfos>& out) override { out = makeCom<TNoticeInfos>(); }

    bool SendConfirmInvitation(const std::string&, const std::string&, INoticeInfos*, TDateTime,
                               IProgressView*) override {
        TraceScope trace("TNoticeManager.SendConfirmInvitation");
        error_->SetError(1, kNoInvitationService);
        return false;
    }

    std::int32_t QueryPendingConfirmations(const std::string& sdyf, const std::string&, IProgressView*, TDateTime,
                                           INoticeInfos* list) override {
        TraceScope trace("TNoticeManager.QueryPendingConfirmations");
        error_->Reset();
        long long month = 0;
        if (sdyf.size() != 6 || !tryParseInt(sdyf, month)) {
            error_->SetError(1, "所得月份【" + sdyf + "】无效。");
            return -1;
        }
        if (!list) {
            error_->SetError(1, "未提供待确认人员列表。");
            return -1;
        }
        // Without an invitation service nobody can be awaiting a confirmation.
        list->Clear();
        return 0;
    }

    void NewCondition(ComPtr<INoticeCondition>& out) override { out = makeCom<TNoticeCondition>(); }
    void NewNoticeItems(ComPtr<INoticeItems>& out) override { out = makeCom<TNoticeItems>(); }

    // The messages kept of the types the condition names (all when it names none).
    std::int32_t LoadNotices(INoticeCondition* condition, INoticeItems* list) override {
        TraceScope trace("TNoticeManager.LoadNotices");
        error_->Reset();
        if (!list) {
            error_->SetError(1, "未提供消息列表。");
            return -1;
        }
        std::string types;
        if (auto* own = dynamic_cast<TNoticeCondition*>(condition)) types = own->types;
        const std::string wrapped = ";" + types + ";";
        list->Clear();
        std::lock_guard<std::mutex> guard(mutex_);
        for (const auto& item : kept_)
            if (types.empty() || wrapped.find(";" + item->type + ";") != std::string::npos) list->Add(item.get());
        return 0;
    }

    // The tax servers this installation talks to offer no message service: nothing new arrives.
    void FetchNotices(std::int32_t) override { TraceScope trace("TNoticeManager.FetchNotices"); }

    std::int32_t GetMessageCount() override {
        std::lock_guard<std::mutex> guard(mutex_);
        return static_cast<std::int32_t>(kept_.size());
    }

private:
    ComPtr<TErrorInfo> error_;
    std::mutex mutex_;  // guards kept_: the fetch runs on a worker thread
    std::vector<ComPtr<TNoticeItem>> kept_;
};

}  // namespace notice_service

ComPtr<INoticeManager> NewNoticeManager() { return makeCom<notice_service::TNoticeManager>(); }

void RegisterNoticeManager(IServiceFactory* factory) {
    if (!factory) return;
    ComPtr<INoticeManager> manager = NewNoticeManager();
    factory->RegisterService(INoticeManager::IID, manager.get());
}

}  // namespace qwt
