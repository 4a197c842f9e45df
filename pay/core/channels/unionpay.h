/*
 * Payment records and their arrears lines pass between the caller and one manager as shared
 * interface objects. A record holds its own fields and a reference to a list of lines; its
 * principal and late fee come from member functions, as it has no fields for them. The manager
 * creates these objects, hands out lists through DownLoadQsxx and LoadJkxx, and takes a single
 * record back for paying, saving and asking for the result. It keeps one error object, which
 * GetErrorInfo hands out. UnionPayStatus and EnsureUnionPayTables are free functions, so they can
 * be called without a manager.
 */
#pragma once
// UnionPay payment: which declarations of the current month qualify and what they owe (NM001),
// the payment page's content (NR010), the payment result (NM002) and the two local tables
// QWT_YLJK_JKZB (one row per payment record) and QWT_YLJK_QSXX (one per arrears line), which this
// unit alone reads and writes.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"
#include "kernel/intf/db.h"
#include "kernel/intf/payunion.h"

namespace qwt::pay {

// The tax-kind codes of the tax-kind dictionary: principal tax and late fee.
inline constexpr const char* kTaxKindPrincipal = "10";
// Both codes are C strings: compare them with a std::string, because == between two const char
// pointers tests addresses, not text.
inline constexpr const char* kTaxKindLateFee = "20";

// A plain value holder for one arrears line. The setters store what they are given without
// checking it, so any rule about valid codes or amounts has to be kept by the code that fills the
// line.
class TTaxPayYLQsxxItem : public BusinessObject<ITaxPayYLQsxxItem> {
    QWT_CLASS_NAME(TTaxPayYLQsxxItem)

public:
    void GetSBXH(std::string& out) override { out = sbxh_; }
    void GetSKSSSWJGDM(std::string& out) override { out = skssswjgdm_; }
    void GetVERSION(std::string& out) override { out = version_; }
    void GetYBTSKXH(std::string& out) override { out = ybtskxh_; }
    Currency GetYBTYE() override { return ybtye_; }
    Currency GetZNJ() override { return znj_; }
    void GetJKQX(std::string& out) override { out = jkqx_; }
    void GetWYSBH(std::string& out) override { out = wysbh_; }
    void SetWYSBH(const std::string& value) override { wysbh_ = value; }
    void SetJKQX(const std::string& value) override { jkqx_ = value; }
    void SetSBXH(const std::string& value) override { sbxh_ = value; }
    void SetSKSSSWJGDM(const std::string& value) override { skssswjgdm_ = value; }
    void SetVERSION(const std::string& value) override { version_ = value; }
    void SetYBTSKXH(const std::string& value) override { ybtskxh_ = value; }
    void SetYBTYE(Currency value) override { ybtye_ = value; }
    void SetZNJ(Currency value) override { znj_ = value; }
    void GetSKZLDM(std::string& out) override { out = skzldm_; }
    void GetZSSBXH(std::string& out) override { out = zssbxh_; }
    void SetSKZLDM(const std::string& value) override { skzldm_ = value; }
    void SetZSSBXH(const std::string& value) override { zssbxh_ = value; }

private:
    std::string sbxh_, ybtskxh_, jkqx_, skssswjgdm_, version_, wysbh_, skzldm_, zssbxh_;
    // Unlike the integers of the payment record, these need no initialiser: a default Currency is
    // zero.
    Currency ybtye_, znj_;
};

// The typed GetItem and SetItem below would hide the overloads of the same name inherited from
// TItems; the using declarations keep both sets callable.
class TTaxPayYLQsxxItems : public ComImplements<TItems, ITaxPayYLQsxxItems> {
public:
    using TItems::GetItem;
    using TItems::SetItem;
    void GetItem(int index, ComPtr<ITaxPayYLQsxxItem>& out) override;
    void SetItem(int index, ITaxPayYLQsxxItem* item) override { TItems::SetItem(index, item); }
};

class TTaxPayYLJkxxItem : public BusinessObject<ITaxPayYLJkxxItem> {
    // The two amounts are read-only here because they are computed by principal() and lateFee(),
    // so there is no member a write could land in. The other entries point straight at the fields,
    // so writing through them bypasses the setters.
    QWT_PROPERTIES(TTaxPayYLJkxxItem, TBusinessObject,
        qwt::prop("KJYWRID", &TTaxPayYLJkxxItem::kjywrid_),
        qwt::prop("WYSBH", &TTaxPayYLJkxxItem::wysbh_),
        qwt::prop("SDYF", &TTaxPayYLJkxxItem::sdyf_),
        qwt::prop("BBLB", &TTaxPayYLJkxxItem::bblb_),
        qwt::prop("SBLX", &TTaxPayYLJkxxItem::sblx_),
        qwt::prop("SBXH", &TTaxPayYLJkxxItem::sbxh_),
        qwt::prop("JKZT", &TTaxPayYLJkxxItem::jkzt_),
        qwt::prop("JKSJ", &TTaxPayYLJkxxItem::jksj_),
        qwt::prop("JKFKXX", &TTaxPayYLJkxxItem::jkfkxx_),
        qwt::readonlyProp("YBTYE", &TTaxPayYLJkxxItem::principal),
        qwt::readonlyProp("ZNJ", &TTaxPayYLJkxxItem::lateFee),
        qwt::prop("QsxxItems", &TTaxPayYLJkxxItem::qsxx_))

public:
    // kjywrid: the current agent's id.
    explicit TTaxPayYLJkxxItem(std::int32_t kjywrid);

    void GetBBLB(std::string& out) override { out = bblb_; }
    void GetJKFKXX(std::string& out) override { out = jkfkxx_; }
    void GetJKSJ(std::string& out) override { out = jksj_; }
    std::int32_t GetJKZT() override { return jkzt_; }
    std::int32_t GetKJYWRID() override { return kjywrid_; }
    // Hands out the list the record itself holds, not a copy: a line changed through the result is
    // changed in this record too.
    void GetQsxxItems(ComPtr<ITaxPayYLQsxxItems>& out) override { out = qsxx_; }
    std::int32_t GetSBLX() override { return sblx_; }
    void GetSBXH(std::string& out) override { out = sbxh_; }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    Currency GetYBTYE() override { return principal(); }
    Currency GetZNJ() override { return lateFee(); }
    void GetWYSBH(std::string& out) override { out = wysbh_; }
    // Changes the record alone. Each arrears line carries a WYSBH of its own, which has to be set
    // separately.
    void SetWYSBH(const std::string& value) override { wysbh_ = value; }
    void SetBBLB(const std::string& value) override { bblb_ = value; }
    void SetJKFKXX(const std::string& value) override { jkfkxx_ = value; }
    void SetJKSJ(const std::string& value) override { jksj_ = value; }
    void SetJKZT(std::int32_t value) override { jkzt_ = value; }
    void SetKJYWRID(std::int32_t value) override { kjywrid_ = value; }
    // Replaces the whole list by reference rather than merging lines into the old one; null leaves
    // the record without a list.
    void SetQsxxItems(ITaxPayYLQsxxItems* value) override { qsxx_ = value; }
    void SetSBLX(std::int32_t value) override { sblx_ = value; }
    void SetSBXH(const std::string& value) override { sbxh_ = value; }
    void SetSDYF(const std::string& value) override { sdyf_ = value; }

    // Both amounts are worked out when asked for, so no stored total has to be kept in step when
    // lines are added or changed.
    Currency principal() const;
    Currency lateFee() const;

private:
    // The zeros give sblx_ and jkzt_ a defined value in a record on which no setter has run yet;
    // the constructor takes only the agent's id.
    std::int32_t kjywrid_ = 0, sblx_ = 0, jkzt_ = 0;
    std::string wysbh_, sdyf_, bblb_, sbxh_, jksj_, jkfkxx_;
    ComPtr<ITaxPayYLQsxxItems> qsxx_;
};

class TTaxPayYLJkxxItems : public ComImplements<TItems, ITaxPayYLJkxxItems> {
public:
    using TItems::GetItem;
    using TItems::SetItem;
    int IndexOfWYSBH(const std::string& wysbh) override;
    void GetItem(int index, ComPtr<ITaxPayYLJkxxItem>& out) override;
    // Narrows the accepted type to payment records and leaves the storing to the untyped base
    // list.
    void SetItem(int index, ITaxPayYLJkxxItem* item) override { TItems::SetItem(index, item); }
};

// The payment flag a payment-result answer gives: the balance still owed (to the cent) and the
// ticket lines' "jsztDm" codes; listed: whether the answer carried a list at all.
std::int32_t UnionPayStatus(Currency balance, bool listed, const std::vector<std::string>& codes);
// The tables' schema, made when the manager first reaches the database.
void EnsureUnionPayTables(IDBMechanism* db);

class TTaxPayYLManager : public BusinessObject<ITaxPayYLManager> {
    QWT_CLASS_NAME(TTaxPayYLManager)

public:
    TTaxPayYLManager();

    // The caller gets the manager's own error object, not a snapshot of it.
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    void CreateQsxxItem(ComPtr<ITaxPayYLQsxxItem>& out) override;
    void CreateQsxxItems(ComPtr<ITaxPayYLQsxxItems>& out) override;
    void CreateJkxxItem(ComPtr<ITaxPayYLJkxxItem>& out) override;
    void CreateJkxxItems(ComPtr<ITaxPayYLJkxxItems>& out) override;
    // The list parameter is a reference to the caller's pointer, so the method can put a different
    // list there; hold a separate reference to keep the old one.
    std::int32_t DownLoadQsxx(ComPtr<ITaxPayYLJkxxItems>& list, IProgressView* progress) override;
    std::int32_t PayTax(ITaxPayYLJkxxItem* item, std::string& page, IProgressView* progress) override;
    std::int32_t SaveJkxx(ITaxPayYLJkxxItem* item, IProgressView* progress) override;
    std::int32_t FeedBack(ITaxPayYLJkxxItem* item, IProgressView* progress) override;
    std::int32_t LoadJkxx(ComPtr<ITaxPayYLJkxxItems>& list, IProgressView* progress) override;
    bool CanPayTax(ITaxPayYLJkxxItem* item) override;
    std::int32_t LoadDeclareInfos(ComPtr<IQWT_DeclareInfos>& list) override;

private:
    void fail(const char* operation, const std::exception& e);
    std::int32_t doDownLoad(ComPtr<ITaxPayYLJkxxItems>& list, IProgressView* view);
    std::int32_t doFeedBack(ITaxPayYLJkxxItem* item);

    ComPtr<IErrorInfo> error_;
};

}  // namespace qwt::pay
