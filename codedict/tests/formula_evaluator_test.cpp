#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "codedict/evaluator.h"
#include "kernel/rtl/text.h"

namespace qwt {
namespace {

struct EvalCase {
    const char* text;
    const char* expected;
};

// What an evaluation gave: its text, or that it raised EvalError.
struct Outcome {
    std::string text;
    bool raised = false;
};

template <class Evaluation>
Outcome outcomeOf(Evaluation evaluation) {
    try {
        return {evaluation(), false};
    } catch (const EvalError&) {
        return {std::string(), true};
    }
}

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

// Short decimals are added, subtracted, multiplied and compared on scaled integers: the results
// are the digit texts' to the last digit, also for halves, negatives, large amounts and results
// past 15 significant digits (which the digit-text way rounds). The expected texts are the
// digit-text evaluator's.
INSTANTIATE_TEST_SUITE_P(
    FixedPoint, CalcFormulaValues,
    ::testing::Values(
        EvalCase{"1234.56*0.03", "37.0368"},
        EvalCase{"1234.5678*0.03", "37.037034"},
        EvalCase{"0.005*1", "0.005"},
        EvalCase{"2.675*1", "2.675"},
        EvalCase{"-1234.56*0.2", "-246.912"},
        EvalCase{"-0.01-0.005", "-0.015"},
        EvalCase{"9999999999999.9999+0.0001", "10000000000000"},
        EvalCase{"9999999999999.9999*0.45", "4500000000000"},
        EvalCase{"9999999999999.99*0.45", "4500000000000"},
        EvalCase{"999999999999.99*0.45", "449999999999.996"},
        EvalCase{"123456789012.3456*0.03", "3703703670.37037"},
        EvalCase{"123456789012.34*0.03", "3703703670.3702"},
        EvalCase{"-9999999999999.9999-9999999999999.9999", "-20000000000000"},
        EvalCase{"5000.005*0.2-105", "895.001"},
        EvalCase{"0.125*0.5", "0.0625"},
        EvalCase{"-0.125*0.5", "-0.0625"},
        EvalCase{"max(36000*0.1-2520,0)", "1080"},
        EvalCase{"max(20000.5*0.8*0.2-0,0)", "3200.08"},
        EvalCase{"(800--100)*0.2", "180"},
        EvalCase{"12345678.9012-12345678.9011", "0.0001"},
        EvalCase{"0.0001*0.0001", "0.00000001"},
        EvalCase{"0.00005*0.0001", "0.000000005"},
        EvalCase{"100000000000000*10", "1000000000000000"},
        EvalCase{"99999999999999.9*1", "99999999999999.9"},
        EvalCase{"999999999999999+1", "1000000000000000"},
        EvalCase{"1000000000000000-1", "999999999999999"},
        EvalCase{"3>2.99999", "1"},
        EvalCase{"-0.5<-0.49", "1"},
        EvalCase{"1.10=1.1", "1"},
        EvalCase{"0.0000<>-0", "0"},
        EvalCase{"(2.5>1)&(0.00=0)", "1"},
        EvalCase{"123456789012345678*1", "123456789012346000"},
        EvalCase{"1234567890123456789*1", "1234567890123460000"},
        EvalCase{"max(9999999999999.9999*0.45,1)", "4500000000000"}, EvalCase{"max(0.10,0.1)", "0.1"},
        EvalCase{"max(-0.005,-0.0050)", "-0.005"}, EvalCase{"max(123456789012345678,1)", "123456789012346000"},
        EvalCase{"max(-1.5,-1.50,-2)", "-1.5"}));

// For any mix of operations on amounts of two and four places, rates and large amounts, the
// evaluator gives what the digit texts alone give, failures included: 20,000 random formulas in
// four cases of 5,000 (one seed each), each a process's share of a second or two under the
// sanitizers.
class EvaluatorSearch : public ::testing::TestWithParam<unsigned> {};

TEST_P(EvaluatorSearch, ShortDecimalsGiveWhatTheDigitTextsGive) {
    std::mt19937 random(GetParam());
    const char* const ops[] = {"+", "-", "*", "/", ">", "<", ">=", "<=", "=", "<>", "&"};
    auto number = [&] {
        std::string text = random() % 4 == 0 ? "-" : "";
        switch (random() % 5) {
            case 0: text += std::to_string(random() % 100000000) + "." + std::to_string(10 + random() % 90); break;
            case 1: text += std::to_string(random() % 1000000) + "." + std::to_string(1000 + random() % 9000); break;
            case 2: text += "0.0" + std::to_string(random() % 10) + (random() % 2 ? "5" : ""); break;
            case 3: text += "9999999999999.9999"; break;
            default: text += std::to_string(random() % 10000000000000ULL); break;
        }
        return text;
    };
    for (int i = 0; i < 5000; ++i) {
        std::string text = number();
        const int operations = 1 + static_cast<int>(random() % 3);
        for (int k = 0; k < operations; ++k) text += std::string(ops[random() % std::size(ops)]) + number();
        if (random() % 3 == 0) text = "max(" + text + ",0)";
        else if (random() % 2 == 0) text = "max(" + number() + "," + text + "," + number() + ")";
        const Outcome expected = outcomeOf([&] { return CalcFormulaByDigits(text); });
        const Outcome got = outcomeOf([&] { return CalcFormula(text); });
        ASSERT_EQ(got.raised, expected.raised) << text;
        ASSERT_EQ(got.text, expected.text) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, EvaluatorSearch, ::testing::Values(20260516u, 20260517u, 20260518u, 20260519u));

// A compiled formula gives what the text with its variables replaced gives, for every value; texts
// where a value could run into a neighbour, or that could read as a number, are not compiled.
TEST(Evaluator, ACompiledFormulaGivesWhatTheReplacedTextGives) {
    const std::vector<std::string> names{"jsje", "qzd"};
    const char* const texts[] = {
        "max(0-max(qzd-jsje,0-jsje*0.8),0)*0.3-2000", "max(0-max(QZD-JSJE,0-Jsje*0.8),0)",
        "jsje*0.8*0.14", "(jsje-qzd)*0.2", "jsje / 3", "(jsje>10000):0.2", "max( jsje , qzd )",
        "2*-jsje", "(jsje--qzd)", "jsje*(1-0.2", "jsje)"};
    const char* const values[][2] = {{"0", "800"}, {"3000", "800"}, {"20000.5", "800"}, {"-100", "800"},
                                     {"123456789.01", "0"}, {"800", "-5.5"}, {"0.01", "100"}};
    for (const char* text : texts) {
        const auto compiled = TCompiledFormula::compile(text, names);
        ASSERT_TRUE(compiled) << text;
        for (const auto& v : values) {
            const std::string replaced = replaceAllText(replaceAllText(text, "jsje", v[0]), "qzd", v[1]);
            const Outcome expected = outcomeOf([&] { return CalcFormula(replaced); });
            const Outcome got = outcomeOf([&] { return compiled->evaluate({v[0], v[1]}); });
            EXPECT_EQ(got.raised, expected.raised) << text << " with " << v[0] << ", " << v[1];
            EXPECT_EQ(got.text, expected.text) << text << " with " << v[0] << ", " << v[1];
        }
    }
    // Half a ten-thousandth rounds away from zero, either sign; a value past the money range
    // is left to the text way.
    const auto fine = TCompiledFormula::compile("jsje*0.00001-qzd", names);
    ASSERT_TRUE(fine);
    for (const char* jsje : {"5", "-5", "4.9", "-4.9", "15", "0.1", "123456.78", "-99999.9999"})
        for (const char* qzd : {"0", "0.00005", "-0.00015"}) {
            const std::string_view both[] = {jsje, qzd};
            const std::string text = fine->evaluate({jsje, qzd});
            EXPECT_EQ(fine->evaluateMoney(both), DecimalTextToCurrency(text)) << jsje << ", " << qzd;
        }
    const auto big = TCompiledFormula::compile("jsje*100000", names);
    const std::string_view huge[] = {"99999999999999", "0"};
    EXPECT_FALSE(big->evaluateMoney(huge));
    // A value beside a digit or a point (across blanks too) or another value, no variable at all,
    // or a text that may read as a number once the values are in: left to CalcFormula.
    for (const char* text : {"jsje5", "5 jsje", "jsje.5", "jsjeqzd", "jsje qzd", "100*2", "jsje", "-jsje", "1e5+jsje",
                             " jsje\n"})
        EXPECT_FALSE(TCompiledFormula::compile(text, names)) << text;
    // Only plain numbers go in.
    for (const char* value : {"12", "-12.5", "0.01", "7."})
        EXPECT_TRUE(TCompiledFormula::isPlainValue(value)) << value;
    for (const char* value : {"", "-", "1e5", "1.2.3", "+5", " 5", "abc", "--1"})
        EXPECT_FALSE(TCompiledFormula::isPlainValue(value)) << value;
}

// Random formulas of the dictionary's shapes (conditions, brackets, max(, signed numbers) with
// random amounts: every compiled result, failures included, is the replaced text's. 20,000
// formulas in four cases of 5,000, one seed each.
class CompiledFormulaSearch : public ::testing::TestWithParam<unsigned> {};

TEST_P(CompiledFormulaSearch, ACompiledFormulaGivesWhatTheReplacedTextGives) {
    const std::vector<std::string> names{"jsje", "qzd"};
    std::mt19937 random(GetParam());
    auto operand = [&]() -> std::string {
        switch (random() % 6) {
            case 0: return "jsje";
            case 1: return "qzd";
            case 2: return std::to_string(random() % 100000) + "." + std::to_string(random() % 100);
            case 3: return "0." + std::to_string(random() % 10000);
            case 4: return "-" + std::to_string(random() % 1000);
            default: return std::to_string(random() % 100000000);
        }
    };
    const char* const ops[] = {"+", "-", "*", "/", ">", "<", ">=", "<=", "=", "<>", "&", ":"};
    std::function<std::string(int)> formula = [&](int depth) -> std::string {
        std::string text = depth > 0 && random() % 3 == 0 ? "(" + formula(depth - 1) + ")" : operand();
        for (int k = 0, n = static_cast<int>(random() % 3); k < n; ++k) {
            text += ops[random() % std::size(ops)];
            if (depth > 0 && random() % 4 == 0)
                text += "max(" + formula(depth - 1) + "," + operand() + ")";
            else
                text += operand();
        }
        return text;
    };
    auto amount = [&]() -> std::string {
        std::string text = random() % 5 == 0 ? "-" : "";
        switch (random() % 4) {
            case 0: return text + std::to_string(random() % 100000000) + "." + std::to_string(10 + random() % 90);
            case 1: return text + std::to_string(random() % 1000000) + ".0" + std::to_string(random() % 10);
            case 2: return text + "9999999999999.9999";
            default: return text + std::to_string(random() % 100000);
        }
    };
    int compiledCount = 0, moneyCount = 0;
    for (int i = 0; i < 5000; ++i) {
        const std::string text = formula(2);
        const auto compiled = TCompiledFormula::compile(text, names);
        if (!compiled) continue;
        ++compiledCount;
        const std::string jsje = amount(), qzd = amount();
        const std::string replaced = replaceAllText(replaceAllText(text, "jsje", jsje), "qzd", qzd);
        const Outcome expected = outcomeOf([&] { return CalcFormula(replaced); });
        const Outcome got = outcomeOf([&] { return compiled->evaluate({jsje, qzd}); });
        ASSERT_EQ(got.raised, expected.raised) << text << " with " << jsje << ", " << qzd;
        ASSERT_EQ(got.text, expected.text) << text << " with " << jsje << ", " << qzd;
        // Straight to money: the text's money where it answers, and an answer for most.
        const std::string_view both[] = {jsje, qzd};
        if (const auto money = compiled->evaluateMoney(both)) {
            ++moneyCount;
            ASSERT_FALSE(expected.raised) << text << " with " << jsje << ", " << qzd;
            ASSERT_EQ(money, DecimalTextToCurrency(expected.text)) << text << " with " << jsje << ", " << qzd;
        }
    }
    EXPECT_GT(compiledCount, 1250);
    EXPECT_GT(moneyCount, compiledCount / 3);
}

INSTANTIATE_TEST_SUITE_P(Seeds, CompiledFormulaSearch, ::testing::Values(20261216u, 20261217u, 20261218u, 20261219u));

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
