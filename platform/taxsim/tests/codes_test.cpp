// The code-name service of the stand-in: names of tax-authority codes given as texts or numbers,
// unknown codes left out, and at most 100 codes per request.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/taxsim/tests/support.h"

namespace codes_test {

using ojson = nlohmann::ordered_json;

class CodeNames : public taxsim_test::JsonServiceTest {};

TEST_F(CodeNames, AnswersTheKnownCodesWhetherSentAsTextsOrNumbers) {
    state({{"nc002.00012", "以零开头的税务所"}});
    const ojson body = {{"codeType", "DM_GY_SWJG"},
                        {"codes", ojson::array({"11101000000", "00012", 12345, "99000000001"})}};
    const auto a = postJson("/cloud/NC002", body, {});
    ASSERT_EQ(a.type(), "SUCCESS") << a.body;
    const auto& data = a.json["data"];
    ASSERT_EQ(data.size(), 3u) << a.body;  // the "99" code is unknown
    EXPECT_EQ(data[0]["code"], "11101000000");
    EXPECT_EQ(data[0]["name"], "国家税务总局北京市东城区税务局");
    EXPECT_EQ(data[1]["name"], "以零开头的税务所");
    EXPECT_EQ(data[2]["code"], "12345");
}

TEST_F(CodeNames, RefusesOtherCodeTypesAndMoreThanOneHundredCodes) {
    ojson many = ojson::array();
    for (int i = 0; i < 101; ++i) many.push_back(std::to_string(1000 + i));
    EXPECT_EQ(postJson("/cloud/NC002", {{"codeType", "DM_GY_SWJG"}, {"codes", many}}, {}).type(), "FAIL");
    many.erase(many.begin());
    EXPECT_EQ(postJson("/cloud/NC002", {{"codeType", "DM_GY_SWJG"}, {"codes", many}}, {}).json["data"].size(), 100u);
    EXPECT_EQ(postJson("/cloud/NC002", {{"codeType", "DM_GY_HY"}, {"codes", ojson::array({"1"})}}, {}).type(), "FAIL");
}

}  // namespace codes_test
