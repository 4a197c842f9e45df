// Asynchronous payment by agreement: the batches are marked in process and stored before any
// request leaves, then sent by the channel each needs; and the check before paying, which brings
// the declarations' payment states up to date for a period and says whether anything is left.
#include <cstdlib>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "pay/core/access.h"
#include "pay/core/k7/k7manager.h"

namespace qwt::pay {

namespace {

// Shared by the single message and the per-declaration lines of AutoFeedBack, so it starts with
// the state itself and carries no month or report name.
constexpr const char* kUnclearAdvice =
    "缴款状态不明，请确认账户是否扣款成功或联系税局查询缴款情况。若缴款成功，可从申报表报送界面更新缴款结果（建议第二天更新）。"
    "若缴款失败，请重新缴款。";

}  // namespace

// Works in two steps: every batch is marked and stored in one transaction, then the requests go
// out by one or both channels. It gives -1 when nothing was sent because storing failed, 0 when
// each channel used gave 0, and 1 when either did not.
std::int32_t TTaxPayK7Manager::PayTax_YB(ITaxPayK7XYItem* agreement, ComPtr<ITaxPayK7PCItems>& list,
                                         IProgressView* progress) {
    TraceScope trace("TTaxPayK7Manager.PayTax_YB");
    error_->Reset();
    if (!list) return -1;
    try {
        const int p = 30 - PayRandomBelow(10);
        PayProgress view(progress, "正在发送缴款请求", p);
        bool plain = false, serial = false;
        std::vector<BatchSnapshot> before;
        std::vector<std::pair<ComPtr<ITaxPayK7PCItem>, std::string>> serialsBefore;
        // Undoes the marks in memory. YBLSH is saved beside the snapshots and put back by hand, so
        // both lists must be filled before a batch is changed.
        auto restore = [&] {
            for (const auto& s : before) s.restore();
            for (const auto& [b, yblsh] : serialsBefore) b->SetYBLSH(yblsh);
        };
        {
            // This block ends before the first request, so no transaction stays open while the
            // network is waited for.
            ComPtr<IDBMechanism> db = PayDatabase();
            TransactionGuard tx(db.get());
            for (int i = 0; i < list->GetCount(); ++i) {
                ComPtr<ITaxPayK7PCItem> b;
                list->GetItem(i, b);
                if (!b) continue;
                before.emplace_back(b.get());
                std::string yblsh;
                b->GetYBLSH(yblsh);
                serialsBefore.emplace_back(b, yblsh);
                b->SetKKFHDM("003");
                b->SetYBLSH(PayUniqueId());
                std::string sbxh;
                // A mixed list sets both flags and uses both channels. Each receives the whole
                // list and picks its own batches by the same test on SBXH, so the tests must stay
                // alike or a batch is sent twice or not at all.
                b->GetSBXH(sbxh);
                (sbxh.empty() ? plain : serial) = true;
            }
            // Stored as in process before anything is sent: a payment the program does not live
            // to record is never taken for unpaid, and the result query settles it.
            // Nothing is sent, and nothing shows in process, unless it is stored so.
            bool kept = false;
            try {
                kept = UpdateJKZB(list.get(), agreement) == 0 && UpadteJKZT(list.get()) == 0 && tx.commit();
            } catch (...) {
                restore();
                throw;
            }
            if (!kept) {
                restore();
                return -1;
            }
        }
        // Splits the rest of the progress bar. With p = 30, d is 70 / 3 + 30 = 53 and f below is
        // 53 + 47 / 2 = 76, so the first channel runs from 30 to 53 and the second from 76 to 100.
        const int d = (100 - p) / 3 + p;
        std::int32_t first = 0, second = 0;
        if (plain) {
            view.view()->BeginPhase(p, d);
            first = DoPayTaxUnCloud(agreement, list.get(), view.view());
            view.view()->EndPhase();
        }
        const int f = d + (100 - d) / 2;
        if (serial) {
            view.view()->BeginPhase(f, 100);
            second = DoPayTaxQDSY(agreement, list.get(), view.view());
            view.view()->EndPhase();
        }
        PayLog("用户进行了异步缴款。");
        return first == 0 && second == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        return caught("PayTax_YB", e);
    }
}

// Sorts the period's declarations into groups by state, asks for feedback on those still awaiting
// it, and sorts these again. payNeeded starts as true and is cleared only on the two paths that
// return 0 with a message, so a caller must look at the return value first.
std::int32_t TTaxPayK7Manager::AutoFeedBack(ITaxPayK7PCQueryCondition* condition, bool& payNeeded,
                                            IProgressView* progress) {
    TraceScope trace("TTaxPayK7Manager.AutoFeedBack");
    error_->Reset();
    payNeeded = true;
    try {
        PayProgress view(progress, "正在获取缴款反馈信息", 20);
        DeclareList infos;
        if (LoadDeclareInfos(condition, infos) != 0) return -1;
        std::string q, z;
        PayPeriod(condition, q, z);
        DeclareList all, unfinished, awaiting, paid, nothing, pending, unclear, payable;
        for (const auto& info : infos) {
            std::string sdyf;
            info->GetSDYF(sdyf);
            // Months are compared as text, with both ends of the period included. A declaration
            // with no persons in it is left out of every count below.
            if (sdyf < q || sdyf > z || info->GetSBRS() == 0) continue;
            all.push_back(info);
            const std::int32_t flag = info->GetKKFKBZ();
            const std::int32_t sbbz = info->GetSBBZ();
            if ((flag == PayNone || flag == PayFailed) && (sbbz == 0 || sbbz == 1))
                unfinished.push_back(info);
            else if ((flag == PayNone || flag == PayFailed) && sbbz == 2)
                awaiting.push_back(info);
            else if (flag == PayDone)
                paid.push_back(info);
            else if (flag == PayNothing)
                nothing.push_back(info);
            else if (flag == PayPending)
                pending.push_back(info);
            else if (flag == PayUnclear)
                unclear.push_back(info);
        }
        const std::string period = q == z ? PayMonthText(q) : PayMonthText(q) + " 至 " + PayMonthText(z);
        if (all.empty() || unfinished.size() == all.size()) {
            error_->SetError(2002007, period + "申报未完成，暂无需缴款。");
            return -1;
        }
        // Every declaration already has a payment state, so no feedback is asked for. The order of
        // the tests decides the text: two paid and one pending give the pending message, and the
        // unclear advice appears only when none is pending.
        if (paid.size() + nothing.size() + pending.size() + unclear.size() == all.size()) {
            std::string message = period;
            if (nothing.size() == all.size())
                message += "税款不足一元，无需缴款。";
            else if (!pending.empty())
                message += "缴款未完成，请点击【更新状态】按钮查询缴款结果。";
            else if (unclear.empty())
                message += "缴款已经完成，暂无需缴款。";
            else
                message += kUnclearAdvice;
            error_->SetError(2002007, message);
            payNeeded = false;
            view.at(100);
            return 0;
        }
        if (!awaiting.empty()) {
            if (DoFeedBack(awaiting) != 0) return -1;
            // Walks backwards because erase returns the position after the removed entry and the
            // next step goes one back from there. With A, B, C, removing B gives C's position, and
            // the decrement lands on A, so none is skipped.
            for (auto it = awaiting.end(); it != awaiting.begin();) {
                --it;
                const std::int32_t flag = (*it)->GetKKFKBZ();
                DeclareList* to = flag == PayDone      ? &paid
                                  : flag == PayNothing ? &nothing
                                  : flag == PayUnclear ? &unclear
                                  : (*it)->GetSBFKBZ() == 3 ? &payable
                                                            : nullptr;
                if (!to) continue;
                to->push_back(*it);
                it = awaiting.erase(it);
            }
        }
        if (unfinished.size() + awaiting.size() == all.size()) {
            error_->SetError(2002007, period + "申报未完成，暂无需缴款。");
            return -1;
        }
        // A single payable declaration is enough to skip this block and leave payNeeded true.
        // Otherwise the message gets one line per declaration of the groups listed.
        if (payable.empty()) {
            std::string message;
            auto lines = [&](const DeclareList& group, const std::string& suffix) {
                for (const auto& info : group) {
                    std::string sdyf, bblb;
                    info->GetSDYF(sdyf);
                    info->GetBBLB(bblb);
                    message += "\n\r" + PayMonthText(sdyf) + GetBBLBMC(bblb) + suffix;
                }
            };
            lines(paid, "缴款已经完成，暂无需缴款。");
            lines(nothing, "税款不足一元，无需缴款。");
            lines(awaiting, "申报未完成，暂无需缴款。");
            lines(unfinished, "申报未完成，暂无需缴款。");
            lines(unclear, kUnclearAdvice);
            error_->SetError(2002007, message);
            payNeeded = false;
        }
        view.at(100);
        return 0;
    } catch (const std::exception& e) {
        return caught("AutoFeedBack", e);
    }
}

}  // namespace qwt::pay
