/*
 * Keeps payment data in ComPtr-held records whose setters store a value, whose getters hand it
 * back, and whose property tables publish fields by name. A list makes a record with NewItem or
 * AddNew, the caller fills it through the setters, and it is later reached by index or by pointer.
 * A batch owns its list of lines, while a voucher shares its declaration and payer account with
 * other holders. The setters check nothing and update no other field, so amounts, states and lines
 * agree only as far as the caller makes them agree.
 */
#pragma once
// The payment records: the payable batch with its arrears lines, the agreement, the payer bank
// account, the bank-side voucher, the batch filter, and their lists. Nothing here touches the
// database or the network, except the batch's agreement, which asks the payment service.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"
#include "kernel/bo/paynames.h"
#include "kernel/intf/pay.h"
#include "kernel/intf/ykyj.h"

namespace qwt::pay {

// Named ahead because a batch holds its list through a ComPtr, while the list class can only be
// defined after PayList and the line record below. Batch members that create the list or convert
// it to its interface need the complete class, so they cannot be written inline in the batch.
class TTaxPayK7ZSPMItems;

// One payable batch: its identifiers, period, amounts and payment state, plus the lines it is made
// of. YZPZXH and WYSBH also appear on each line record; the class does not copy them down, so
// changing one on the batch leaves the lines as they were.
class TTaxPayK7PCItem : public BusinessObject<ITaxPayK7PCItem> {
public:
    TTaxPayK7PCItem();

    // Text getters copy into the caller's string and replace what it held; dates, amounts and
    // integers come back by value. No caller keeps a reference into the record, so a later setter
    // cannot change a value already read.
    void GetBBLB(std::string& out) override { out = bblb_; }
    void GetDZSPHM(std::string& out) override { out = dzsphm_; }
    TDateTime GetJKQX() override { return jkqx_; }
    void GetKKFHDM(std::string& out) override { out = kkfhdm_; }
    void GetKKFHMC(std::string& out) override { out = kkfhmc_; }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    Currency GetSJSE() override { return sjse_; }
    TDateTime GetSKSSQ_Q() override { return skssqQ_; }
    TDateTime GetSKSSQ_Z() override { return skssqZ_; }
    // Hands out the batch's own list, not a copy: lines added or removed through the returned
    // pointer change this batch. There is no matching setter, so replacing the lines means editing
    // that list in place.
    void GetZSPMItems(ComPtr<ITaxPayK7ZSPMItems>& out) override;
    void GetWYSBH(std::string& out) override { out = wysbh_; }
    Currency GetYBTSE() override { return ybtse_; }
    TDateTime GetJKRQ() override { return jkrq_; }
    std::int32_t GetJKZT() override { return jkzt_; }
    void GetJKXX(std::string& out) override { out = jkxx_; }
    void GetYZPZXH(std::string& out) override { out = yzpzxh_; }
    Currency GetSJSEHZ() override { return sjsehz_; }
    Currency GetYBTSEHZ() override { return ybtsehz_; }
    std::int32_t GetKKFKTBBZ() override { return kkfktbbz_; }
    void GetSFXYH(std::string& out) override { out = sfxyh_; }
    // Not a plain field read: the batch stores only the agreement's number in sfxyh_ and keeps no
    // agreement object. Avoid calling this in tight loops or where a call to the payment service
    // would be unwelcome.
    void GetSFXY(ComPtr<ITaxPayK7XYItem>& out) override;
    void SetBBLB(const std::string& v) override { bblb_ = v; }
    void SetDZSPHM(const std::string& v) override { dzsphm_ = v; }
    void SetJKQX(TDateTime v) override { jkqx_ = v; }
    void SetKKFHDM(const std::string& v) override { kkfhdm_ = v; }
    void SetKKFHMC(const std::string& v) override { kkfhmc_ = v; }
    void SetSDYF(const std::string& v) override { sdyf_ = v; }
    void SetSJSE(Currency v) override { sjse_ = v; }
    void SetSKSSQ_Q(TDateTime v) override { skssqQ_ = v; }
    void SetSKSSQ_Z(TDateTime v) override { skssqZ_ = v; }
    void SetWYSBH(const std::string& v) override { wysbh_ = v; }
    void SetYBTSE(Currency v) override { ybtse_ = v; }
    void SetJKRQ(TDateTime v) override { jkrq_ = v; }
    void SetJKZT(std::int32_t v) override { jkzt_ = v; }
    void SetJKXX(const std::string& v) override { jkxx_ = v; }
    void SetYZPZXH(const std::string& v) override { yzpzxh_ = v; }
    void SetSJSEHZ(Currency v) override { sjsehz_ = v; }
    void SetYBTSEHZ(Currency v) override { ybtsehz_ = v; }
    void SetKKFKTBBZ(std::int32_t v) override { kkfktbbz_ = v; }
    void SetSFXYH(const std::string& v) override { sfxyh_ = v; }
    // Names the status passed in, not the batch's own jkzt_. To label this batch, pass GetJKZT()
    // as the argument; any other status can be named without changing the record.
    void GetJKZTMC(std::int32_t status, std::string& out) override { out = PayStatusName(status); }
    void GetYBLSH(std::string& out) override { out = yblsh_; }
    void SetYBLSH(const std::string& v) override { yblsh_ = v; }
    void GetSBXH(std::string& out) override { out = sbxh_; }
    void SetSBXH(const std::string& v) override { sbxh_ = v; }
    // The flag marks a batch paid by declaration serial; every batch counts as one.
    std::int32_t GetQDSY() override { return 1; }
    // Accepts and drops the value: after SetQDSY(0), GetQDSY() still returns 1.
    void SetQDSY(std::int32_t) override {}

private:
    // Accessors for the QDSY property, which has no field behind it. The empty writer lets code
    // that assigns properties by name write QDSY like the others, and the constant reader keeps
    // the answer at 1, the same as GetQDSY.
    std::int32_t readQdsy() const { return 1; }
    void writeQdsy(std::int32_t) {}
    ComPtr<IInterface> readSfxy() const;

    std::string yzpzxh_, wysbh_, dzsphm_, kkfhdm_, kkfhmc_, sdyf_, bblb_;
    TDateTime skssqQ_, skssqZ_;
    // Four separate stored amounts. SJSEHZ and YBTSEHZ are not computed from SJSE, YBTSE or the
    // lines, so whoever changes a line or an amount must set the others too.
    Currency sjse_, sjsehz_, ybtse_, ybtsehz_;
    TDateTime jkqx_, jkrq_;
    // Set explicitly because a plain integer member, unlike the strings, has no constructor of its
    // own to give it a starting value.
    std::int32_t jkzt_ = 0;
    std::string jkxx_;
    std::int32_t kkfktbbz_ = 0;
    std::string sfxyh_, yblsh_, sbxh_;
    ComPtr<TTaxPayK7ZSPMItems> lines_;  // owned, made with the batch, never replaced

    // Ties each property name to the member that holds it; a new field needs an entry here to be
    // reachable by name. The four dates are marked PropKind::Date. SFXY is read-only and goes
    // through readSfxy, so reading it by name is no cheaper than GetSFXY. A property does not
    // imply a column: the JKZB list in schema.cpp names no SJSEHZ, YBTSE, YBTSEHZ or JKZT, for
    // example.
    QWT_PROPERTIES(TTaxPayK7PCItem, TBusinessObject, prop("YZPZXH", &TTaxPayK7PCItem::yzpzxh_),
                   prop("WYSBH", &TTaxPayK7PCItem::wysbh_), prop("DZSPHM", &TTaxPayK7PCItem::dzsphm_),
                   prop("KKFHDM", &TTaxPayK7PCItem::kkfhdm_), prop("KKFHMC", &TTaxPayK7PCItem::kkfhmc_),
                   prop("SDYF", &TTaxPayK7PCItem::sdyf_), prop("BBLB", &TTaxPayK7PCItem::bblb_),
                   prop("SKSSQ_Q", &TTaxPayK7PCItem::skssqQ_, PropKind::Date),
                   prop("SKSSQ_Z", &TTaxPayK7PCItem::skssqZ_, PropKind::Date),
                   prop("SJSE", &TTaxPayK7PCItem::sjse_), prop("SJSEHZ", &TTaxPayK7PCItem::sjsehz_),
                   prop("YBTSE", &TTaxPayK7PCItem::ybtse_), prop("YBTSEHZ", &TTaxPayK7PCItem::ybtsehz_),
                   prop("JKQX", &TTaxPayK7PCItem::jkqx_, PropKind::Date),
                   prop("JKRQ", &TTaxPayK7PCItem::jkrq_, PropKind::Date), prop("JKZT", &TTaxPayK7PCItem::jkzt_),
                   prop("JKXX", &TTaxPayK7PCItem::jkxx_), prop("KKFKTBBZ", &TTaxPayK7PCItem::kkfktbbz_),
                   prop("SFXYH", &TTaxPayK7PCItem::sfxyh_),
                   readonlyProp("SFXY", &TTaxPayK7PCItem::readSfxy, PropKind::Interface),
                   prop("YBLSH", &TTaxPayK7PCItem::yblsh_), prop("SBXH", &TTaxPayK7PCItem::sbxh_),
                   prop("QDSY", &TTaxPayK7PCItem::readQdsy, &TTaxPayK7PCItem::writeQdsy))
};

// One line of a batch. It has its own period, JKQX and amounts, independent of the batch's fields
// of the same names. WYSBH is the value shared with the batch, and schema.cpp indexes both JKZB
// and JKMX on it together with KJYWRID.
class TTaxPayK7ZSPMItem : public BusinessObject<ITaxPayK7ZSPMItem> {
public:
    TDateTime GetJKQX() override { return jkqx_; }
    Currency GetSJSE() override { return sjse_; }
    void GetSKGKDM(std::string& out) override { out = skgkdm_; }
    TDateTime GetSKSSQ_Q() override { return skssqQ_; }
    TDateTime GetSKSSQ_Z() override { return skssqZ_; }
    Currency GetSL() override { return sl_; }
    void GetWYSBH(std::string& out) override { out = wysbh_; }
    Currency GetYBTSE() override { return ybtse_; }
    std::int32_t GetYZPZMXXH() override { return yzpzmxxh_; }
    void GetYZPZXH(std::string& out) override { out = yzpzxh_; }
    void GetZSPMDM(std::string& out) override { out = zspmdm_; }
    void GetZSPMMC(std::string& out) override { out = zspmmc_; }
    void GetZSSWJGDM(std::string& out) override { out = zsswjgdm_; }
    void GetZSXMDM(std::string& out) override { out = zsxmdm_; }
    void GetZSXMMC(std::string& out) override { out = zsxmmc_; }
    void SetJKQX(TDateTime v) override { jkqx_ = v; }
    void SetSJSE(Currency v) override { sjse_ = v; }
    void SetSKGKDM(const std::string& v) override { skgkdm_ = v; }
    void SetSKSSQ_Q(TDateTime v) override { skssqQ_ = v; }
    void SetSKSSQ_Z(TDateTime v) override { skssqZ_ = v; }
    void SetSL(Currency v) override { sl_ = v; }
    void SetWYSBH(const std::string& v) override { wysbh_ = v; }
    void SetYBTSE(Currency v) override { ybtse_ = v; }
    void SetYZPZMXXH(std::int32_t v) override { yzpzmxxh_ = v; }
    void SetYZPZXH(const std::string& v) override { yzpzxh_ = v; }
    void SetZSPMDM(const std::string& v) override { zspmdm_ = v; }
    void SetZSPMMC(const std::string& v) override { zspmmc_ = v; }
    void SetZSSWJGDM(const std::string& v) override { zsswjgdm_ = v; }
    void SetZSXMDM(const std::string& v) override { zsxmdm_ = v; }
    void SetZSXMMC(const std::string& v) override { zsxmmc_ = v; }
    void GetSKSSSWJGDM(std::string& out) override { out = skssswjgdm_; }
    void GetSKSSSWJGMC(std::string& out) override { out = skssswjgmc_; }
    void SetSKSSSWJGDM(const std::string& v) override { skssswjgdm_ = v; }
    void SetSKSSSWJGMC(const std::string& v) override { skssswjgmc_ = v; }
    Currency GetZNJ() override { return znj_; }
    Currency GetZNTS() override { return znts_; }
    void GetVERSION(std::string& out) override { out = version_; }
    void SetZNJ(Currency v) override { znj_ = v; }
    void SetZNTS(Currency v) override { znts_ = v; }
    void SetVERSION(const std::string& v) override { version_ = v; }
    void GetSKZLDM(std::string& out) override { out = skzldm_; }
    void SetSKZLDM(const std::string& v) override { skzldm_ = v; }
    void GetSBXH(std::string& out) override { out = sbxh_; }
    void SetSBXH(const std::string& v) override { sbxh_ = v; }

private:
    std::string yzpzxh_, wysbh_;
    // A number here, while YZPZXH beside it is text; the line list looks it up as a number too,
    // through IndexOfYZPZMXXH.
    std::int32_t yzpzmxxh_ = 0;
    Currency ybtse_;
    std::string skgkdm_, zsswjgdm_, zsxmdm_, zsxmmc_, zspmdm_, zspmmc_;
    Currency sl_;
    TDateTime skssqQ_, skssqZ_, jkqx_;
    Currency sjse_;
    std::string skssswjgdm_, skssswjgmc_;
    Currency znj_, znts_;
    std::string version_, skzldm_, sbxh_;

    // The JKMX table in schema.cpp is created without columns for ZSXMDM, ZSXMMC, SKSSSWJGMC,
    // SKZLDM and SBXH, so these five are properties of the record without being part of that table
    // definition. Check both places when adding or renaming a field.
    QWT_PROPERTIES(TTaxPayK7ZSPMItem, TBusinessObject, prop("YZPZXH", &TTaxPayK7ZSPMItem::yzpzxh_),
                   prop("WYSBH", &TTaxPayK7ZSPMItem::wysbh_), prop("YZPZMXXH", &TTaxPayK7ZSPMItem::yzpzmxxh_),
                   prop("YBTSE", &TTaxPayK7ZSPMItem::ybtse_), prop("SKGKDM", &TTaxPayK7ZSPMItem::skgkdm_),
                   prop("ZSSWJGDM", &TTaxPayK7ZSPMItem::zsswjgdm_), prop("ZSXMDM", &TTaxPayK7ZSPMItem::zsxmdm_),
                   prop("ZSXMMC", &TTaxPayK7ZSPMItem::zsxmmc_), prop("ZSPMDM", &TTaxPayK7ZSPMItem::zspmdm_),
                   prop("ZSPMMC", &TTaxPayK7ZSPMItem::zspmmc_), prop("SL", &TTaxPayK7ZSPMItem::sl_),
                   prop("SKSSQ_Q", &TTaxPayK7ZSPMItem::skssqQ_, PropKind::Date),
                   prop("SKSSQ_Z", &TTaxPayK7ZSPMItem::skssqZ_, PropKind::Date),
                   prop("JKQX", &TTaxPayK7ZSPMItem::jkqx_, PropKind::Date), prop("SJSE", &TTaxPayK7ZSPMItem::sjse_),
                   prop("SKSSSWJGDM", &TTaxPayK7ZSPMItem::skssswjgdm_),
                   prop("SKSSSWJGMC", &TTaxPayK7ZSPMItem::skssswjgmc_), prop("ZNJ", &TTaxPayK7ZSPMItem::znj_),
                   prop("ZNTS", &TTaxPayK7ZSPMItem::znts_), prop("VERSION", &TTaxPayK7ZSPMItem::version_),
                   prop("SKZLDM", &TTaxPayK7ZSPMItem::skzldm_), prop("SBXH", &TTaxPayK7ZSPMItem::sbxh_))
};

// One agreement between a payer's account and the bank. Its fields are stored as given, except
// SFYX, which is worked out from SFXYZTDM whenever it is read and therefore has no setter and no
// field.
class TTaxPayK7XYItem : public BusinessObject<ITaxPayK7XYItem> {
public:
    void GetDJXH(std::string& out) override { out = djxh_; }
    void GetJKZH(std::string& out) override { out = jkzh_; }
    void GetJKZHMC(std::string& out) override { out = jkzhmc_; }
    void GetKHYHHH(std::string& out) override { out = khyhhh_; }
    void GetPKBZ(std::string& out) override { out = pkbz_; }
    void GetQSYHHH(std::string& out) override { out = qsyhhh_; }
    void GetSFXYDJUUID(std::string& out) override { out = sfxydjuuid_; }
    void GetSFXYH(std::string& out) override { out = sfxyh_; }
    void GetSFXYYZTGRQ(std::string& out) override { out = sfxyyztgrq_; }
    void GetSFXYYZXX(std::string& out) override { out = sfxyyzxx_; }
    void GetSFXYZTDM(std::string& out) override { out = sfxyztdm_; }
    void GetSJTBSJ(std::string& out) override { out = sjtbsj_; }
    void GetXZQHSZDM(std::string& out) override { out = xzqhszdm_; }
    void GetYHHBDM(std::string& out) override { out = yhhbdm_; }
    void GetYHHBMC(std::string& out) override { out = yhhbmc_; }
    void GetYHYYWDDM(std::string& out) override { out = yhyywddm_; }
    void GetSKSSSWJGDM(std::string& out) override { out = skssswjgdm_; }
    TDateTime GetGXSJ() override { return gxsj_; }
    // Shares readSfyx with the property table, so the interface and the by-name property cannot
    // give different answers.
    bool GetSFYX() override { return readSfyx(); }
    void SetDJXH(const std::string& v) override { djxh_ = v; }
    void SetJKZH(const std::string& v) override { jkzh_ = v; }
    void SetJKZHMC(const std::string& v) override { jkzhmc_ = v; }
    void SetKHYHHH(const std::string& v) override { khyhhh_ = v; }
    void SetPKBZ(const std::string& v) override { pkbz_ = v; }
    void SetQSYHHH(const std::string& v) override { qsyhhh_ = v; }
    void SetSFXYDJUUID(const std::string& v) override { sfxydjuuid_ = v; }
    void SetSFXYH(const std::string& v) override { sfxyh_ = v; }
    void SetSFXYYZTGRQ(const std::string& v) override { sfxyyztgrq_ = v; }
    void SetSFXYYZXX(const std::string& v) override { sfxyyzxx_ = v; }
    void SetSFXYZTDM(const std::string& v) override { sfxyztdm_ = v; }
    void SetSJTBSJ(const std::string& v) override { sjtbsj_ = v; }
    void SetSKSSSWJGDM(const std::string& v) override { skssswjgdm_ = v; }
    void SetXZQHSZDM(const std::string& v) override { xzqhszdm_ = v; }
    void SetYHHBDM(const std::string& v) override { yhhbdm_ = v; }
    void SetYHHBMC(const std::string& v) override { yhhbmc_ = v; }
    void SetYHYYWDDM(const std::string& v) override { yhyywddm_ = v; }
    void SetGXSJ(TDateTime v) override { gxsj_ = v; }
    void GetSKSSSWJGMC(std::string& out) override { out = skssswjgmc_; }
    void SetSKSSSWJGMC(const std::string& v) override { skssswjgmc_ = v; }

private:
    // True only for the exact text "02". A new record has an empty status and gives false, and so
    // would "2" or "02 " with a trailing space, because nothing is trimmed or converted. Changing
    // the status through SetSFXYZTDM changes the answer at once.
    bool readSfyx() const { return sfxyztdm_ == "02"; }

    // All kept as text, including SFXYYZTGRQ and SJTBSJ, which are neither parsed nor checked
    // here. Codes keep their leading zeros this way, which the "02" comparison above depends on.
    std::string sfxydjuuid_, djxh_, skssswjgdm_, sfxyh_, yhhbdm_, yhhbmc_, yhyywddm_, xzqhszdm_, qsyhhh_,
        khyhhh_, jkzh_, jkzhmc_, sfxyztdm_, sfxyyzxx_, sfxyyztgrq_, pkbz_, sjtbsj_;
    TDateTime gxsj_;
    std::string skssswjgmc_;

    // The names from SFXYDJUUID to GXSJ stand in the same order as the SFXY table's columns in
    // schema.cpp. SFYX and SKSSSWJGMC have no column there; SFYX is read-only, so it cannot be
    // assigned by name and has to follow from SFXYZTDM.
    QWT_PROPERTIES(TTaxPayK7XYItem, TBusinessObject, prop("SFXYDJUUID", &TTaxPayK7XYItem::sfxydjuuid_),
                   prop("DJXH", &TTaxPayK7XYItem::djxh_), prop("SKSSSWJGDM", &TTaxPayK7XYItem::skssswjgdm_),
                   prop("SFXYH", &TTaxPayK7XYItem::sfxyh_), prop("YHHBDM", &TTaxPayK7XYItem::yhhbdm_),
                   prop("YHHBMC", &TTaxPayK7XYItem::yhhbmc_), prop("YHYYWDDM", &TTaxPayK7XYItem::yhyywddm_),
                   prop("XZQHSZDM", &TTaxPayK7XYItem::xzqhszdm_), prop("QSYHHH", &TTaxPayK7XYItem::qsyhhh_),
                   prop("KHYHHH", &TTaxPayK7XYItem::khyhhh_), prop("JKZH", &TTaxPayK7XYItem::jkzh_),
                   prop("JKZHMC", &TTaxPayK7XYItem::jkzhmc_), prop("SFXYZTDM", &TTaxPayK7XYItem::sfxyztdm_),
                   prop("SFXYYZXX", &TTaxPayK7XYItem::sfxyyzxx_),
                   prop("SFXYYZTGRQ", &TTaxPayK7XYItem::sfxyyztgrq_), prop("PKBZ", &TTaxPayK7XYItem::pkbz_),
                   prop("SJTBSJ", &TTaxPayK7XYItem::sjtbsj_), prop("GXSJ", &TTaxPayK7XYItem::gxsj_),
                   readonlyProp("SFYX", &TTaxPayK7XYItem::readSfyx),
                   prop("SKSSSWJGMC", &TTaxPayK7XYItem::skssswjgmc_))
};

// A payer bank account as three texts. Vouchers can point to the same object that sits in an
// account list, so an edit made through one holder is seen by the others; make a new record when a
// separate copy is wanted.
class TTaxPayK7YHXXItem : public BusinessObject<ITaxPayK7YHXXItem> {
public:
    void GetFKRMC(std::string& out) override { out = fkrmc_; }
    void GetFKRZH(std::string& out) override { out = fkrzh_; }
    void GetKHYHMC(std::string& out) override { out = khyhmc_; }
    void SetFKRMC(const std::string& v) override { fkrmc_ = v; }
    void SetFKRZH(const std::string& v) override { fkrzh_ = v; }
    void SetKHYHMC(const std::string& v) override { khyhmc_ = v; }

private:
    std::string khyhmc_, fkrzh_, fkrmc_;

    QWT_PROPERTIES(TTaxPayK7YHXXItem, TBusinessObject, prop("KHYHMC", &TTaxPayK7YHXXItem::khyhmc_),
                   prop("FKRZH", &TTaxPayK7YHXXItem::fkrzh_), prop("FKRMC", &TTaxPayK7YHXXItem::fkrmc_))
};

// One bank-side voucher. Besides its own number, amount and print data, it refers to a declaration
// and a payer account, both empty until their setters are called, so test the pointer a getter
// returns before using it.
class TTaxPayYHDJKPZItem : public BusinessObject<ITaxPayYHDJKPZItem> {
    QWT_CLASS_NAME(TTaxPayYHDJKPZItem)
public:
    void GetDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) override { out = declareInfo_; }
    std::int32_t GetDYCS() override { return dycs_; }
    TDateTime GetDYSJ() override { return dysj_; }
    Currency GetSJJE() override { return sjje_; }
    void GetWYSBH(std::string& out) override { out = wysbh_; }
    void GetYHDZSPHM(std::string& out) override { out = yhdzsphm_; }
    // Replaces the held declaration only. WYSBH and SJJE are not refreshed from it and have to be
    // set separately; the same goes for SetYHXX, which copies none of the account's texts.
    void SetDeclareInfo(IQWT_DeclareInfo* v) override { declareInfo_ = v; }
    void SetDYCS(std::int32_t v) override { dycs_ = v; }
    void SetDYSJ(TDateTime v) override { dysj_ = v; }
    void SetSJJE(Currency v) override { sjje_ = v; }
    void SetWYSBH(const std::string& v) override { wysbh_ = v; }
    void SetYHDZSPHM(const std::string& v) override { yhdzsphm_ = v; }
    void GetYHXX(ComPtr<ITaxPayK7YHXXItem>& out) override { out = yhxx_; }
    void SetYHXX(ITaxPayK7YHXXItem* v) override { yhxx_ = v; }

private:
    ComPtr<IQWT_DeclareInfo> declareInfo_;  // shared with whoever loaded it
    std::string wysbh_, yhdzsphm_;
    std::int32_t dycs_ = 0;
    TDateTime dysj_;
    Currency sjje_;
    ComPtr<ITaxPayK7YHXXItem> yhxx_;  // shared with the account list
};

// Filter values for a batch search: a payment state and a from/to pair of SDYF texts. It only
// carries them; the order of the two ends is not checked here.
class TTaxPayK7PCQueryCondition : public BusinessObject<ITaxPayK7PCQueryCondition> {
    QWT_CLASS_NAME(TTaxPayK7PCQueryCondition)
public:
    std::int32_t GetJKZT() override { return jkzt_; }
    void GetSDYF_Q(std::string& out) override { out = sdyfQ_; }
    void GetSDYF_Z(std::string& out) override { out = sdyfZ_; }
    void SetJKZT(std::int32_t v) override { jkzt_ = v; }
    void SetSDYF_Q(const std::string& v) override { sdyfQ_ = v; }
    void SetSDYF_Z(const std::string& v) override { sdyfZ_ = v; }
    // Sets the state to -1, not to the 0 a new condition starts with, so a fresh object and a
    // cleared one are different filters. Call this first when the starting state should be -1,
    // then set the wanted values, since it would wipe a state or range set earlier.
    void ClearCondition() override {
        jkzt_ = -1;
        sdyfQ_.clear();
        sdyfZ_.clear();
    }
    void GetSKJNFS(std::string& out) override { out = skjnfs_; }
    void SetSKJNFS(const std::string& v) override { skjnfs_ = v; }

private:
    std::int32_t jkzt_ = 0;
    std::string sdyfQ_, sdyfZ_, skjnfs_;
};

// A typed list over TItems: the element interface I, its record class R.
template <class Iface, class I, class R>
class PayList : public ComImplements<TItems, Iface> {
public:
    using TItems::Add;
    using TItems::GetItem;
    // Compares interface pointers, not contents: two records with equal fields are different
    // elements. Each element is first queried for I, so both sides of the comparison are the same
    // kind of pointer. The search runs from the front and gives the first match. Base members need
    // this-> because the base depends on a template parameter and plain names are not looked up
    // there.
    int IndexOf(I* item) {
        for (int i = 0; i < this->count(); ++i)
            if (queryAs<I>(this->item(i)).get() == item) return i;
        // Not found, which is also the answer for an empty list.
        return -1;
    }
    // Returns the index the item had before it was deleted, or -1 when nothing was removed. Only
    // the first occurrence goes: with A, B, A in the list, Remove(A) deletes index 0 and returns
    // 0, and the second A stays.
    int Remove(I* item) {
        const int at = item ? IndexOf(item) : -1;
        if (at >= 0) this->Delete(at);
        return at;
    }
    // The record must be made before it is added, because Add takes its pointer from out. Caller
    // and list then hold the same object, so fields set through out afterwards are the list's
    // fields. Whatever out held before is let go.
    void AddNew(ComPtr<I>& out) {
        NewItem(out);
        TItems::Add(out.get());
    }
    // Adds the caller's own object, not a copy, and does not look for duplicates: adding the same
    // record twice asks for two entries.
    int AddItem(I* item) { return TItems::Add(item); }
    void NewItem(ComPtr<I>& out) { out = makeCom<R>(); }
    // Overwrites out even when there is nothing to give: as with get, a bad index or a foreign
    // element leaves it empty, so test it before use.
    void GetItem(int index, ComPtr<I>& out) { out = queryAs<I>(this->item(index)); }
    // The element at index as I; none outside the list or for a foreign element.
    ComPtr<I> get(int index) { return queryAs<I>(this->item(index)); }
};

// The list of batches. The shared list work comes from PayList; this class supplies the
// interface's overrides and the two lookups by key, WYSBH and YZPZXH.
class TTaxPayK7PCItems : public PayList<ITaxPayK7PCItems, ITaxPayK7PCItem, TTaxPayK7PCItem> {
public:
    // The PayList:: qualifier on these forwarding calls is essential. An unqualified IndexOf(item)
    // here would pick this same function and call itself without end; the qualified name goes
    // straight to the shared implementation. The line and agreement lists below follow the same
    // pattern.
    int IndexOf(ITaxPayK7PCItem* item) override { return PayList::IndexOf(item); }
    int Remove(ITaxPayK7PCItem* item) override { return PayList::Remove(item); }
    void AddNew(ComPtr<ITaxPayK7PCItem>& out) override { PayList::AddNew(out); }
    int AddItem(ITaxPayK7PCItem* item) override { return PayList::AddItem(item); }
    void NewItem(ComPtr<ITaxPayK7PCItem>& out) override { PayList::NewItem(out); }
    void GetItem(int index, ComPtr<ITaxPayK7PCItem>& out) override { PayList::GetItem(index, out); }
    int IndexOfWYSBH(const std::string& wysbh) override;
    int IndexOfYZPZXH(const std::string& yzpzxh) override;
};

// The list a batch owns. Its key lookup takes the line's number YZPZMXXH, where the batch and
// agreement lists look up text.
class TTaxPayK7ZSPMItems : public PayList<ITaxPayK7ZSPMItems, ITaxPayK7ZSPMItem, TTaxPayK7ZSPMItem> {
public:
    int IndexOf(ITaxPayK7ZSPMItem* item) override { return PayList::IndexOf(item); }
    int Remove(ITaxPayK7ZSPMItem* item) override { return PayList::Remove(item); }
    void AddNew(ComPtr<ITaxPayK7ZSPMItem>& out) override { PayList::AddNew(out); }
    int AddItem(ITaxPayK7ZSPMItem* item) override { return PayList::AddItem(item); }
    void NewItem(ComPtr<ITaxPayK7ZSPMItem>& out) override { PayList::NewItem(out); }
    void GetItem(int index, ComPtr<ITaxPayK7ZSPMItem>& out) override { PayList::GetItem(index, out); }
    int IndexOfYZPZMXXH(std::int32_t yzpzmxxh) override;
};

// The list of agreements. Besides lookups that give an index, GetJKZHByJKZHMC delivers text
// straight into out.
class TTaxPayK7XYItems : public PayList<ITaxPayK7XYItems, ITaxPayK7XYItem, TTaxPayK7XYItem> {
public:
    int IndexOf(ITaxPayK7XYItem* item) override { return PayList::IndexOf(item); }
    int Remove(ITaxPayK7XYItem* item) override { return PayList::Remove(item); }
    void AddNew(ComPtr<ITaxPayK7XYItem>& out) override { PayList::AddNew(out); }
    int AddItem(ITaxPayK7XYItem* item) override { return PayList::AddItem(item); }
    void NewItem(ComPtr<ITaxPayK7XYItem>& out) override { PayList::NewItem(out); }
    void GetItem(int index, ComPtr<ITaxPayK7XYItem>& out) override { PayList::GetItem(index, out); }
    int IndexOfSFXYH(const std::string& sfxyh) override;
    int IndexOfJKZH(const std::string& jkzh) override;
    void GetJKZHByJKZHMC(const std::string& jkzhmc, std::string& out) override;
};

// Built on TItems directly, without PayList. It declares no AddNew or NewItem, so an account
// record is made by the caller and then put in the list.
class TTaxPayK7YHXXItems : public ComImplements<TItems, ITaxPayK7YHXXItems> {
public:
    using TItems::Add;
    using TItems::GetItem;
    using TItems::SetItem;
    void GetItem(int index, ComPtr<ITaxPayK7YHXXItem>& out) override { out = queryAs<ITaxPayK7YHXXItem>(item(index)); }
    // Forwards to the inherited overload by its qualified name. Unqualified, the typed overload
    // would be the exact match for this pointer type and would call itself. The using lines above
    // keep the inherited versions visible beside the typed ones.
    void SetItem(int index, ITaxPayK7YHXXItem* value) override { TItems::SetItem(index, value); }
    void FindByFKRZH(const std::string& fkrzh, ComPtr<ITaxPayK7YHXXItem>& out) override;
};

// The list of vouchers, also directly on TItems: it offers typed access and creation, but declares
// no search by pointer or key and no typed removal.
class TTaxPayYHDJKPZItems : public ComImplements<TItems, ITaxPayYHDJKPZItems> {
public:
    using TItems::Add;
    using TItems::GetItem;
    void GetItem(int index, ComPtr<ITaxPayYHDJKPZItem>& out) override {
        out = queryAs<ITaxPayYHDJKPZItem>(item(index));
    }
    // Creates first, then adds, since the pointer to add comes from out; the caller fills in the
    // voucher afterwards through that same pointer.
    void AddNew(ComPtr<ITaxPayYHDJKPZItem>& out) override {
        NewItem(out);
        TItems::Add(out.get());
    }
    // The new voucher stays outside the list until it is added, and has neither declaration nor
    // payer account yet.
    void NewItem(ComPtr<ITaxPayYHDJKPZItem>& out) override {
        out = makeCom<TTaxPayYHDJKPZItem>();
    }
};

}  // namespace qwt::pay
