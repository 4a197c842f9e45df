#include "platform/hostsvc/notice/register.h"

#include <algorithm>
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

private:
    ComPtr<TErrorInfo> error_;
};

}  // namespace notice_service

ComPtr<INoticeManager> NewNoticeManager() { return makeCom<notice_service::TNoticeManager>(); }

void RegisterNoticeManager(IServiceFactory* factory) {
    if (!factory) return;
    ComPtr<INoticeManager> manager = NewNoticeManager();
    factory->RegisterService(INoticeManager::IID, manager.get());
}

}  // namespace qwt
