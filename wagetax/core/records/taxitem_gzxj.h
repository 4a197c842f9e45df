#pragma once
// The month record of one payee's wages and salaries: the income-item record with the special,
// special additional (this month's and accumulated) and other deductions, and the apportionment
// data of an individual without domicile from which Calc derives the month's income.
#include <atomic>
#include <string>

#include "kernel/rules/apportioned.h"
#include "kernel/intf/ykyjitems.h"
#include "wagetax/core/records/taxitem.h"

namespace qwt::wagetax {

class RecordChecks;

class TQWT_YKYJ_TaxItemGZXJ : public TApportionedPay<TQWT_YKYJ_TaxItem, IQWT_YKYJ_TaxItemGZXJ> {
public:
    // Makes the four deduction objects; BQQTKC leaves the basic deduction out of its total and
    // holds the monthly basic deduction of the comprehensive parameters for the declaration month.
    // Raises ServiceError when the dictionaries cannot be reached.
    TQWT_YKYJ_TaxItemGZXJ();

    // IQWT_YKYJ_TaxItem
    // BQQTKCHJ + BQZXKCHJ + BQZXFJKCHJ + JCFY; the accumulated deductions do not count.
    Currency GetKCJJCHJ() override;
    Currency GetQTJE() override { return bqqtkc_.GetQT(); }
    // The base checks, then the wage checks; 0 nothing found, 1 only hints, -1 an error.
    std::int32_t Verify(const std::string& rowId) override;
    // The base reset and every entered deduction; JCFY, TJJCFY, SYGS, days and payments stay.
    void Reset() override;
    // The base copy, then the 21 nested amounts; a value that is no amount raises
    // std::invalid_argument with the values before it copied.
    void CopyFrom(IBusinessObject* source) override;
    // SRE from the apportionment data by the rule of SYGS; left as it is when no rule applies.
    void Calc(const std::string& params) override;

    // IQWT_YKYJ_TaxItemGZXJ
    void GetBQZXKC(ComPtr<IQWT_YKYJ_BQZXKC>& out) override { out = bqzxkc_.ref(); }
    // The two additional-deduction parts are made here when the record has none yet.
    void GetBQZXFJKC(ComPtr<IQWT_YKYJ_BQZXFJKC>& out) override { out = bqzxfjkc_.made(*this); }
    void GetLJZXFJKC(ComPtr<IQWT_YKYJ_BQZXFJKC>& out) override { out = ljzxfjkc_.made(*this); }
    void GetBQQTKC(ComPtr<IQWT_YKYJ_BQQTKC>& out) override { out = bqqtkc_.ref(); }

    // The caps of the accumulated rent, loan-interest and elderly-support deductions up to the
    // record's month (month number of SDYF times the monthly amount).
    struct AccumulatedCaps {
        Currency rent, loanInterest, elderlySupport;
    };
    AccumulatedCaps CalcLJZXFJKCCaps() const;

    // The four parts themselves, without a counted reference, for a pass over many records of
    // this library (a list save's statements); the getters above hand out the same objects. An
    // additional-deduction part not made yet reads as a shared blank one, which refuses writes:
    // these two are for reading.
    TQWT_YKYJ_BQZXKC& specialPart() { return bqzxkc_; }
    TQWT_YKYJ_BQZXFJKC& additionalPart() const { return bqzxfjkc_.read(); }
    TQWT_YKYJ_BQZXFJKC& accumulatedPart() const { return ljzxfjkc_.read(); }
    TQWT_YKYJ_BQQTKC& otherPart() { return bqqtkc_; }
    // Whether the additional-deduction parts have been made (for the tests).
    bool hasAdditionalParts() const { return bqzxfjkc_.isMade() || ljzxfjkc_.isMade(); }

private:
    std::string sdyf() const;
    void verifyOwn(RecordChecks& checks);
    void checkSpecialDeductions(RecordChecks& checks);
    void checkAdditionalDeductions(RecordChecks& checks);
    void checkOtherDeductions(RecordChecks& checks);

    // An additional-deduction part made on first use: most rows of a month or an import carry
    // none, and two parts in every record's block were a fifth of what each record touched. Made
    // once, it lives in its own block, counts its references on the record and goes with it; a
    // record that never made it reads, checks, copies, resets and saves as one whose part holds
    // nothing.
    class AdditionalPart {
    public:
        AdditionalPart() = default;
        AdditionalPart(const AdditionalPart&) = delete;
        AdditionalPart& operator=(const AdditionalPart&) = delete;
        ~AdditionalPart() { delete part_.load(std::memory_order_relaxed); }
        bool isMade() const { return part_.load(std::memory_order_acquire) != nullptr; }
        // The part, made now if it was not (two threads making it at once keep one).
        TQWT_YKYJ_BQZXFJKC& make(IBusinessObject& owner) const;
        ComPtr<TQWT_YKYJ_BQZXFJKC> made(IBusinessObject& owner) const { return ComPtr<TQWT_YKYJ_BQZXFJKC>(&make(owner)); }
        // The part, or the shared blank one when it was never made.
        TQWT_YKYJ_BQZXFJKC& read() const;
        void clear() {
            if (auto* p = part_.load(std::memory_order_acquire)) p->Clear();
        }

    private:
        mutable std::atomic<OwnedPart<TQWT_YKYJ_BQZXFJKC>*> part_{nullptr};
    };
    ComPtr<TQWT_YKYJ_BQZXFJKC> additionalObject() const {
        return bqzxfjkc_.made(const_cast<TQWT_YKYJ_TaxItemGZXJ&>(*this));
    }
    ComPtr<TQWT_YKYJ_BQZXFJKC> accumulatedObject() const {
        return ljzxfjkc_.made(const_cast<TQWT_YKYJ_TaxItemGZXJ&>(*this));
    }

    // In the record's own block (an import makes tens of thousands of records); handed out as
    // references to the record.
    OwnedPart<TQWT_YKYJ_BQZXKC> bqzxkc_{*this};
    AdditionalPart bqzxfjkc_;
    AdditionalPart ljzxfjkc_;
    OwnedPart<TQWT_YKYJ_BQQTKC> bqqtkc_{*this};
    QWT_PROPERTIES(TQWT_YKYJ_TaxItemGZXJ, TQWT_YKYJ_TaxItem, readonlyProp("BQZXKC", &TQWT_YKYJ_TaxItemGZXJ::bqzxkc_),
                   readonlyProp("BQZXFJKC", &TQWT_YKYJ_TaxItemGZXJ::additionalObject),
                   readonlyProp("LJZXFJKC", &TQWT_YKYJ_TaxItemGZXJ::accumulatedObject),
                   readonlyProp("BQQTKC", &TQWT_YKYJ_TaxItemGZXJ::bqqtkc_),
                   prop("SYGS", &TQWT_YKYJ_TaxItemGZXJ::sygs_), prop("JNTS", &TQWT_YKYJ_TaxItemGZXJ::jnts_),
                   prop("JWTS", &TQWT_YKYJ_TaxItemGZXJ::jwts_), prop("JNZF", &TQWT_YKYJ_TaxItemGZXJ::jnzf_),
                   prop("JWZF", &TQWT_YKYJ_TaxItemGZXJ::jwzf_),
                   readonlyProp("GZTS", &TQWT_YKYJ_TaxItemGZXJ::gzts),
                   readonlyProp("SRZE", &TQWT_YKYJ_TaxItemGZXJ::srze))
};

}  // namespace qwt::wagetax
