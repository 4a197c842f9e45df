/*
 * Builds the return's fourteen rows by walking a fixed table that pairs each item with its manager
 * and its summary codes. Each row adds the figures of the summary declarations to those of the
 * item's own manager. Because the managers report a failed read through their error object, each
 * group of reads stands between clearing that object and checking it. GetItemTotals is the entry
 * for callers: it wraps the finished rows in interface objects and turns exceptions into an error
 * code and text.
 */
#include "wagetax/core/declare/declare_totals.h"

#include <stdexcept>
#include <vector>

#include "kernel/getters.h"
#include "kernel/log.h"
#include "kernel/rtl/moneysum.h"
#include "wagetax/core/declare/declare_manager.h"
#include "wagetax/core/declare/declare_support.h"

namespace qwt::wagetax {

namespace {

using ItemManagerOf = ComPtr<IQWT_YKYJ_TaxItemManager> (*)(IQWT_YKYJ_CategoryManager*);

// Gives getters of different interface types one plain function signature, so that they fit in one
// table. The typed manager is asked for the common item interface; a null manager stays null, and
// the caller skips that item.
template <class I, void (IQWT_YKYJ_CategoryManager::*Getter)(ComPtr<I>&)>
ComPtr<IQWT_YKYJ_TaxItemManager> returnItemManager(IQWT_YKYJ_CategoryManager* category) {
    ComPtr<I> m;
    (category->*Getter)(m);
    return m ? m.template as<IQWT_YKYJ_TaxItemManager>() : ComPtr<IQWT_YKYJ_TaxItemManager>();
}

// Where accumulatedIncome comes from. None leaves it at its initial value, Results reads the
// item's own accumulated total, and Equity takes the sub-table income as the accumulated figure
// and asks the equity manager for the current one.
enum class Accumulated { None, Results, Equity };

// The items of the return in its order, with the codes their summary declarations carry.
struct ReturnItemDef {
    std::vector<const char*> summaryCodes;
    ItemManagerOf manager;
    Accumulated accumulated;
};

// The position is the item's identity: the desk's caption table is read with the same index, so a
// row moved here must move there too. All fourteen rows must be written out, as a shorter list
// still compiles and leaves a null function pointer at the end.
const std::array<ReturnItemDef, kReturnItemCount>& returnItems() {
    using C = IQWT_YKYJ_CategoryManager;
    static const std::array<ReturnItemDef, kReturnItemCount> items{{
        {{"0101"}, &returnItemManager<IQWT_YKYJ_TaxItemManagerGZXJ, &C::GetGZXJManager>, Accumulated::Results},
        {{"0103"}, &returnItemManager<IQWT_YKYJ_TaxItemManagerQNJ, &C::GetQNJManager>, Accumulated::None},
        {{"0107"}, &returnItemManager<IQWT_YKYJ_TaxItemManagerNTBC, &C::GetNTBCManager>, Accumulated::None},
        {{"0110"}, &returnItemManager<IQWT_YKYJ_TaxItemManagerNJLQ, &C::GetNJLQManager>, Accumulated::None},
        {{"0108"}, &returnItemManager<IQWT_YKYJ_TaxItemManagerJCLDHTYCXBC, &C::GetJCLDHTYCXBCManager>, Accumulated::None},
        {{"0112"}, &returnItemManager<IQWT_YKYJ_TaxItemManagerYQFZRSR, &C::GetYQFZRSRManager>, Accumulated::None},
        {{"0113"}, &returnItemManager<IQWT_YKYJ_TaxItemManagerDWDJXZGSF, &C::GetDWDJXZGSFManager>, Accumulated::None},
        {{"0111"}, &returnItemManager<IQWT_YKYJ_TaxItemManagerTQTX, &C::GetTQTXManager>, Accumulated::None},
        {{"0501"}, &returnItemManager<IQWT_YKYJ_TaxItemManagerGCSD, &C::GetGCSDManager>, Accumulated::None},
        {{"0401", "0499"}, &returnItemManager<IQWT_YKYJ_TaxItemManagerLWBC, &C::GetLWBCManager>, Accumulated::None},
        {{"0402", "0403", "0489"},
         &returnItemManager<IQWT_YKYJ_TaxItemManagerLWBCAccumulate, &C::GetAccumulateLWBCManager>,
         Accumulated::Results},
        {{"0601"}, &returnItemManager<IQWT_YKYJ_TaxItemManagerTXQSYFSD, &C::GetTXQSYFSDManager>, Accumulated::None},
        {{"0109"}, &returnItemManager<IQWT_YKYJ_TaxItemManagerGQJL, &C::GetGQJLManager>, Accumulated::Equity},
        {{"0114"}, &returnItemManager<IQWT_YKYJ_TaxItemManagerSSDYXSYYLJ, &C::GetSSDYXSYYLJManager>, Accumulated::None},
    }};
    return items;
}

// Holds its row by value, so the figures stay as they were read whatever the managers do later.
class TQWT_DeclareItemTotal : public ComObject<IQWT_DeclareItemTotal> {
public:
    explicit TQWT_DeclareItemTotal(ReturnItemTotal t) : t_(std::move(t)) {}
    void GetSDXM(std::string& out) override { out = t_.sdxm; }
    std::int32_t GetPersonCount() override { return t_.persons; }
    Currency GetCurrentIncome() override { return t_.currentIncome; }
    Currency GetAccumulatedIncome() override { return t_.accumulatedIncome; }
    Currency GetTaxPayable() override { return t_.taxPayable; }
    Currency GetTaxPaid() override { return t_.taxPaid; }
    Currency GetTaxDue() override { return t_.taxDue; }

private:
    ReturnItemTotal t_;
};

class TQWT_DeclareItemTotals : public ComObject<IQWT_DeclareItemTotals> {
public:
    explicit TQWT_DeclareItemTotals(const std::array<ReturnItemTotal, kReturnItemCount>& totals) {
        for (const auto& t : totals) items_.push_back(makeCom<TQWT_DeclareItemTotal>(t));
    }
    std::int32_t GetCount() override { return static_cast<std::int32_t>(items_.size()); }
    void GetTotal(std::int32_t index, ComPtr<IQWT_DeclareItemTotal>& out) override {
        // An index below 0 or past the end gives null instead of an exception.
        out = index >= 0 && index < GetCount() ? ComPtr<IQWT_DeclareItemTotal>(items_[static_cast<std::size_t>(index)].get())
                                               : nullptr;
    }

private:
    std::vector<ComPtr<TQWT_DeclareItemTotal>> items_;
};

// Told to the user as it stands, as an overflowing total is.
struct TotalUnreadable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A total a manager could not read comes back as zero with the manager's error set: cleared before
// the reads (Reset leaves code 1), checked after, so that the return's totals refuse rather than
// show an item short.
template <class Manager>
ComPtr<IErrorInfo> ClearedError(Manager* manager) {
    ComPtr<IErrorInfo> error;
    if (manager) manager->GetErrorInfo(error);
    if (error) error->SetError(0, "");
    return error;
}

// A null error object counts as nothing to report, which lets a manager without one pass.
void RefuseWhenUnread(IErrorInfo* error, const std::string& what) {
    if (!error || error->GetErrorCode() == 0) return;
    std::string reason;
    error->GetErrorMsg(reason);
    throw TotalUnreadable(what + "读取失败：" + reason);
}

}  // namespace

std::array<ReturnItemTotal, kReturnItemCount> ReturnItemTotals(IQWT_YKYJ_CategoryManager* category) {
    if (!category) throw std::runtime_error("所得项目管理接口不可用");
    ComPtr<IQWT_YKYJ_TaxItemManagerHZXM> summaries;
    category->GetHZXMManager(summaries);
    // Clearing once before the loop is enough: the first nonzero code found after a read throws,
    // so every later round starts from 0.
    const auto summaryError = ClearedError(summaries.get());
    std::array<ReturnItemTotal, kReturnItemCount> out;
    for (std::size_t i = 0; i < kReturnItemCount; ++i) {
        const auto& def = returnItems()[i];
        auto& t = out[i];
        auto manager = def.manager(category);
        // The row keeps its initial values but also its place, so the later rows stay aligned with
        // the table. Summary declarations under its codes are not added either.
        if (!manager) continue;
        manager->GetSDXM(t.sdxm);
        // Reads sdxm when called, so it is used only after GetSDXM has filled it. For "0101" the
        // label starts with 所得项目[0101].
        const auto what = [&t](const char* column) { return "所得项目[" + t.sdxm + "]的" + column; };
        std::int32_t count = 0;
        Currency sre, ljsre, ynse, ykjse, ybtse;
        // An item may have several codes, all added into one row: with 2 people under "0401" and 3
        // under "0499", count becomes 5.
        for (const char* code : def.summaryCodes) {
            if (!summaries) break;
            count += summaries->GetCount(code);
            sre = SumAdd(sre, summaries->GetSRE(code), what("收入额"));
            ljsre = SumAdd(ljsre, summaries->GetLJSRE(code), what("累计收入额"));
            ynse = SumAdd(ynse, summaries->GetYNSE(code), what("应纳税额"));
            ykjse = SumAdd(ykjse, summaries->GetYKJSE(code), what("已扣缴税额"));
            ybtse = SumAdd(ybtse, summaries->GetYBTSE(code), what("应补（退）税额"));
            // Checked within the loop so that the message names the item whose summary could not
            // be read.
            RefuseWhenUnread(summaryError.get(), what("汇总申报合计"));
        }
        // Cleared just before this item's figures are read, so an earlier error of the manager is
        // not taken for a failure of these reads.
        const auto itemError = ClearedError(manager.get());
        // Payees and income of the month from the item's row of the declaration sub-table.
        t.persons = manager->GetSBCBSBRS() + count;
        // The label goes along with each addition so that a total that overflows can be reported
        // by item and column.
        t.currentIncome = SumAdd(manager->GetSBCBSRE(), sre, what("收入额"));
        t.taxPayable = SumAdd(manager->GetTotalYNSE(), ynse, what("应纳税额"));
        t.taxPaid = SumAdd(manager->GetTotalYKJSE(), ykjse, what("已扣缴税额"));
        t.taxDue = SumAdd(manager->GetTotalYBTSE(), ybtse, what("应补（退）税额"));
        if (def.accumulated == Accumulated::Results) {
            t.accumulatedIncome = SumAdd(manager->GetTotalLJSRE(), ljsre, what("累计收入额"));
        } else if (def.accumulated == Accumulated::Equity) {
            // The equity row's month income leaves out what earlier months carried.
            auto equity = manager.as<IQWT_YKYJ_TaxItemManagerGQJL>();
            // Replaces the current income set above instead of adding to it, so sre counts once.
            // With sub-table income 500, BQSRE 200, sre 50 and ljsre 60, the row shows 250 current
            // and 560 accumulated.
            t.currentIncome = SumAdd(equity ? equity->GetBQSRE() : Currency(), sre, what("收入额"));
            t.accumulatedIncome = SumAdd(manager->GetSBCBSRE(), ljsre, what("累计收入额"));
        }
        // Must follow the last read of this manager, including the accumulated ones, or a failed
        // read would pass as a zero.
        RefuseWhenUnread(itemError.get(), what("合计"));
    }
    return out;
}

ComPtr<IQWT_DeclareItemTotals> NewDeclareItemTotals(const std::array<ReturnItemTotal, kReturnItemCount>& totals) {
    return makeCom<TQWT_DeclareItemTotals>(totals);
}

// out is emptied first, so a caller that gets a failure code never holds totals from an earlier
// call. The two specific handlers must stand before the general one: TotalUnreadable is itself a
// std::exception and would otherwise lose its own route to the user.
std::int32_t TYKYJDeclareManager::GetItemTotals(ComPtr<IQWT_DeclareItemTotals>& out) {
    TraceScope trace(std::string(kDeclareTag) + "GetItemTotals");
    out = nullptr;
    const auto refused = [this](const std::exception& e) {
        LogError(std::string("[") + kDeclareTag + "GetItemTotals]" + e.what());
        error_->SetError(kDeclareCaught, e.what());
        return -1;
    };
    try {
        out = NewDeclareItemTotals(ReturnItemTotals(GetYKYJCategoryManager().get()));
        return 0;
    } catch (const SumOverflow& e) {
        return refused(e);
    } catch (const TotalUnreadable& e) {
        return refused(e);
    } catch (const std::exception& e) {
        return caught("GetItemTotals", e.what());
    }
}

}  // namespace qwt::wagetax
