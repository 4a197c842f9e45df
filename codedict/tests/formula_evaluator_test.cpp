#include <gtest/gtest.h>

#include <string>

#include "codedict/evaluator.h"

namespace qwt {
namespace {

struct EvalCase {
    const char* text;
    const char* expected;
};

class CalcFormulaValues : public ::testing::TestWithParam<EvalCase> {};

TEST_P(CalcFormulaValues, GivesTheExpectedText) {
    const auto& c = GetParam();
    EXPECT_EQ(CalcFormula(c.text), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Evaluator, CalcFormulaValues,
    ::testing::Values(
        // A number as a whole comes back as written.
        EvalCase{"12.5", "12.5"}, EvalCase{"1e5", "1e5"}, EvalCase{"-5", "-5"}, EvalCase{"007.50", "007.50"},
        // Precedence and grouping.
        EvalCase{"2+3*4", "14"}, EvalCase{"(2+3)*4", "20"}, EvalCase{"10-2-3", "5"}, EvalCase{"20/2/5", "2"},
        EvalCase{"-5+2", "-3"}, EvalCase{"+5", "+5"}, EvalCase{"(+5)*2", "10"}, EvalCase{"(-100-800)*0.2", "-180"},
        // The function and its arguments.
        EvalCase{"max(1,5,3)", "5"}, EvalCase{"max(7)", "7"}, EvalCase{"max(2-3,0)", "0"}, EvalCase{"MAX(1,2)", "2"},
        EvalCase{"max(5000*0.1-210,0)+1", "291"},
        // A minus where an operand belongs signs the number after it (amounts and parameters
        // may be negative once put in place of their names).
        EvalCase{"800--100", "900"}, EvalCase{"2*-3", "-6"}, EvalCase{"max(-1,-2)", "-1"}, EvalCase{"3>-1", "1"},
        EvalCase{"1*(-5+2)", "-3"}, EvalCase{"--5", "5"}, EvalCase{"-(2+3)*2", "-10"},
        EvalCase{"max(0-max(800--100,0--100*0.8),0)", "0"},
        // Comparisons, "and", the conditional.
        EvalCase{"3>2", "1"}, EvalCase{"2>=3", "0"}, EvalCase{"2<=2", "1"}, EvalCase{"1<>1", "0"},
        EvalCase{"2=2.0", "1"}, EvalCase{"(3>2)&(1=1)", "1"}, EvalCase{"(3>2)&0", "0"}, EvalCase{"(5>3):7", "7"},
        EvalCase{"(5<3):7", "0"}, EvalCase{"1+2>2", "1"},
        // Spaces vanish, also inside numbers.
        EvalCase{"1 + 2", "3"}, EvalCase{" ( 1 0 + 2 ) * 3 ", "36"},
        // Exact decimals, 15 significant digits, shortest text.
        EvalCase{"1/3", "0.333333333333333"}, EvalCase{"2/3", "0.666666666666667"}, EvalCase{"0.1+0.2", "0.3"},
        EvalCase{"1.10*2", "2.2"}, EvalCase{"100000000000000*10", "1000000000000000"},
        EvalCase{"123456789012.3456*1", "123456789012.346"}, EvalCase{"0-0", "0"}, EvalCase{"5000*0.1-210", "290"},
        EvalCase{"0.0001/3", "0.0000333333333333333"},
        // Nothing to compute.
        EvalCase{"", ""}, EvalCase{"()", ""}));

TEST(Evaluator, MalformedTextsRaiseConversionErrors) {
    for (const char* text : {"(1+2", "1+2)", "max(1,2", "1,2", "(1,2)", "a+1", "1.2.3+1", "2*+3", "3*", ")(", "max()",
                             "jsje*0.2", "1..+2"}) {
        try {
            CalcFormula(text);
            ADD_FAILURE() << text << " gave no error";
        } catch (const EvalError& e) {
            EXPECT_EQ(e.kind(), EvalError::Kind::Conversion) << text;
        }
    }
}

TEST(Evaluator, DivisionByZeroAndOverflowRaiseArithmeticErrors) {
    for (const char* text : {"1/0", "5/(2-2)", "1/0.0", "max(1/0,2)"}) {
        try {
            CalcFormula(text);
            ADD_FAILURE() << text << " gave no error";
        } catch (const EvalError& e) {
            EXPECT_EQ(e.kind(), EvalError::Kind::Arithmetic) << text;
        }
    }
    std::string huge = "1";
    for (int i = 0; i < 40; ++i) huge += "*10000000000";
    EXPECT_THROW(CalcFormula(huge), EvalError);
}

TEST(Evaluator, TokensFollowTheCuttingRules) {
    TCalcExpr e("12.5>=MAX(a-3");
    std::vector<std::string> got;
    for (std::string t = e.nextToken(); !e.exhausted(); t = e.nextToken()) got.push_back(t);
    EXPECT_EQ(got, (std::vector<std::string>{"12.5", ">=", "max(", "a", "-", "3", "#"}));
}

TEST(Evaluator, DecimalTextToCurrencyRoundsHalfAwayFromZero) {
    struct Case {
        const char* text;
        std::int64_t raw;
    };
    for (Case c : {Case{"0.333333333333333", 3333}, Case{"0.00005", 1}, Case{"-0.00005", -1}, Case{"0.00004", 0},
                   Case{"1e5", 1000000000}, Case{" 290 ", 2900000}, Case{"-12.34565", -123457}, Case{"0", 0},
                   Case{"0.000000001", 0}}) {
        auto v = DecimalTextToCurrency(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(v->raw(), c.raw) << c.text;
    }
    for (const char* bad : {"", "abc", "1.2.3", "1e", "99999999999999999999"}) EXPECT_FALSE(DecimalTextToCurrency(bad)) << bad;
}

}  // namespace
}  // namespace qwt
