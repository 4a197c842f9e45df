#pragma once
// The fixture of the payment flows: the stand-in reset, the payment tables emptied, four fake
// families installed (none of their records yet) and a payment service of its own.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pay/core/records/payrecords.h"
#include "pay/core/tests/payenv.h"

namespace qwt::pay::test {

class PayFlowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The family of a report category.
    TFakeFamily& family(const std::string& bblb);
    // A declared record of the family, with a serial, its tax kept by the stand-in.
    ComPtr<IQWT_DeclareInfo> declare(const std::string& bblb, const std::string& wysbh, const std::string& sbxh,
                                     const std::string& tax, const std::string& sdyf = "201901");
    ComPtr<ITaxPayK7PCQueryCondition> period(const std::string& from = "201901", const std::string& to = "201901");
    std::string errorText() const;
    std::int32_t errorCode() const;
    // The JKZB rows of the agent, by WYSBH.
    std::map<std::string, testsupport::TextRow> stored() const;
    void exec(const std::string& sql) const;
    // A batch of the list by WYSBH; fails the test when it is not there.
    ComPtr<ITaxPayK7PCItem> batchOf(ITaxPayK7PCItems* list, const std::string& wysbh) const;
    static std::string code(ITaxPayK7PCItem* b);

    ComPtr<TTaxPayK7Manager> manager_;
    std::map<std::string, ComPtr<TFakeFamily>> families_;
};

}  // namespace qwt::pay::test
