#pragma once
// What the tests of the labour, royalty, non-labour, bonus and pension records share: a record
// filled and calculated in one call, an amount read by property name, and a wage manager stand-in
// for the annual bonus.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kernel/rtl/text.h"
#include "nonres/core/records/annualbonus.h"
#include "nonres/core/records/taxitem_wages.h"
#include "nonres/core/records/taxitems.h"
#include "nonres/core/tests/support/nrenv.h"

namespace qwt::nonres::test {

// One expected amount of a record, by property name.
struct Figure {
    const char* prop;
    const char* amount;
};

// The property's value read by name, as an amount; a text that is none fails the test.
inline Currency amountOf(IQWT_FJM_TaxItem* r, const char* prop) {
    std::string text;
    r->GetPropValueByName(prop, text);
    auto value = Currency::parse(text);
    EXPECT_TRUE(value.has_value()) << prop << " = " << text;
    return value.value_or(Currency::fromRaw(-1));
}

// A record of the environment's agent and month for the item and income, set further by `more`
// and calculated with `text`; the calculation must succeed.
template <class Record>
ComPtr<Record> calculated(const char* sdxm, const char* sre, const std::function<void(Record&)>& more = {},
                          const std::string& text = "", INsrItem* payee = nullptr) {
    auto r = makeCom<Record>();
    fillRecord(*r, payee, sdxm, money(sre));
    if (more) more(*r);
    EXPECT_EQ(r->CalcTax(text), 0) << sdxm << " " << sre;
    return r;
}

// The same with a payee linked (the pension needs one).
template <class Record>
ComPtr<Record> calculatedWithPayee(const char* sdxm, const char* sre, const std::function<void(Record&)>& more = {}) {
    auto payee = NewPayee("P0001", "养老甲");
    return calculated<Record>(sdxm, sre, more, "", payee.get());
}

// The wage manager's query: answers the wage record set last (none: an empty list) or a failure.
class FakeWageQuery : public WageQuery {
public:
    // "SRE,JCFY,MSSD,SQKCXMHJ" of the one wage record; empty for none.
    void setWage(const std::string& amounts) {
        wage = nullptr;
        if (amounts.empty()) return;
        auto parts = split(amounts, ",");
        auto w = makeCom<TQWT_FJM_TaxItemWJRZCGZXJ>();
        w->SetSDXM("0102");
        w->SetSRE(money(parts.at(0).c_str()));
        w->SetJCFY(money(parts.at(1).c_str()));
        w->SetMSSD(money(parts.at(2).c_str()));
        w->SetSQKCXMHJ(money(parts.at(3).c_str()));
        wage = w;
    }
    std::int32_t LoadPayeeWages(const std::string& nsrid, bool withItemCode, ComPtr<IQWT_FJM_TaxItems>& items,
                                std::string& error) override {
        lastNsrid = nsrid;
        lastWithItemCode = withItemCode;
        ++calls;
        if (!failure.empty()) {
            error = failure;
            return -1;
        }
        auto list = makeCom<TQWT_FJM_TaxItems>();
        if (wage) list->AddTaxItem(wage.get());
        items = list;
        return 0;
    }

    ComPtr<IQWT_FJM_TaxItem> wage;
    std::string failure;  // not empty: the query fails with it
    std::string lastNsrid;
    bool lastWithItemCode = false;
    int calls = 0;
};

}  // namespace qwt::nonres::test
