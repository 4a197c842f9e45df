#pragma once
// The tax payment record query's answer, as the host's query manager hands it over: a JSON array of
// the servers' payment records, one per line of a payment (the tax proper, kind "10"; the late fee
// a deduction took beside it, kind "20", kept under the surcharge notice "BDA0010003" and naming
// the return it was charged on). Read whole or refused: an amount present but unreadable, or totals
// past the range of money, refuse the answer with a message naming what failed.
#include <functional>
#include <string>
#include <vector>

#include "kernel/rtl/currency.h"
#include "query/core/reportdata.h"

namespace qwt::query {

// The tax-kind codes of the payment records (the tax-kind dictionary's fixed codes) and the form
// of the surcharge notice a late fee is kept under.
inline constexpr const char* kTaxKindCode = "10";
inline constexpr const char* kLateFeeKindCode = "20";
inline constexpr const char* kLateFeeNoticeForm = "BDA0010003";

// One line of a payment as the view lists it.
struct PaymentRecord {
    std::string SDYF;      // "yyyy年MM月" of "skssqq"; empty when it reads as no date
    std::string YZPZZLDM;  // the record's own form code
    std::string SBXH;      // the return's serial: "sbxh" of a tax line, "zsSbxh" of any other
    std::string BBLX;      // the name of the return's form (the charged return's for a late fee)
    std::string DZSPHM;
    Currency JKJE;         // "sjje"; none when absent or empty
    std::string JKRQ;
    std::string SKZLDM;    // "skzlDm" as the record gives it
    std::string SKZL;      // the tax kind's name
    std::string JKFS;
};

struct PaymentRecords {
    std::vector<PaymentRecord> Records;  // in answer order
    Currency Tax;      // the lines of kind "10"
    Currency LateFee;  // the lines of kind "20"
    Currency Total;    // every line
};

// The names the records show: a form code's report name, a tax-kind code's name; either may be
// empty (the name stays empty).
struct PaymentNames {
    std::function<std::string(const std::string&)> formName;
    std::function<std::string(const std::string&)> kindName;
};

// The records of an answer; empty when it is no array or an empty one. Raises AnswerRefused on a
// text that is no JSON, an element that is no object, an amount present that does not read as
// money, and totals past the range of money.
PaymentRecords PaymentRecordsOf(const std::string& answer, const PaymentNames& names = {});

}  // namespace qwt::query
