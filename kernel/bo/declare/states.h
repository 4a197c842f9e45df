#pragma once
// The states of a declaration record (and of a payee) that views and desks ask about, by name:
// a view never compares a state code with a number. A missing record is in none of the states.
#include <concepts>
#include <cstdint>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/pay.h"
#include "kernel/intf/payees.h"

namespace qwt {

// Declared: sent, or accepted (SBBZ 2).
inline bool IsDeclared(IQWT_DeclareInfo* r) { return r && r->GetSBBZ() == 2; }
// Not sent in this attempt and no answer kept (SBBZ 0, SBFKBZ 0): a new return, or the month
// made afresh after an invalidation or the servers' cancellation.
inline bool IsFreshReturn(IQWT_DeclareInfo* r) { return r && r->GetSBBZ() == 0 && r->GetSBFKBZ() == 0; }
// An amendment of a return, not a normal return (SBLX other than 0).
inline bool IsAmendment(IQWT_DeclareInfo* r) { return r && r->GetSBLX() != 0; }
// An amendment started and not yet sent (SBBZ 1, SBLX 1): it may be revoked.
inline bool IsUnsentAmendment(IQWT_DeclareInfo* r) { return r && r->GetSBBZ() == 1 && r->GetSBLX() == 1; }
// Sent, the servers' answer still to come (SBFKBZ 5).
inline bool IsSendLocked(IQWT_DeclareInfo* r) { return r && r->GetSBFKBZ() == 5; }
// Accepted by the servers (SBFKBZ 3).
inline bool IsAccepted(IQWT_DeclareInfo* r) { return r && r->GetSBFKBZ() == 3; }
// Refused by the servers (SBFKBZ 4).
inline bool IsRefused(IQWT_DeclareInfo* r) { return r && r->GetSBFKBZ() == 4; }
// Sent, the servers' answer still to be fetched: being processed (SBFKBZ 5), or declared with no
// answer yet (SBBZ 2, SBFKBZ 0).
inline bool AwaitsFeedback(IQWT_DeclareInfo* r) {
    return r && (r->GetSBFKBZ() == 5 || (r->GetSBBZ() == 2 && r->GetSBFKBZ() == 0));
}
// Back to be declared again (SBBZ 1 or 3): a send taken back, refused or never gone.
inline bool IsToDeclareAgain(IQWT_DeclareInfo* r) { return r && (r->GetSBBZ() == 1 || r->GetSBBZ() == 3); }
// Not declared: no record, or one not sent (SBBZ 0) or back to be declared again.
inline bool IsUndeclared(IQWT_DeclareInfo* r) { return !r || r->GetSBBZ() == 0 || IsToDeclareAgain(r); }
// Refused by the servers and back to be declared (SBBZ 1, SBFKBZ 4).
inline bool IsRefusedBack(IQWT_DeclareInfo* r) { return r && r->GetSBBZ() == 1 && r->GetSBFKBZ() == 4; }
// An invalidation asked and under way (ZFBZ -1: sent, its answer to come; 2: in process at the
// servers): the declaration's answers wait for it.
inline bool IsInvalidationUnderway(IQWT_DeclareInfo* r) { return r && (r->GetZFBZ() == -1 || r->GetZFBZ() == 2); }
// An invalidation the servers carried out (ZFBZ 1).
inline bool IsInvalidationDone(IQWT_DeclareInfo* r) { return r && r->GetZFBZ() == 1; }
// An invalidation the servers refused (ZFBZ 0).
inline bool IsInvalidationRefused(IQWT_DeclareInfo* r) { return r && r->GetZFBZ() == 0; }
// Paid (KKFKBZ 1).
inline bool IsDeclarationPaid(IQWT_DeclareInfo* r) { return r && r->GetKKFKBZ() == PayDone; }
// Paid, nothing to pay, being processed or unclear (KKFKBZ 1, 3, 5, 6): no new payment is asked
// for it until its state is known again.
inline bool IsDeclarationPaymentSettled(IQWT_DeclareInfo* r) {
    if (!r) return false;
    const std::int32_t paid = r->GetKKFKBZ();
    return paid == PayDone || paid == PayNothing || paid == PayPending || paid == PayUnclear;
}
// Accepted, no invalidation asked or answered (ZFBZ none of -1, 0, 1, 2): the state the agent
// sees is the payment's.
inline bool ShowsPaymentState(IQWT_DeclareInfo* r) {
    if (!r || r->GetSBFKBZ() != 3 || r->GetSBBZ() <= 1) return false;
    const std::int32_t zfbz = r->GetZFBZ();
    return zfbz != -1 && zfbz != 0 && zfbz != 1 && zfbz != 2;
}
// Accepted, its tax still to be paid (shown "申报成功,待缴款").
inline bool AwaitsPayment(IQWT_DeclareInfo* r) { return ShowsPaymentState(r) && r->GetKKFKBZ() == PayNone; }
// Accepted, its payment state unclear (shown "申报成功,缴款状态不明").
inline bool IsPaymentUnclear(IQWT_DeclareInfo* r) { return ShowsPaymentState(r) && r->GetKKFKBZ() == PayUnclear; }
// Paid online through the cloud channel (SYBZ 1), not by the agreement deduction.
inline bool IsCloudPayment(IQWT_DeclareInfo* r) { return r && r->GetSYBZ() == 1; }
// Declared and accepted, the payment state not yet asked (KKFKBZ 0).
inline bool NeedsPayment(IQWT_DeclareInfo* r) { return IsDeclared(r) && IsAccepted(r) && r->GetKKFKBZ() == 0; }
// The payment state lets the return be invalidated: not paid, being paid or paid in part
// (KKFKBZ other than 1, 4 and 5).
inline bool PaymentAllowsInvalidation(IQWT_DeclareInfo* r) {
    const std::int32_t paid = r ? r->GetKKFKBZ() : 0;
    return paid != 1 && paid != 4 && paid != 5;
}

// The payment state of a payment record (JKZT, PayStatus): a payee's tax, a union-pay record, a
// business-income payment.
template <class R>
concept HasPayState = requires(R* r) {
    { r->GetJKZT() } -> std::convertible_to<std::int32_t>;
};
// Not paid or failed: it may be paid (again).
template <HasPayState R>
bool MayBePaid(R* r) {
    return r && (r->GetJKZT() == PayNone || r->GetJKZT() == PayFailed);
}
// Being processed or unclear: its result may be asked.
template <HasPayState R>
bool AwaitsPaymentResult(R* r) {
    return r && (r->GetJKZT() == PayPending || r->GetJKZT() == PayUnclear);
}
// Paid.
template <HasPayState R>
bool IsPaid(R* r) {
    return r && r->GetJKZT() == PayDone;
}
// Paid or unclear: nothing more may be done with it until the state is known.
template <HasPayState R>
bool IsPaidOrUnclear(R* r) {
    return r && (r->GetJKZT() == PayDone || r->GetJKZT() == PayUnclear);
}

inline bool IsDeclared(const ComPtr<IQWT_DeclareInfo>& r) { return IsDeclared(r.get()); }
inline bool IsAmendment(const ComPtr<IQWT_DeclareInfo>& r) { return IsAmendment(r.get()); }
inline bool IsAccepted(const ComPtr<IQWT_DeclareInfo>& r) { return IsAccepted(r.get()); }
inline bool IsSendLocked(const ComPtr<IQWT_DeclareInfo>& r) { return IsSendLocked(r.get()); }
inline bool IsRefused(const ComPtr<IQWT_DeclareInfo>& r) { return IsRefused(r.get()); }
inline bool IsFreshReturn(const ComPtr<IQWT_DeclareInfo>& r) { return IsFreshReturn(r.get()); }

// A payee in the normal state (NSRZT 0), and one marked not normal (NSRZT 1).
inline bool IsNormalPayee(INsrItem* p) { return p && p->GetNSRZT() == 0; }
inline bool IsAbnormalPayee(INsrItem* p) { return p && p->GetNSRZT() == 1; }
// A payee's registration sent to the servers, its answer to come (SBZT 1), and one they refused (SBZT 3).
inline bool IsPayeeBeingSubmitted(INsrItem* p) { return p && p->GetSBZT() == 1; }
inline bool IsPayeeSubmissionRefused(INsrItem* p) { return p && p->GetSBZT() == 3; }

}  // namespace qwt
