// The platform pension manager: reading the platform's records, loading the stored ones with
// their deduction state and filters.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "wagetax/core/tests/schedules/zbx_syylbx_fixture.h"
#include "wagetax/core/tests/support/checks.h"

namespace qwt::wagetax::test {

namespace {

using ZbxSyylbxManagerTest = ZbxSyylbxTest;

std::string zbxAliasOf(const std::string& code) {
    std::string alias;
    GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetAliasByCode(code, alias);
    return alias;
}

std::string zbxTextOf(IQWT_YKYJ_ZBXSYYLBXItem* item, const char* name) {
    std::string out;
    item->GetPropValueByName(name, out);
    return out;
}

TEST_F(ZbxSyylbxManagerTest, ReadsThePlatformsRecord) {
    const std::string alias = zbxAliasOf("201");
    ASSERT_FALSE(alias.empty());
    struct Case {
        nlohmann::json element;
        const char *zzlx, *ndbf, *ydbf, *ydpjbf, *bqkcje, *sbkcyf, *jfqz;
    };
    const Case cases[] = {
        {{{"zjlx", alias}, {"ydbf", "300"}, {"ydpjbf", "800"}, {"ndbf", "1234.5"}, {"jfzq", "2019-12-31"},
          {"sbkcyf", "2019-03-01"}},
         "201", "1234.5000", "300.0000", "800.0000", "1000.0000", "201903", "2019-12-31"},
        {{{"zjlx", alias}, {"ydbf", "300"}, {"jfqz", "2019-12-31"}}, "201", "0.0000", "300.0000", "0.0000", "300.0000",
         "201901", ""},
        {{{"zjlx", "NO-SUCH"}, {"ydbf", 12.34567}, {"ydpjbf", "abc"}}, "", "0.0000", "12.3457", "0.0000", "12.3457",
         "201901", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element.dump());
        nlohmann::json element = c.element;
        element["sxclsjid"] = "LS9";
        element["xm"] = "甲";
        element["zjhm"] = "110101199003070011";
        auto item = ZbxSyylbxFromDownload(element, WtEnv::Month);
        EXPECT_EQ(zbxTextOf(item.get(), "ZZLX"), c.zzlx);
        EXPECT_EQ(item->GetNDBF().toString(4), c.ndbf);
        EXPECT_EQ(item->GetYDBF().toString(4), c.ydbf);
        EXPECT_EQ(item->GetYDPJBF().toString(4), c.ydpjbf);
        EXPECT_EQ(item->GetBQKCJE().toString(4), c.bqkcje);
        EXPECT_EQ(zbxTextOf(item.get(), "SBKCYF"), c.sbkcyf);
        EXPECT_EQ(zbxTextOf(item.get(), "JFQZ"), c.jfqz);
        EXPECT_EQ(zbxTextOf(item.get(), "PushtotaxID"), "LS9");
        EXPECT_EQ(zbxTextOf(item.get(), "BDZT"), "01");
        EXPECT_EQ(zbxTextOf(item.get(), "NsrID"), "");
    }
}

TEST_F(ZbxSyylbxManagerTest, LoadsTheMonthWithItsDeductionStateAndFilters) {
    auto a = payee("ZBX001", "张三", "110101199003070011");
    a->SetGH("G001");
    payee("ZBX002", "李四", "110101199003070022");
    platformRow("ZBX001", "张三", "110101199003070011", "ZH001");
    platformRow("ZBX002", "李四", "110101199003070022", "ZH%02");
    platformRow("", "王五", "110101199003070033", "ZH003");
    platformRow("ZBX001", "张三", "110101199003070011", "ZH004", OtherAgent);
    // The first payee has a pension deduction in the annuity table only.
    income("QWT_YKYJ_NJLQMXB", "ZBX001", "200", "5000", "0110");
    income("QWT_YKYJ_GZXJB", "ZBX002", "0", "5000");

    struct Case {
        const char *xm, *account, *dkzt;
        std::vector<std::string> accounts;
    };
    const Case cases[] = {
        {"", "", "", {"ZH%02", "ZH001", "ZH003"}},
        {"", "", "1", {"ZH001"}},
        {"", "", "0", {"ZH%02", "ZH003"}},
        {"张", "", "", {"ZH001"}},
        {"", "%", "", {"ZH%02"}},  // the user's "%" is a character, not a wildcard
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.xm) + "|" + c.account + "|" + c.dkzt);
        ComPtr<IQWT_YKYJ_ZBXSYYLBXQueryCondition> condition;
        zbx_->NewQueryCondition(condition);
        condition->SetXM(c.xm);
        condition->SetSYYLZHBH(c.account);
        condition->SetDKZT(c.dkzt);
        ComPtr<IQWT_YKYJ_ZBXSYYLBXItems> items;
        ASSERT_EQ(zbx_->LoadObjects(items, condition.get(), nullptr), 0) << zbxError().second;
        std::vector<std::string> accounts;
        for (int i = 0; i < items->GetCount(); ++i) {
            ComPtr<IQWT_YKYJ_ZBXSYYLBXItem> item;
            items->GetItem(i, item);
            accounts.push_back(zbxTextOf(item.get(), "SYYLZHBH"));
        }
        std::sort(accounts.begin(), accounts.end());
        EXPECT_EQ(accounts, c.accounts);
    }
    ComPtr<IQWT_YKYJ_ZBXSYYLBXItems> items;
    ASSERT_EQ(zbx_->LoadObjects(items, nullptr, nullptr), 0);
    ComPtr<IQWT_YKYJ_ZBXSYYLBXItem> first;
    for (int i = 0; i < items->GetCount(); ++i) {
        items->GetItem(i, first);
        if (zbxTextOf(first.get(), "SYYLZHBH") == "ZH001") break;
    }
    EXPECT_EQ(zbxTextOf(first.get(), "GH"), "G001");
    EXPECT_EQ(zbxTextOf(first.get(), "DKZTCaption"), "已抵扣");
    EXPECT_EQ(first->GetNDBF().toString(2), "1234.50");
    EXPECT_EQ(zbxTextOf(first.get(), "SJXGSJ"), "2019-01-02 10:00:00");

    // Without the income tables to look in the loading refuses.
    ComPtr<IStringList> none;
    GetListFactory()->NewStringList(none);
    zbx_->SetSDXMTables(none.get());
    EXPECT_EQ(zbx_->LoadObjects(items, nullptr, nullptr), -1);
    EXPECT_EQ(zbxError(), std::make_pair(1, std::string("查询数据异常，请联系软件开发商。")));
}

}  // namespace

}  // namespace qwt::wagetax::test
