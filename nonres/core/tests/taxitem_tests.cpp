// The non-resident record base: key, payee link, message list, tag, copy and clearing.
#include <gtest/gtest.h>

#include "nonres/core/records/taxitem.h"
#include "nonres/core/records/taxitem_once.h"
#include "nonres/core/records/taxitem_wages.h"
#include "nonres/core/tests/support/nrenv.h"

namespace qwt::nonres::test {
namespace {

// Checks the environment before each case and makes filled but uncalculated records. A null payee
// leaves the record with neither a payee id nor a link.
class FJMTaxItemTest : public ::testing::Test {
protected:
    void SetUp() override { QWT_REQUIRE_NRENV(); }
    ComPtr<TQWT_FJM_TaxItem> record(INsrItem* payee, const char* sdxm, const char* sre) {
        auto r = makeCom<TQWT_FJM_TaxItem>();
        fillRecord(*r, payee, sdxm, money(sre));
        return r;
    }
};

TEST_F(FJMTaxItemTest, KeyJoinsAgentPayeeMonthAndItem) {
    auto r = makeCom<TQWT_FJM_TaxItem>();
    std::string key;
    r->GetUniqueKey(key);
    // An unset record still has the three separators: agent 0, then three empty texts.
    EXPECT_EQ(key, "0___");
    r->SetKJYWRID(12);
    r->SetNSRID("ABC");
    r->SetSDYF("202001");
    r->SetSDXM("0102");
    r->GetUniqueKey(key);
    EXPECT_EQ(key, "12_ABC_202001_0102");
    // A new record has an id of its own.
    std::string a, b;
    r->GetWYID(a);
    makeCom<TQWT_FJM_TaxItem>()->GetWYID(b);
    EXPECT_FALSE(a.empty());
    EXPECT_NE(a, b);
}

// Pins the exact order of the published names, so inserting, renaming or moving a property in the
// base list fails here for the derived records as well.
TEST_F(FJMTaxItemTest, PublishedPropertiesInTheirOrder) {
    auto names = [](IBusinessObject* o) {
        std::string all, name;
        for (int i = 0; i < o->GetPropCount(); ++i) {
            o->GetPropName(i, name);
            all += (i ? "," : "") + name;
        }
        return all;
    };
    const std::string base =
        "KJYWRID,Nsr,GH,XM,ZZLX,ZZHM,GJ,NSRID,SDXM,QSRQ,ZZRQ,SDYF,KJYF,SRE,MSSD,SREHS,SJJZE,JZLX,ZYKCDJZE,"
        "ZYKCJZE_SX,KCJJCXMHJ,YNSSDE,JCFY,QT,SQKCXMHJ,MSXMHJ,SL,SSKCS,YNSE,JMSE,YINGKJSE,YKJSE,YBTSE,BZ,SJLY,Tag,"
        "ExcelContent,ErrorMsg,WYID,XDJM";
    EXPECT_EQ(names(makeCom<TQWT_FJM_TaxItem>().get()), base);
    // Derived records append their own names after the base list; the base names keep their
    // positions.
    EXPECT_EQ(names(makeCom<TQWT_FJM_TaxItemWJRYSYJJ>().get()), base + ",YXKCSF,SYGS,JNTS,JWTS,JNZF,JWZF,GZTS,SRZE");
    EXPECT_EQ(names(makeCom<TQWT_FJM_TaxItemGPQQXQSR>().get()),
              base + ",LJXQSR,GDYFS,BCYNSSDE,SYGS,JNTS,JWTS,JNZF,JWZF,GZTS,SRZE");
    // GJ is read only; SDXM is written through the record's (virtual) setter.
    auto r = makeCom<TQWT_FJM_TaxItem>();
    EXPECT_EQ(r->GetPropDataTypeByName("SRE"), 3);
    EXPECT_EQ(r->GetPropDataTypeByName("QSRQ"), 4);
    r->SetPropValueByName("SDXM", "0102");
    std::string sdxm;
    r->GetSDXM(sdxm);
    EXPECT_EQ(sdxm, "0102");
}

TEST_F(FJMTaxItemTest, LinkedPayeeWinsOverTheStoredCopyAndTheLoaderIsAskedOnce) {
    auto payee = NewPayee("P-LINK", "李四");
    auto r = record(payee.get(), "0102", "1000");
    // Written while a payee is linked, the name goes into the record's own copy but stays hidden
    // behind the payee's. It shows up below, once the link is removed.
    r->SetXM("旧名字");
    std::string xm;
    r->GetXM(xm);
    EXPECT_EQ(xm, "李四");
    // Reading by property name has to give the linked payee's name too, not the stored copy.
    r->GetPropValueByName("XM", xm);
    EXPECT_EQ(xm, "李四");
    r->SetNsr(nullptr);
    r->GetXM(xm);
    EXPECT_EQ(xm, "旧名字");

    // A loader that finds nobody is asked once; both answers are none.
    auto lone = makeCom<TQWT_FJM_TaxItem>();
    lone->SetNSRID("NOBODY-HERE");
    lone->SetNsrLoader(&LookupPayee);
    // The lookup counter is shared and keeps running, so only the difference counts. Two GetNsr
    // calls may add just one, which means the record remembers that the search found nobody.
    const int before = LookupCalls();
    ComPtr<INsrItem> found;
    lone->GetNsr(found);
    EXPECT_FALSE(found);
    lone->GetNsr(found);
    EXPECT_FALSE(found);
    EXPECT_EQ(LookupCalls() - before, 1);
}

// Follows two properties through AddError. SRE gets two errors and a hint: the second error
// replaces the text, the hint changes nothing. QT goes from hint to error. Five calls leave two
// messages, in the order their properties first appeared.
TEST_F(FJMTaxItemTest, OneMessagePerPropertyAndAnErrorOverAHintBlocks) {
    auto r = makeCom<TQWT_FJM_TaxItem>();
    r->AddError("SRE", "第一", "3", false);
    r->AddError("SRE", "第二", "4", false);
    r->AddError("SRE", "提示", "5", true);  // a hint never replaces
    r->AddError("QT", "其他提示", "6", true);
    r->AddError("QT", "其他错误", "7", false);  // an error over a hint: its text and type
    const auto list = messages(r.get());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["PropName"], "SRE");
    EXPECT_EQ(list[0]["ErrorMsg"], "第二");
    // Replacing a message keeps the row id of the first call: SRE stays at "3" though the second
    // error came with "4", and QT below stays at "6" though its error came with "7".
    EXPECT_EQ(list[0]["RowId"], "3");
    EXPECT_EQ(list[0]["Type"], "Error");
    EXPECT_EQ(list[1]["ErrorMsg"], "其他错误");
    EXPECT_EQ(list[1]["RowId"], "6");
    EXPECT_EQ(list[1]["Type"], "Error");
    std::string first;
    r->GetFirstError(first);
    EXPECT_EQ(first, "第二");
    // Both an empty list and an empty text mean that there is no error, and the getter must
    // overwrite what the variable held before.
    r->SetErrorMsg("[]");
    r->GetFirstError(first);
    EXPECT_EQ(first, "");
    r->SetErrorMsg("");
    r->GetFirstError(first);
    EXPECT_EQ(first, "");
    // A text that is no list is kept as the first message, not thrown across the interface.
    r->SetErrorMsg("旧的说明");
    r->GetFirstError(first);
    EXPECT_EQ(first, "旧的说明");
    r->AddError("SRE", "新", "1", false);
    // The plain text has become an error without a property name, so the later SRE error is added
    // after it instead of replacing it.
    EXPECT_EQ(messageLines(r.get()), (std::vector<std::string>{"|Error|旧的说明", "SRE|Error|新"}));
    // The index is counted from zero: QT is at 0, SRE at 1.
    EXPECT_EQ(TQWT_FJM_TaxItem::IndexOfErrorProp(R"([{"PropName":"QT"},{"PropName":"SRE"}])", "SRE"), 1);
}

TEST_F(FJMTaxItemTest, TagValuesAndUserChangedProperties) {
    auto r = makeCom<TQWT_FJM_TaxItem>();
    r->SetTagValue("SAVETYPE", "INSERT");
    r->SetTagValue("COL_USERCHANGE", "SRE,QT");
    std::string v;
    // Tag names are found whatever their case: stored as SAVETYPE, read as savetype.
    r->GetTagValue("savetype", v);
    EXPECT_EQ(v, "INSERT");
    EXPECT_EQ(r->HasTagValue("SAVETYPE"), 1);
    r->DeleteTagValue("SAVETYPE");
    EXPECT_EQ(r->HasTagValue("SAVETYPE"), 0);
    std::string tag;
    r->GetTag(tag);
    // UserChangeProp looks in the comma-separated COL_USERCHANGE entry of the tag text: QT is in
    // "SRE,QT", MSSD is not. The entry has to survive the deletion of SAVETYPE above.
    EXPECT_TRUE(r->UserChangeProp(tag, "QT"));
    EXPECT_FALSE(r->UserChangeProp(tag, "MSSD"));
    r->ClearTag();
    r->GetTag(tag);
    EXPECT_EQ(tag, "");
}

TEST_F(FJMTaxItemTest, CopyKeepsOwnNationalityUnlessTheSourceHasAPayee) {
    auto source = record(nullptr, "0102", "1000");
    source->SetQT(money("10"));
    auto target = makeCom<TQWT_FJM_TaxItem>();
    target->CopyFrom(source.get());
    EXPECT_EQ(target->GetQT(), money("10"));
    EXPECT_EQ(target->GetSRE(), money("1000"));
    // Starts as "-" so that the empty result shows the getter wrote it.
    std::string gj = "-";
    target->GetGJ(gj);
    EXPECT_EQ(gj, "");  // GJ has no write accessor: never copied

    auto payee = NewPayee("P-COPY", "王五");
    auto withPayee = record(payee.get(), "0102", "1000");
    // The same target is copied into again. Since GJ itself is not copied, the 156 can only have
    // come with the source's payee.
    target->CopyFrom(withPayee.get());
    target->GetGJ(gj);
    EXPECT_EQ(gj, "156");
}

// Fills fields of both sorts before clearing. Item, income, computed tax, messages and loader must
// go, while JCFY and QT keep their 5000 and 30.
TEST_F(FJMTaxItemTest, ClearDataKeepsTheDeductionsAndEmptiesTheItem) {
    auto r = record(nullptr, "0102", "1000");
    r->SetJCFY(money("5000"));
    r->SetQT(money("30"));
    r->SetYNSE(money("12"));
    // The message text and the loader are given values first; otherwise the checks for empty below
    // would pass even if ClearData left them alone.
    r->SetErrorMsg("[]");
    r->SetNsrLoader(&LookupPayee);
    r->ClearData();
    std::string sdxm, err;
    r->GetSDXM(sdxm);
    r->GetErrorMsg(err);
    EXPECT_EQ(sdxm, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(r->GetSRE(), Currency());
    EXPECT_EQ(r->GetYNSE(), Currency());
    EXPECT_EQ(r->GetJCFY(), money("5000"));
    EXPECT_EQ(r->GetQT(), money("30"));
    EXPECT_EQ(r->GetNsrLoader(), nullptr);
}

}  // namespace
}  // namespace qwt::nonres::test
