// The filing-type and donation dictionaries: rows, captions, fixed codes set by the load, the
// donation ratios and the published properties.
#include <gtest/gtest.h>

#include <functional>

#include "codedict/factories_deduct.h"
#include "codedict/tests/dict_checks.h"
#include "kernel/intf/dicts_deduct.h"
#include "kernel/rtl/text.h"

namespace qwt {
namespace {

// Commas match the way the expected codes and names are written in ListCase.
std::string lines(IBaseCodeDict* d, void (IBaseCodeDict::*op)(std::string&)) {
    return replaceAll(test::textOf(d, op), "\r\n", ",");
}

std::string prop(IBaseCodeDict* d, const char* name) {
    auto bo = queryAs<IBusinessObject>(d);
    std::string out = "<none>";
    if (bo) bo->GetPropValueByName(name, out);
    return out;
}

TEST(DeductFiling, RowsCaptionsAndAliases) {
    // A maker per row returns the common base interface, which lets one loop check dictionaries of
    // different types. The donation list has no type id, so "" is expected there.
    const test::ListCase cases[] = {
        {"FQBALX", [] { return ComPtr<IBaseCodeDict>(NewFQBALXCodeDict()); }, "分期备案类型", "9008", "1,2,3,",
         "股票期权或认购股票个人所得税分期缴纳备案表,股权奖励个人所得税分期缴纳备案表,"
         "转增股本个人所得税分期缴纳备案表,"},
        {"YXLZJZE", [] { return ComPtr<IBaseCodeDict>(NewYXLZJZECodeDict()); }, "捐赠方式", "", "0,1,2,",
         "限额扣除,全额扣除,混合,"},
        {"DYBASBLB", [] { return ComPtr<IBaseCodeDict>(NewDYBASBLBCodeDict()); }, "递延纳税申报类型", "9012",
         "DYBA01,DYBA02,DYBA03,DYBA04,",
         "非上市公司递延纳税备案表,上市公司延期纳税备案表,技术成果投资入股递延纳税备案表,递延纳税情况年度报告表,"},
        {"DYBASJLB", [] { return ComPtr<IBaseCodeDict>(NewDYBASJLBCodeDict()); }, "递延纳税数据类型", "9013",
         "DYBA0101,DYBA0102,DYBA0103,DYBA0201,DYBA0202,DYBA0203,DYBA0301,DYBA0401,",
         "非上市公司-股票期权,非上市公司-股权奖励,非上市公司-限制性股票,上市公司-股票期权,上市公司-股权奖励,"
         "上市公司-限制性股票,技术成果投资入股,递延纳税情况年度报告表,"},
        {"DYBAJSCG", [] { return ComPtr<IBaseCodeDict>(NewDYBAJSCGCodeDict()); }, "递延纳税备案技术成果类型", "9014",
         "0,1,2,3,4,5,6,",
         "－请选择－,专利技术（含国防专利）,计算机软件著作权,集成电路布图设计专有权,植物新品种权,生物医药新品种,"
         "其他技术成果,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto d = c.make();
        ASSERT_TRUE(d);
        // An ASSERT inside the helper returns only from the helper; the wrapper ends the whole
        // test, so the row checks never run on a failed load.
        ASSERT_NO_FATAL_FAILURE(test::expectLoadsTwiceFromEmpty(d.get()));  // a reload gives the rows once
        EXPECT_EQ(lines(d.get(), &IBaseCodeDict::GetCodesText), c.codes);
        EXPECT_EQ(lines(d.get(), &IBaseCodeDict::GetNamesText), c.names);
        // These lists have no aliases of their own: the same expected text serves for names and
        // aliases.
        EXPECT_EQ(lines(d.get(), &IBaseCodeDict::GetAliasesText), c.names);
        test::expectCaptionAndTypeId(d.get(), c.caption, c.typeId);
    }
}

TEST(DeductFiling, DonationModesAndRatios) {
    auto d = NewYXLZJZECodeDict();
    // -1 marks "not found", because 0 is a real position: that of the first name once loaded.
    EXPECT_EQ(d->LZBLCode_HH(), -1);  // positions in the names: none before a load
    // The "x" must be overwritten with "" although no ratio is known yet.
    std::string ratio = "x";
    d->GetBLByDM("0", ratio);
    EXPECT_EQ(ratio, "");
    ASSERT_EQ(d->UpdateDict(0), 0);
    EXPECT_EQ(d->LZBLCode_30(), 0);
    EXPECT_EQ(d->LZBLCode_100(), 1);
    EXPECT_EQ(d->LZBLCode_HH(), 2);
    // "2", the mixed mode, is a known code and gives "0.00", whereas "3" is no row and gives "". A
    // caller can therefore tell a ratio of zero from an unknown code.
    const std::pair<const char*, const char*> ratios[] = {{"0", "0.30"}, {"1", "1.00"}, {"2", "0.00"}, {"3", ""}};
    for (const auto& [code, expected] : ratios) {
        d->GetBLByDM(code, ratio);
        EXPECT_EQ(ratio, expected) << code;
    }
    // The operation returns a number, while the property gives the same position as text.
    EXPECT_EQ(prop(d.get(), "LZBLCode_HH"), "2");
    // Clearing returns both the ratios and the positions to their state before the load.
    d->Clear();
    d->GetBLByDM("0", ratio);
    EXPECT_EQ(ratio, "");
    EXPECT_EQ(d->LZBLCode_30(), -1);
}

// Before the load text codes are "" and numeric ones 0. For the technology list 0 is also the code
// of the "－请选择－" row, so an unloaded code looks the same as no choice made.
TEST(DeductFiling, DeferredTaxCodesAreSetByTheLoad) {
    auto forms = NewDYBASBLBCodeDict();
    auto kinds = NewDYBASJLBCodeDict();
    auto tech = NewDYBAJSCGCodeDict();
    std::string out = "x";
    kinds->SSGS_XZXGP(out);
    EXPECT_EQ(out, "");
    EXPECT_EQ(tech->QTCG(), 0);
    ASSERT_EQ(forms->UpdateDict(0), 0);
    ASSERT_EQ(kinds->UpdateDict(0), 0);
    ASSERT_EQ(tech->UpdateDict(0), 0);

    using FormOp = void (IDYBASBLBCodeDict::*)(std::string&);
    // Pairing each operation with its code catches two codes that were swapped, which a check of
    // the row list alone would not show.
    const std::pair<FormOp, const char*> formCodes[] = {{&IDYBASBLBCodeDict::BALB_FSSGS, "DYBA01"},
                                                        {&IDYBASBLBCodeDict::BALB_SSGS, "DYBA02"},
                                                        {&IDYBASBLBCodeDict::BALB_JSRG, "DYBA03"},
                                                        {&IDYBASBLBCodeDict::BALB_NDBGB, "DYBA04"}};
    for (const auto& [op, code] : formCodes) {
        ((*forms).*op)(out);
        EXPECT_EQ(out, code);
    }
    using KindOp = void (IDYBASJLBCodeDict::*)(std::string&);
    // The first six characters of each code are the form it belongs to: "DYBA0203" is the third
    // kind under "DYBA02".
    const std::pair<KindOp, const char*> kindCodes[] = {
        {&IDYBASJLBCodeDict::FSSGS_GPQQ, "DYBA0101"}, {&IDYBASJLBCodeDict::FSSGS_GQJL, "DYBA0102"},
        {&IDYBASJLBCodeDict::FSSGS_XZXGP, "DYBA0103"}, {&IDYBASJLBCodeDict::SSGS_GPQQ, "DYBA0201"},
        {&IDYBASJLBCodeDict::SSGS_GQJL, "DYBA0202"},  {&IDYBASJLBCodeDict::SSGS_XZXGP, "DYBA0203"},
        {&IDYBASJLBCodeDict::JSRG_BASE, "DYBA0301"},  {&IDYBASJLBCodeDict::NDBGB, "DYBA0401"}};
    for (const auto& [op, code] : kindCodes) {
        ((*kinds).*op)(out);
        EXPECT_EQ(out, code);
        // Every fixed code is a row of the list.
        EXPECT_GE(kinds->IndexOfCode(code), 0) << code;
    }
    // Comparing all six at once shows the whole set of numbers when one is off.
    EXPECT_EQ((std::vector<int>{tech->JSZL(), tech->JSJZZ(), tech->JCDL(), tech->ZWPZ(), tech->SWYY(), tech->QTCG()}),
              (std::vector<int>{1, 2, 3, 4, 5, 6}));

    // Published under the names of the operations.
    EXPECT_EQ(prop(forms.get(), "BALB_SSGS"), "DYBA02");
    EXPECT_EQ(prop(kinds.get(), "SSGS_XZXGP"), "DYBA0203");
    // A numeric code is published as its decimal text.
    EXPECT_EQ(prop(tech.get(), "ZWPZ"), "4");

    // The prompt is an ordinary row of the list, found by its code "0" like the others.
    tech->GetNameByCode("0", out);
    EXPECT_EQ(out, "－请选择－");
    tech->GetCodeByName("植物新品种权", out);
    EXPECT_EQ(out, "4");
}

}  // namespace
}  // namespace qwt
