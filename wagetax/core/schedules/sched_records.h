#pragma once
// The list of payee summaries that the health and pension insurance schedules share: each
// summary holds a payee and its policy lines.
#include <cstdint>
#include <string>

#include "kernel/bo/items.h"
#include "kernel/com/com.h"
#include "kernel/intf/payees.h"
#include "kernel/rtl/currency.h"

namespace qwt::wagetax {

template <class ListIntf, class SummaryIntf, class LinesIntf>
class SchedSummaryList : public ComImplements<TItems, ListIntf> {
public:
    using TItems::GetItem;
    using TItems::SetItem;

    // 4 for an empty list; 1 or 2 when every summary is in that state; 3 otherwise (an entry
    // that is no summary cannot be verified).
    std::int32_t GetVerifyState() override {
        if (this->GetCount() == 0) return 4;
        bool allOne = true, allTwo = true;
        for (int i = 0; i < this->GetCount(); ++i) {
            const auto summary = summaryAt(i);
            const std::int32_t state = summary ? summary->GetVerifyState() : 3;
            allOne = allOne && state == 1;
            allTwo = allTwo && state == 2;
        }
        return allOne ? 1 : allTwo ? 2 : 3;
    }
    // The summaries that hold at least one line.
    std::int32_t GetMXCount() override {
        std::int32_t n = 0;
        for (int i = 0; i < this->GetCount(); ++i) {
            const auto summary = summaryAt(i);
            ComPtr<LinesIntf> lines;
            if (summary) summary->GetItems(lines);
            if (lines && lines->GetCount() > 0) ++n;
        }
        return n;
    }
    // The lines' deductions of all summaries (a summary without lines adds 0).
    Currency GetMXBQKCJE() override {
        Currency sum;
        for (int i = 0; i < this->GetCount(); ++i)
            if (const auto summary = summaryAt(i)) sum += summary->GetMXBQKCJE();
        return sum;
    }
    void GetItem(int index, ComPtr<SummaryIntf>& out) override { out = summaryAt(index); }
    void SetItem(int index, SummaryIntf* item) override { TItems::SetItem(index, item); }
    // The first summary of the payee, or null.
    void FindByNSRID(const std::string& nsrid, ComPtr<SummaryIntf>& out) override {
        out = nullptr;
        for (int i = 0; i < this->GetCount(); ++i) {
            const auto summary = summaryAt(i);
            ComPtr<INsrItem> nsr;
            if (summary) summary->GetNsrItem(nsr);
            if (!nsr) continue;
            std::string id;
            nsr->GetNSRID(id);
            if (id == nsrid) {
                out = summary;
                return;
            }
        }
    }

private:
    ComPtr<SummaryIntf> summaryAt(int index) { return itemAs<SummaryIntf>(this, index); }
};

}  // namespace qwt::wagetax
