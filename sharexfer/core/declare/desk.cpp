// The restricted-share return's declaration desk: one row, the return, with the month's persons
// and totals as its record holds them; the rules are the kernel's desk builder.
#include <exception>

#include "kernel/bo/declare/desk.h"
#include "kernel/log.h"
#include "sharexfer/core/access.h"
#include "sharexfer/core/declare/declaremanager.h"

namespace qwt::sharexfer {

namespace {

constexpr const char* kDeskWhere = "[TQWT_XSGZR_DeclareManager.GetDesk]";

bool TotalsDiffer(IQWT_DeclareInfo* a, IQWT_DeclareInfo* b) {
    return a->GetSBRS() != b->GetSBRS() || a->GetSRE() != b->GetSRE() || a->GetYNSE() != b->GetYNSE() ||
           a->GetYINGKJSE() != b->GetYINGKJSE() || a->GetYBTSE() != b->GetYBTSE();
}

// The return stands alone: without payees there is nothing to send.
class XSGDeskPart final : public DeskFamilyPart {
public:
    XSGDeskPart(ComPtr<IQWT_DeclareInfo> record, bool recordsChanged)
        : record_(std::move(record)), recordsChanged_(recordsChanged) {}
    const DeskWording& Wording() const override {
        static const DeskWording wording = [] {
            DeskWording w;
            w.returnAlone = true;
            w.staleText = kDeskStaleTotalsText;
            return w;
        }();
        return wording;
    }
    IQWT_DeclareInfo* Record() override { return record_.get(); }
    DeskRow Totals() override {
        DeskRow root;
        root.caption = kXSGCaption;
        if (record_) {
            root.persons = record_->GetSBRS();
            root.sre = record_->GetSRE();
            root.ynse = record_->GetYNSE();
            root.yingkjse = record_->GetYINGKJSE();
        }
        return root;
    }
    std::vector<DeskItemGroup> Items(bool) override { return {}; }
    std::vector<DeskSchedule> Schedules(bool) override { return {}; }
    bool RecordsChanged() override { return recordsChanged_; }

private:
    ComPtr<IQWT_DeclareInfo> record_;
    bool recordsChanged_;
};

}  // namespace

Desk TQWT_XSGZR_DeclareManager::GetDesk(const DeskPreparation&) {
    try {
        ComPtr<IQWT_DeclareInfo> record;
        GetDeclareInfo(record);
        // The record takes its records' totals when it is read; one whose totals could not be read
        // again, or still differ, is no return to send with them.
        bool changed = false;
        if (record && IsUndeclared(record.get())) {
            std::string sdyf;
            record->GetSDYF(sdyf);
            auto fresh = NewXSGDeclareInfo(true);
            if (DoLoadDeclareInfoFromXsgzr(sdyf, fresh.get()) == 0) {
                changed = TotalsDiffer(record.get(), fresh.get());
            } else {
                // A month without records is stale only while its record still counts payees.
                ComPtr<IErrorInfo> error;
                GetErrorInfo(error);
                changed = !error || error->GetErrorCode() != 1000003 || record->GetSBRS() > 0;
            }
        }
        XSGDeskPart part(record, changed);
        return BuildDesk(part, kDeskWhere);
    } catch (const std::exception& e) {
        return FailedDesk(kXSGCaption, kDeskWhere, e.what());
    }
}

bool TQWT_XSGZR_DeclareManager::MayExport(IQWT_JZKCSummarys*) {
    try {
        ComPtr<IQWT_DeclareInfo> record;
        GetDeclareInfo(record);
        // The return's rows are its records: nothing beyond the payees is checked.
        return DeskExportAllowed(record.get(), [] { return true; });
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_XSGZR_DeclareManager.MayExport]") + e.what());
        return false;
    }
}

}  // namespace qwt::sharexfer
