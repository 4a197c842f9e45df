// The payee report of the stand-in (NP001) checks the fields as the servers do: a document number
// of characters its type does not allow, or a birth date after today or after the employment date,
// refuses the request, naming the payee and the field; an acceptable payee is taken.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "kernel/rtl/datetime.h"
#include "platform/taxsim/tests/support.h"

namespace payees_test {

using ojson = nlohmann::ordered_json;

class PayeeReportChecks : public taxsim_test::JsonServiceTest {
protected:
    taxsim_test::JsonAnswer reportOne(const std::string& zzlx, const std::string& zzhm, const std::string& csny,
                                      const std::string& rzsgrq) {
        ojson payee = {{"nsrid", "N1"}, {"xm", "ALICE"}, {"zzlx", zzlx}, {"zzhm", zzhm}, {"gj", "840"},
                       {"csny", csny}, {"rzsgrq", rzsgrq}};
        return postJson("/cloud/NP001", {{"djxh", "10010000000000000001"}, {"ryxxList", ojson::array({payee})}}, {});
    }
};

TEST_F(PayeeReportChecks, RefusesWhatTheRegisterRefusesAndTakesTheRest) {
    const std::string tomorrow = qwt::dateToStr(qwt::TDateTime(qwt::now().value + 1));
    const std::string today = qwt::dateToStr(qwt::now());
    struct Case {
        const char* zzlx;
        std::string zzhm, csny, rzsgrq;
        const char* refusal;  // empty: taken
    };
    const Case cases[] = {
        {"208", "E12345678", "1990-01-01", "2020-01-01", ""},
        {"208", "E12<>#%'&\"", "1990-01-01", "2020-01-01", "第1个人员：证件号码只能由英文字母和数字组成。"},
        {"208", "X<&>'\"%1", "1990-01-01", "2020-01-01", "第1个人员：证件号码只能由英文字母和数字组成。"},
        {"210", "H1234567-8", "1990-01-01", "2020-01-01", "第1个人员：证件号码只能由英文字母和数字组成。"},
        {"299", "临时证-001", "1990-01-01", "2020-01-01", ""},
        {"299", "A<1>", "1990-01-01", "2020-01-01", "第1个人员：证件号码不能包含字符 < > & ' \" % # \\ 或控制字符。"},
        {"208", "E1", "2030-01-01", "2020-01-01", "第1个人员：出生日期不能晚于当前日期。"},
        {"208", "E1", tomorrow, "", "第1个人员：出生日期不能晚于当前日期。"},
        {"208", "E1", today, today, ""},
        {"208", "E1", "2020-01-02", "2020-01-01", "第1个人员：出生日期不能晚于任职受雇从业日期。"},
        {"208", "E1", "2020-01-01", "2020-01-01", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zzhm + " " + c.csny);
        const auto a = reportOne(c.zzlx, c.zzhm, c.csny, c.rzsgrq);
        if (*c.refusal) {
            ASSERT_EQ(a.type(), "FAIL") << a.body;
            EXPECT_EQ(a.json.value("errorMessage", ""), c.refusal) << a.body;
        } else {
            EXPECT_EQ(a.type(), "SUCCESS") << a.body;
        }
    }
}

}  // namespace payees_test
