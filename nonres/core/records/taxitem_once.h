#pragma once
// Two one-off income types: the compensation for terminating a labour contract (0108), taxed by
// the annual table after an exempt part of at most three times the local annual average wage,
// and equity-incentive income (0109), taxed cumulatively over the year by the one-sixth rule and
// apportioned by working days like a wage.
#include <string>

#include "kernel/intf/nonresitems.h"
#include "nonres/core/records/taxitem.h"
#include "nonres/core/records/taxitem_wages.h"

namespace qwt::nonres {

class TQWT_FJM_TaxItemJCLDHTYCXBC : public BusinessObjectOn<TQWT_FJM_TaxItem, IQWT_FJM_TaxItemJCLDHTYCXBC> {
public:
    TQWT_FJM_TaxItemJCLDHTYCXBC() { jcfy_ = Currency(); }
    std::int32_t Verify(const std::string& rowId) override;
    void GetSRECaption(std::string& out) override { out = "一次性补偿收入"; }
    Currency GetSJGZNXS() override { return sjgznxs_; }
    void SetSJGZNXS(Currency v) override { sjgznxs_ = v; }
    std::int32_t GetSJGZNXSList(std::string& list, std::int32_t& code) override;

protected:
    // -1 and nothing changed while the record has no payee.
    std::int32_t CalcTax_HS(const std::string& text) override;

private:
    Currency sjgznxs_;  // years of work: stored and shown, not calculated with

    QWT_PROPERTIES(TQWT_FJM_TaxItemJCLDHTYCXBC, TQWT_FJM_TaxItem,
                   prop("SJGZNXS", &TQWT_FJM_TaxItemJCLDHTYCXBC::sjgznxs_))
};

class TQWT_FJM_TaxItemGPQQXQSR : public TFJMApportionedItem<IQWT_FJM_TaxItemGPQQXQSR> {
public:
    std::int32_t Verify(const std::string& rowId) override;
    void GetSRECaption(std::string& out) override { out = "本月股权激励收入"; }
    Currency GetLJXQSR() override { return ljxqsr_; }
    std::int32_t GetGDYFS() override { return gdyfs_; }
    Currency GetBCYNSSDE() override { return bcynssde_; }
    void SetBCYNSSDE(Currency v) override { bcynssde_ = v; }
    void SetLJXQSR(Currency v) override { ljxqsr_ = v; }
    void SetGDYFS(std::int32_t v) override { gdyfs_ = v; }
    std::int32_t GetGDYFSList(std::string& list, std::int32_t& code) override;
    std::int32_t GDYFSFromText(const std::string& text) override;
    void GDYFSToText(std::int32_t value, std::string& out) override;

protected:
    // LJXQSR and YKJSE (the year's earlier income and tax) are the manager's to fill first.
    std::int32_t CalcTax_HS(const std::string& text) override;

private:
    Currency ljxqsr_;
    std::int32_t gdyfs_ = 0;  // a month count: stored and shown, not calculated with
    Currency bcynssde_;

    QWT_PROPERTIES(TQWT_FJM_TaxItemGPQQXQSR, TQWT_FJM_TaxItem, prop("LJXQSR", &TQWT_FJM_TaxItemGPQQXQSR::ljxqsr_),
                   prop("GDYFS", &TQWT_FJM_TaxItemGPQQXQSR::gdyfs_),
                   prop("BCYNSSDE", &TQWT_FJM_TaxItemGPQQXQSR::bcynssde_),
                   prop("SYGS", &TQWT_FJM_TaxItemGPQQXQSR::sygs_), prop("JNTS", &TQWT_FJM_TaxItemGPQQXQSR::jnts_),
                   prop("JWTS", &TQWT_FJM_TaxItemGPQQXQSR::jwts_), prop("JNZF", &TQWT_FJM_TaxItemGPQQXQSR::jnzf_),
                   prop("JWZF", &TQWT_FJM_TaxItemGPQQXQSR::jwzf_),
                   readonlyProp("GZTS", &TQWT_FJM_TaxItemGPQQXQSR::gzts),
                   readonlyProp("SRZE", &TQWT_FJM_TaxItemGPQQXQSR::srze))
};

}  // namespace qwt::nonres
