// The query views against the stand-in: the declaration query's two-level rows of two income
// families, its span and floor rules and the request it sends; the detail dialog's paging and its
// form export read back by openpyxl; amendment (the restricted-share tip skipped only during
// StartAmend, a failure without text told as a failure) and invalidation from the query; the
// per-person query's statement export and its provider's error information; the small rules.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/tests/support/tempfolder.h"
#include "platform/hostsvc/query/register.h"
#include "query/core/queryactions.h"
#include "query/core/queryexports.h"
#include "query/views/queryviews.h"
#include "query/views/viewentry.h"
#include "testing/support/python.h"
#include "viewfw/controls/dateedit.h"
#include "viewfw/grid/vstviewer.h"
#include "wagetax/views/tests/viewsfixture.h"

namespace qwt::query::views::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using qwt::testsupport::PythonWith;
using qwt::testsupport::RunPythonScript;
using qwt::testsupport::TestEnv;
using qwt::testsupport::TestNet;
using qwt::wagetax::views::test::ViewsTest;

// Builds one record of the declaration query's answer. The head count goes in as text like the
// amounts, and sblx is fixed to 正常申报. There is no sbzt key, so a test that needs a state, another
// kind or another time overwrites those keys in the returned object. ywwym is joined from the
// taxpayer's number, BM001 and the serial, so it changes with sblsh.
json declarationRow(const char* sdyf, const char* ywlx, const char* name, int sbrc, const char* income,
                    const char* tax, const char* sblsh, const char* sbxh) {
    return {{"sdyf", sdyf},     {"sbbmc", name},  {"sblx", "正常申报"}, {"sbrc", std::to_string(sbrc)},
            {"bqsrhjhj", income}, {"ybtsehj", tax}, {"sbsj", "2024-02-10 10:00:00"}, {"sblsh", sblsh},
            {"jyqdmc", "扣缴客户端"}, {"sbxh", sbxh}, {"sfyz", "1"}, {"ywlxDm", ywlx},
            {"ywwym", std::string(TestNet::Djxh) + "_BM001_" + sblsh}};
}

json detailRow(int i, const char* item) {
    return {{"NSRXM", "员工" + std::to_string(i)}, {"SFZJLXDM", "201"}, {"SFZJHM", "11010119900101" + std::to_string(1000 + i)},
            {"SDXM", item}, {"BQSRE", std::to_string(1000 * i) + ".00"}, {"LJSRE", "5000.00"}, {"YBTSE", "10.00"}};
}

// A declaration manager that only records what the query's amendment asks of it.
class RecordingDeclareManager : public ComObject<IQWT_DeclareManager> {
public:
    // What StartAmend returns. The test sets -1 for a failure and 0 for a success before it clicks
    // the button.
    std::int32_t amendResult = 0;
    // Starts as "unset" so that three cases stay apart: StartAmend was never called ("unset"), it
    // ran without the shared value ("absent"), or it ran with a value.
    std::string tipDuringAmend = "unset";
    // The one declaration this manager knows. GetDeclareInfo and LoadData both hand it out
    // whatever month or key is asked for, so the test must fill it before the view looks a return
    // up.
    ComPtr<IQWT_DeclareInfo> record;

    std::int32_t Init() override { return 0; }
    void GetSDYF(std::string& out) override { out.clear(); }
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = nullptr; }  // no reason: a bare failure
    void GetDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) override { out = record; }
    void SetSDYF(const std::string&) override {}
    void NewDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) override { out = nullptr; }
    void NewDeclareInfos(ComPtr<IQWT_DeclareInfos>& out) override { out = nullptr; }
    std::int32_t SaveDeclareInfo(IQWT_DeclareInfo*) override { return 0; }
    void LoadData(const std::string&, ComPtr<IQWT_DeclareInfo>& out) override { out = record; }
    std::int32_t LoadDataList(std::int32_t, ComPtr<IQWT_DeclareInfos>&) override { return 0; }
    std::int32_t Declare(IQWT_DeclareInfo*, IProgressView*) override { return -1; }
    std::int32_t FeedBack(IQWT_DeclareInfo*, IProgressView*) override { return -1; }
    std::int32_t StartAmend(IQWT_DeclareInfo*, IProgressView*) override {
        // The shared value has to be read inside the call. The view takes it away again once
        // StartAmend returns, so a later look could not show whether it was set in time.
        tipDuringAmend = sharedValue();
        return amendResult;
    }
    std::int32_t RevokeAmend(IQWT_DeclareInfo*, IProgressView*) override { return -1; }
    std::int32_t InvalidDeclare(IQWT_DeclareInfo*, IProgressView*) override { return -1; }
    bool IsDeclared() override { return true; }
    bool CanDeclare() override { return false; }
    void ResetDeclareInfo() override {}
    bool GenerateQueryFile(IQWT_DeclareInfo*, std::string&, std::int32_t) override { return false; }
    std::int32_t GenerateReport(IQWT_DeclareInfo*, const std::string&, IProgressView*) override { return -1; }
    std::int32_t CanDeclareEx(IProgressView*, const std::string&) override { return -1; }
    std::int32_t GetTaxPaymentResult(IQWT_DeclareInfo*, IProgressView*) override { return -1; }
    std::int32_t LoadAllNsridListBySDYF(const std::string&, ComPtr<IStringList>&, IProgressView*) override { return -1; }
    std::int32_t IsDeclaredNextSDYF(IQWT_DeclareInfo*) override { return -1; }
    void GetNormalDeclareByAmend(IQWT_DeclareInfo*, ComPtr<IQWT_DeclareInfo>& out) override { out = nullptr; }

    // Reads the skip-tip entry from the global values of the service factory. "absent" covers a
    // null list as well as a list without the name, so the result is a plain text to compare in
    // each case.
    static std::string sharedValue() {
        ComPtr<INamedStringList> values;
        if (auto f = GetServiceFactory()) f->GetGlobalValues(values);
        if (!values || values->IndexOf("XSG_AMEND_SKIPTIP") < 0) return "absent";
        std::string v;
        values->GetValueByName("XSG_AMEND_SKIPTIP", 0, v);
        return v;
    }
};

class QueryViewTest : public ViewsTest {
protected:
    // The base set-up comes first because the registration below uses the service factory. The
    // months are set again for each test, so one test's choice does not carry into the next.
    void SetUp() override {
        ViewsTest::SetUp();
        // A function static outlives the fixture object, which is built anew for each test. The
        // query manager is therefore registered once per process and not once per test.
        static bool registered = false;
        if (!registered) {
            RegisterQueryManager(GetServiceFactory().get());
            registered = true;
        }
        TestEnv::get().setMonths("202402", "202402");
    }
    void TearDown() override {
        // view_ is a QPointer, so it reads as null if the widget has already been destroyed, and
        // deleting null does nothing. The view goes before the base class tears down what it was
        // opened in.
        delete view_;
        ViewsTest::TearDown();
    }

    // Opens the view through the library's entry function, the way the host does, and keeps it in
    // view_ so that TearDown deletes it. The result can be null, hence the ASSERT_TRUE after each
    // call.
    TFrm_QueryReport* openQuery() {
        auto* view = openEmbedded<TFrm_QueryReport>(&InternalViewCenter, "11-01-00-00", "");
        view_ = view;
        return view;
    }
    void search(TFrm_QueryReport* view, TDateTime from, TDateTime to) {
        view->edtSKSSQQ->SetDate(from);
        view->edtSKSSQZ->SetDate(to);
        // A real click is sent instead of calling Search(), so the connection of the button is
        // tested too. The click is delivered before this returns, and the callers read the rows
        // straight afterwards.
        QTest::mouseClick(view->btnSearch, Qt::LeftButton);
    }
    // Selects the node that carries the given row, whether it is a period or a return below one. A
    // row that is not in the tree is recorded as a failure, but the test goes on, so the click
    // that follows would act on the old selection.
    void selectRow(TFrm_QueryReport* view, TDeclareReportInfo* row) {
        auto* tree = view->Grid()->MainTree();
        for (int i = 0; i < tree->RootNodeCount(); ++i) {
            grid::TVSTNode* top = tree->Model()->TopNode(i);
            // Step 0 looks at the top node and step c at child c - 1. For a row with an empty
            // DetailList that makes the top node and its first eight children; a return further
            // down its month would not be found.
            for (int c = 0; c <= static_cast<int>(row->DetailList.size()) + 8; ++c) {
                grid::TVSTNode* n = c == 0 ? top : tree->Model()->ChildNode(top, c - 1);
                // The row is compared as its interface pointer. In a class with several bases that
                // address can differ from the address of the object, so the cast belongs to the
                // comparison.
                if (n && n->Data() == static_cast<IDeclareReportInfo*>(row)) {
                    // ClearAndSelect drops the earlier selection, so the actions that work on the
                    // selected row see this one alone.
                    tree->selectionModel()->select(tree->Model()->IndexOf(n),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                    return;
                }
            }
        }
        ADD_FAILURE() << "row not shown";
    }
    // Column 1 is the head count, 2 the income and 3 the tax. Any other number falls through to
    // the tax as well, so only 1 to 3 make sense here.
    static std::string text(const TDeclareReportInfo& r, int column) {
        switch (column) {
            case 1: return std::to_string(r.SBRC);
            case 2: return r.DQSRE.toString(2);
            default: return r.YBTSE.toString(2);
        }
    }

    QPointer<QWidget> view_;
    qwt::test::TempFolder tmp_{"query_views_"};
    // Must stay declared after tmp_: members are initialised in the order of declaration, and this
    // one takes its path from the folder.
    fs::path dir_ = tmp_.path();
};

// ---- the declaration query -----------------------------------------------------------------------

TEST_F(QueryViewTest, APeriodWithTwoFamiliesShowsOneGroupRowWithItsReturnsNewestPeriodFirst) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(TestNet::get().putState(
        std::string("query.records.") + TestNet::Djxh,
        json::array({declarationRow("202401", "A061005019", "综合所得预扣预缴表", 2, "10000.00", "300.00", "S1", "X1"),
                     declarationRow("202401", "A061005018", "分类所得代扣代缴表", 1, "500.00", "100.00", "S2", "X2"),
                     declarationRow("202403", "A061005019", "综合所得预扣预缴表", 1, "800.00", "0.00", "S3", "X3")})));
    auto* view = openQuery();
    ASSERT_TRUE(view);
    search(view, encodeDate(2024, 1, 1), encodeDate(2024, 12, 31));
    // The provider counts periods, not returns: three records in two months give 2.
    ASSERT_EQ(view->Provider().Count(), 2) << ::testing::PrintToString(ui().messages());
    // The request carries both dates as epoch milliseconds of local midnights.
    const std::string body = TestNet::get().lastRequest().value("body", std::string());
    EXPECT_NE(body.find("\"skssqq\":" + std::to_string(EpochMsOfLocalDate(encodeDate(2024, 1, 1)))), std::string::npos)
        << body;
    EXPECT_NE(body.find("\"skssqz\":" + std::to_string(EpochMsOfLocalDate(encodeDate(2024, 12, 31)))), std::string::npos);

    // ShownRows flattens the tree from top to bottom. Index 0 is 202403 and 1 its return; 2 is
    // 202401, with 3 and 4 its two returns.
    const auto rows = view->ShownRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0]->SDYF, "202403");
    EXPECT_TRUE(rows[0]->IsPeriodRow());
    EXPECT_EQ(rows[2]->SDYF, "202401");
    // The month adds up both families: 2 + 1 persons, 10000.00 + 500.00 of income and 300.00 +
    // 100.00 of tax.
    EXPECT_EQ(text(*rows[2], 1), "3");
    EXPECT_EQ(text(*rows[2], 2), "10500.00");
    EXPECT_EQ(text(*rows[2], 3), "400.00");
    EXPECT_EQ(rows[3]->BBLB, "SB0701");
    EXPECT_EQ(rows[4]->BBLB, "SB0702");
    // The record was sent without an sbzt, and the row still shows a successful declaration: that
    // is what a return with no state of its own is taken as.
    EXPECT_EQ(rows[4]->SBZT, "申报成功");
    EXPECT_TRUE(rows[4]->WYSBH.empty());
    auto* tree = view->Grid()->MainTree();
    EXPECT_EQ(tree->NodeText(tree->Model()->TopNode(1), 0).toStdString(), "2024年01月");
    EXPECT_EQ(tree->NodeText(tree->Model()->ChildNode(tree->Model()->TopNode(1), 1), 7).toStdString(), "申报成功");
    EXPECT_EQ(tree->NodeText(tree->Model()->ChildNode(tree->Model()->TopNode(1), 1), 8).toStdString(), "查看明细");

    // A period row's "查看明细" is refused with the fixed text.
    ui().clear();
    view->ShowDetailOf(rows[0]);
    EXPECT_EQ(ui().messages().back(),
              "不支持查看该笔申报记录（一般支持查看正常申报时申报日期为2019年9月及之后的申报明细）。");
}

TEST_F(QueryViewTest, AMonthShowsTheReturnThatStandsOverEveryReturnAndEachFigureFitsItsCell) {
    QWT_REQUIRE_VIEWSENV();
    // March holds a return and its amendment with nearly the same figures. If both were counted,
    // the month would show 46 persons and 1044511.00 instead of 23 and 525755.50.
    json normal = declarationRow("202403", "A061005019", "综合所得预扣预缴表", 23, "518755.50", "17300.42", "S1", "X1");
    json amendment = declarationRow("202403", "A061005019", "综合所得预扣预缴表", 23, "525755.50", "17450.42", "S2", "X2");
    amendment["sblx"] = "更正申报";
    amendment["sbsj"] = "2024-04-20 15:30:00";
    amendment["sbzt"] = "申报成功";
    // The long figures are there for the column widths checked further down; they are also what
    // February must show once the invalidated return is left out.
    json large = declarationRow("202402", "A061005018", "分类所得代扣代缴表", 123456, "98765432109.87",
                                "19753086421.97", "S3", "X3");
    json invalidated = declarationRow("202402", "A061005018", "分类所得代扣代缴表", 5, "5000.00", "1000.00", "S4", "X4");
    invalidated["sbzt"] = "申报成功,作废成功";
    const std::string records = std::string("query.records.") + TestNet::Djxh;
    ASSERT_TRUE(TestNet::get().putState(records, json::array({normal, amendment, large, invalidated})));
    auto* view = openQuery();
    ASSERT_TRUE(view);
    search(view, encodeDate(2024, 1, 1), encodeDate(2024, 12, 31));
    const auto rows = view->ShownRows();
    ASSERT_EQ(rows.size(), 6u) << ::testing::PrintToString(ui().messages());
    auto* tree = view->Grid()->MainTree();
    auto* model = tree->Model();
    // A child of -1 stands for the period row itself; 0 and up are the returns below it.
    auto cell = [&](int top, int child, int column) {
        grid::TVSTNode* node = child < 0 ? model->TopNode(top) : model->ChildNode(model->TopNode(top), child);
        return tree->NodeText(node, column).toStdString();
    };
    // March counts its amendment alone; both returns are listed with their kind and state.
    EXPECT_EQ(cell(0, -1, 1), "23");
    EXPECT_EQ(cell(0, -1, 2), "525755.50");
    EXPECT_EQ(cell(0, -1, 3), "17450.42");
    EXPECT_EQ(cell(0, 0, 4), "正常申报");
    EXPECT_EQ(cell(0, 1, 4), "更正申报");
    EXPECT_EQ(cell(0, 0, 7), "申报成功");
    // Stands marks the return that counts for its month. The first return is superseded by the
    // amendment, so it stays in the list but adds nothing to the period row.
    EXPECT_FALSE(rows[1]->Stands);
    EXPECT_TRUE(rows[2]->Stands);
    // February does not count its invalidated return.
    EXPECT_EQ(cell(1, -1, 1), "123456");
    EXPECT_EQ(cell(1, -1, 2), "98765432109.87");
    EXPECT_EQ(cell(1, 1, 7), "申报成功,作废成功");
    EXPECT_EQ(cell(1, -1, 7), "--");

    // Every figure, time and state is shown whole in the font the cells are painted in.
    int checked = 0;
    for (int top = 0; top < tree->RootNodeCount(); ++top)
        for (int child = -1; child < static_cast<int>(rows[top == 0 ? 0 : 3]->DetailList.size()); ++child)
            for (int column : {1, 2, 3, 6, 7}) {
                const std::string text = cell(top, child, column);
                EXPECT_FALSE(tree->TextCutInColumn(column, QString::fromStdString(text)))
                    << text << " in a column " << tree->columnWidth(column) << " wide";
                ++checked;
            }
    // Two months of three rows each, with five columns measured, make 30. Without this count, an
    // empty DetailList would let the loops pass having checked too little.
    EXPECT_EQ(checked, 30);

    // The exported list says the same, each return with its state.
    const std::string file = (dir_ / "申报记录").string();
    ui().answerFile(file);
    ui().clear();
    view->Export();
    ASSERT_EQ(ui().messages().back(), "导出成功。");
    // Without openpyxl only this comparison is left out and the test goes on, since the refusal
    // below does not need the workbook. Sheet rows 5 to 10 hold the six rows of the grid in the
    // same order.
    if (const std::string python = PythonWith("openpyxl"); !python.empty())
        EXPECT_EQ(RunPythonScript(python, dir_,
                                  "import sys, openpyxl\n"
                                  "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                  "for r in range(5, 11): print(*(ws.cell(r, c).value for c in (1, 3, 4, 9)))\n",
                                  "'" + file + ".xlsx'"),
                  "202403 23 525755.50 --\n202403 23 518755.50 申报成功\n202403 23 525755.50 申报成功\n"
                  "202402 123456 98765432109.87 --\n202402 123456 98765432109.87 申报成功\n"
                  "202402 5 5000.00 申报成功,作废成功\n");

    // An amount that does not read refuses the answer, says which, and keeps the rows shown.
    json unreadable = normal;
    // The last character is a letter O, not a zero. The message must quote the text as it came, so
    // that the wrong character can be found.
    unreadable["bqsrhjhj"] = "518,755.5O";
    ASSERT_TRUE(TestNet::get().putState(records, json::array({unreadable})));
    ui().clear();
    search(view, encodeDate(2024, 1, 1), encodeDate(2024, 12, 31));
    ASSERT_EQ(ui().messages().size(), 1u);
    EXPECT_EQ(ui().messages()[0],
              "税款所属期2024年03月【综合所得预扣预缴表】（申报流水号S1）的当期收入【518,755.5O】不是有效的金额，"
              "查询结果未采用。");
    // The server state now holds a single record, so six rows can only be those of the earlier
    // answer.
    EXPECT_EQ(view->ShownRows().size(), 6u);
}

TEST_F(QueryViewTest, ASpanOfThirteenMonthsOrAnEndBeforeTheStartIsMarkedAndNotSent) {
    QWT_REQUIRE_VIEWSENV();
    auto* view = openQuery();
    ASSERT_TRUE(view);
    // The number of query requests so far. Comparing with it later shows whether a refused search
    // was really held back, whatever other tests have sent before.
    const int before = TestNet::get().postCount("NQ201");
    search(view, encodeDate(2019, 1, 1), encodeDate(2020, 2, 1));
    EXPECT_EQ(view->edtSKSSQQ->EditControl()->HintText().toStdString(), "所属期跨度不能超过12个月");
    EXPECT_EQ(view->edtSKSSQZ->EditControl()->HintText().toStdString(), "所属期跨度不能超过12个月");
    // The second search also has to clear the first one's marks: the end date carried the span
    // text a moment ago and must now be empty, because only the start date is marked for a
    // reversed period.
    search(view, encodeDate(2024, 5, 1), encodeDate(2024, 3, 1));
    EXPECT_EQ(view->edtSKSSQQ->EditControl()->HintText().toStdString(), "[税款所属期起]不能大于[税款所属期止]");
    EXPECT_TRUE(view->edtSKSSQZ->EditControl()->HintText().isEmpty());
    EXPECT_EQ(TestNet::get().postCount("NQ201"), before);
    search(view, encodeDate(2019, 1, 1), encodeDate(2020, 1, 1));  // twelve months and a day: taken
    EXPECT_TRUE(view->edtSKSSQQ->EditControl()->HintText().isEmpty());
    EXPECT_EQ(TestNet::get().postCount("NQ201"), before + 1);
}

TEST(QueryRules, SpansPicksCodesAndPageSizes) {
    struct Span {
        TDateTime from, to;
        int months;
    };
    // The expected values agree with dividing the days by a mean month of 30.4375 and cutting the
    // rest: 365 days give 11.99, so 11, and 396 days give 13.01, so 13. One month more in the
    // calendar can thus raise the result by two, which is why the limit of twelve lets 2020-01-01
    // pass.
    for (const Span& s : {Span{encodeDate(2019, 1, 1), encodeDate(2020, 1, 1), 11},
                          Span{encodeDate(2019, 1, 1), encodeDate(2020, 2, 1), 13},
                          Span{encodeDate(2024, 1, 1), encodeDate(2024, 12, 31), 11}})
        EXPECT_EQ(SpanMonths(s.from, s.to), s.months);
    // A fixed day keeps the result independent of the clock. December 2018 lies below the floor
    // and July lies after the current month; June itself is accepted although it has not ended.
    const TDateTime today = encodeDate(2024, 6, 15);
    EXPECT_FALSE(MonthPickAccepted(encodeDate(2018, 12, 1), today));
    EXPECT_FALSE(MonthPickAccepted(encodeDate(2024, 7, 1), today));
    EXPECT_TRUE(MonthPickAccepted(encodeDate(2024, 6, 1), today));
    // A code is six digits, with a leading zero allowed and all zeros refused. The two signed
    // texts are six characters long and would pass a check that only looked at the length and read
    // a number.
    for (const auto& [code, ok] : std::initializer_list<std::pair<const char*, bool>>{
             {"012345", true}, {"000000", false}, {"12345", false}, {"12a456", false}, {"-12345", false}, {"+12345", false}})
        EXPECT_EQ(IsValidSmsCode(code), ok) << code;
    // Text that is no number, zero and anything above 10000 all fall back to 1000, while 10000
    // itself is still taken. The fallback alone does not tell why, so PageSizeAboveCap answers
    // separately whether the cap message is due.
    for (const auto& [typed, size] : std::initializer_list<std::pair<const char*, int>>{
             {"20000", 1000}, {"0", 1000}, {"abc", 1000}, {"10000", 10000}, {"2", 2}})
        EXPECT_EQ(PageSizeOf(typed), size) << typed;
    EXPECT_TRUE(PageSizeAboveCap("20000"));
    // An old ending is completed with an x and keeps its letter case; a name without an ending
    // gets .xlsx in full.
    EXPECT_EQ(WorkbookFileName("/tmp/a.XLS"), "/tmp/a.XLSx");
    EXPECT_EQ(WorkbookFileName("/tmp/a"), "/tmp/a.xlsx");
}

TEST(QueryRules, TheFirstMonthOf2019AtUtcPlus8IsSentAsItsEpochMilliseconds) {
    const char* old = std::getenv("TZ");
    // The text is copied because the pointer from getenv may no longer be valid after setenv.
    // Later on, old serves only to tell whether the variable was set at all.
    const std::string saved = old ? old : "";
    ::setenv("TZ", "CST-8", 1);
    ::tzset();
    // In a TZ text the sign counts westwards, so CST-8 means eight hours ahead of UTC. Midnight of
    // 2019-01-01 there is 16:00 UTC on 2018-12-31, which is 1546300800 - 28800 = 1546272000
    // seconds.
    const auto ms = EpochMsOfLocalDate(PeriodStartDate("201901"));
    if (old) ::setenv("TZ", saved.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
    // Compared only after the time zone has been put back, so a failure here cannot leave the
    // changed zone to other tests.
    EXPECT_EQ(ms, 1546272000000LL);
}

// ---- the detail dialog ---------------------------------------------------------------------------

TEST_F(QueryViewTest, TheDetailPagesItsLinesCapsThePageSizeAndExportsEveryLineIntoTheForm) {
    QWT_REQUIRE_VIEWSENV();
    const std::string python = PythonWith("openpyxl");
    json rows = json::array();
    // Six lines share one item and the seventh has another, so the export of every line covers
    // more than one kind of income.
    for (int i = 1; i <= 7; ++i) rows.push_back(detailRow(i, i == 7 ? "0402" : "0101"));
    ASSERT_TRUE(TestNet::get().putState("query.detail.S7", rows));
    TDeclareReportInfo row;
    row.SDYF = "202401";
    row.BBLB = "SB0701";
    row.SBLSH = "S7";
    row.BBMC = "综合所得预扣预缴表";
    TFrm_QueryReportMXInfo dialog(row);
    dialog.show();
    // The lines are loaded after the dialog is shown and not in its constructor, so the test waits
    // for them before it looks at the page.
    ASSERT_TRUE(ViewsTest::WaitFor([&] { return dialog.Provider().Count() == 7; }));
    EXPECT_EQ(dialog.lblPageRecCount->text().toStdString(), "共7条记录");

    // A size above the cap is refused; a size of 2 pages the seven lines into four pages.
    dialog.edtPageNum->clear();
    // The size is typed key by key because the cap is checked while typing. On refusal the box
    // goes back to 1000 and does not keep the part typed so far.
    QTest::keyClicks(dialog.edtPageNum, "20000");
    EXPECT_EQ(ui().messages().back(), "每页最多显示10000条！");
    EXPECT_EQ(dialog.edtPageNum->text().toStdString(), "1000");
    dialog.edtPageNum->setText("2");
    // Setting the text does not by itself apply a size below the cap; this call does what leaving
    // the box does. Seven lines at two a page give four pages, the last with one line.
    dialog.PageSizeLeft();
    EXPECT_EQ(dialog.lblPageInfo->text().toStdString(), "1/4");
    EXPECT_EQ(dialog.Grid()->DataList().size(), 2u);
    // The footer: fixed texts, and sums over the page shown.
    const auto& footer = dialog.Grid()->SummaryValues();
    ASSERT_GE(footer.size(), 8u);
    EXPECT_EQ(footer[0], "合计");
    EXPECT_EQ(footer[1], "-");
    EXPECT_EQ(footer[7], "3,000.00");

    const std::string file = (dir_ / "明细").string();
    ui().answerFile(file);
    QTest::mouseClick(dialog.btnExport, Qt::LeftButton);
    ASSERT_EQ(ui().messages().back(), "导出成功。");
    ASSERT_TRUE(fs::exists(file + ".xlsx"));
    if (python.empty()) GTEST_SKIP() << "python3 with openpyxl is needed to read the workbook";
    // Seven lines: one row inserted, lines in rows 8 to 14 (1-based 9 to 15), totals in row 15.
    const std::string out = RunPythonScript(python, dir_,
                                            "import sys, openpyxl\n"
                                            "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                            "print(ws.cell(9, 1).value, ws.cell(15, 1).value, ws.cell(15, 2).value)\n"
                                            "print(ws.cell(16, 8).value, ws.cell(16, 40).value)\n",
                                            "'" + file + ".xlsx'");
    // The total is 1000 + 2000 + ... + 7000 = 28000 although the dialog shows only two lines, so
    // the export works on the whole answer and not on the page.
    EXPECT_EQ(out, "1 7 员工7\n28000 -\n");
}

TEST_F(QueryViewTest, TheDetailIsCaptionedByTheFamilyOfItsReturn) {
    QWT_REQUIRE_VIEWSENV();
    EXPECT_EQ(DetailCaption("SB0701"), "综合所得预扣预缴明细查看");
    EXPECT_EQ(DetailCaption("SB0702"), "分类所得代扣代缴明细查看");
    EXPECT_EQ(DetailCaption("SB0703"), "非居民所得代扣代缴明细查看");
    EXPECT_EQ(DetailCaption("SB0636"), "限售股转让所得扣缴明细查看");
    TDeclareReportInfo row;
    row.SDYF = "202601";
    row.BBLB = "SB0703";
    row.SBLSH = "S1";
    TFrm_QueryReportMXInfo dialog(row);
    // The dialog is never shown here, so the caption must already be set by the constructor, from
    // the BBLB of the row.
    EXPECT_EQ(dialog.windowTitle().toStdString(), "非居民所得代扣代缴明细查看");
}

TEST(QueryDetailRows, TheFormsRowsFollowTheLineCount) {
    struct Case {
        const char* bblb;
        int lines, inserted, totals;
    };
    // The form has a fixed number of rows, and the totals row moves down by the number inserted.
    // For SB0636 13 lines fit with totals in row 22, and a 14th inserts one row and moves them to
    // 23. Rows count from 0.
    for (const Case& c : {Case{"SB0701", 3, 0, 14}, Case{"SB0701", 7, 1, 15}, Case{"SB0702", 6, 0, 14},
                          Case{"SB0636", 13, 0, 22}, Case{"SB0636", 14, 1, 23}}) {
        const DetailRows r = DetailRowsOf(c.bblb, c.lines);
        EXPECT_EQ(r.inserted, c.inserted) << c.bblb << c.lines;
        EXPECT_EQ(r.totals, c.totals) << c.bblb << c.lines;
        EXPECT_EQ(r.insertAt, IsComprehensiveLayout(c.bblb) ? 9 : 10);
    }
}

// ---- amendment and invalidation ------------------------------------------------------------------

TEST_F(QueryViewTest, AmendmentSkipsTheSharesTipOnlyDuringStartAmendAndABareFailureIsAFailure) {
    QWT_REQUIRE_VIEWSENV();
    // The service stays registered for the whole process, so the manager is made and registered
    // once and kept in a static. Its fields keep their values as well, and the test sets the ones
    // it depends on itself.
    static ComPtr<RecordingDeclareManager> shares = [] {
        auto m = makeCom<RecordingDeclareManager>();
        GetServiceFactory()->RegisterService(Guid::parse("{41D260D2-8DB8-4EE0-A282-1BB7B621013A}"),
                                             static_cast<IQWT_DeclareManager*>(m.get()));
        return m;
    }();
    // Used only to make a real declaration object, because the recording manager makes none of its
    // own.
    ComPtr<IYKYJDeclareManager> ykyj;
    categoryManager()->GetDeclareManager(ykyj);
    ASSERT_TRUE(ykyj);
    ykyj->NewDeclareInfo(shares->record);
    ASSERT_TRUE(shares->record);
    shares->record->SetSBBZ(2);
    // Both numbers must match the 202401 record put below, S9 and X9, since that is the return the
    // amendment is started for.
    shares->record->SetSBXH("X9");
    shares->record->SetSBLSH("S9");
    ASSERT_TRUE(TestNet::get().putState(
        std::string("query.records.") + TestNet::Djxh,
        json::array({declarationRow("202401", "A061005002", "限售股转让所得扣缴表", 1, "0.00", "0.00", "S9", "X9"),
                     declarationRow("201908", "A061005002", "限售股转让所得扣缴表", 1, "0.00", "0.00", "S8", "X8")})));
    auto* view = openQuery();
    ASSERT_TRUE(view);
    search(view, encodeDate(2019, 8, 1), encodeDate(2019, 12, 31));
    auto rows = view->ShownRows();
    ASSERT_EQ(rows.size(), 2u);
    selectRow(view, rows[1]);  // 201908: before the floor
    // Cleared once for two clicks, so the comparison below proves that each button gave exactly
    // one text and that neither asked for a confirmation first.
    ui().clear();
    QTest::mouseClick(view->btnAmend, Qt::LeftButton);
    QTest::mouseClick(view->btnInvalid, Qt::LeftButton);
    EXPECT_EQ(ui().messages(), (std::vector<std::string>{
                                   "当前渠道不支持更正该属期的申报表，如需更正，请前往办税服务厅处理。",
                                   "当前渠道不支持作废该属期的申报表，如需作废，请前往办税服务厅处理。"}));

    search(view, encodeDate(2024, 1, 1), encodeDate(2024, 12, 31));
    // A new search gives new rows, so the list is read again and the pointers of the earlier
    // answer are not used any more.
    rows = view->ShownRows();
    ASSERT_EQ(rows.size(), 2u);
    selectRow(view, rows[1]);
    shares->amendResult = -1;  // fails without a reason
    ui().clear();
    hostFunctions().clear();
    QTest::mouseClick(view->btnAmend, Qt::LeftButton);
    EXPECT_EQ(shares->tipDuringAmend, "1");
    // The shared value has to be gone after a failure too. If it stayed, the next amendment
    // started from elsewhere would skip the tip without a reason.
    EXPECT_EQ(RecordingDeclareManager::sharedValue(), "absent");
    EXPECT_EQ(ui().messages().back(), "启动更正失败，系统未返回失败原因。");
    // After a failed start the host must not be asked to change to the declaration pages; the
    // success below makes exactly one such request.
    EXPECT_TRUE(hostFunctions().requests.empty());

    shares->amendResult = 0;
    ui().clear();
    QTest::mouseClick(view->btnAmend, Qt::LeftButton);
    EXPECT_EQ(ui().messages().back(), "启动更正成功，系统将跳转到该属期的报表填写界面。");
    EXPECT_EQ(RecordingDeclareManager::sharedValue(), "absent");
    ASSERT_EQ(hostFunctions().requests.size(), 1u);
    EXPECT_EQ(hostFunctions().requests[0].code, "M9300-05-02-00-00");
    EXPECT_NE(hostFunctions().requests[0].params.find("funccode=M9300-05-02-00-00"), std::string::npos);
}

TEST_F(QueryViewTest, AReturnTheServersHoldIsInvalidatedFromTheQueryAndTheQueryRunsAgain) {
    QWT_REQUIRE_VIEWSENV();
    // Here the return is put in as a declaration the server accepted and not as a ready query
    // record, because invalidating has to find it and change its status.
    const json decl = {{"yblsh", "YQ1"},        {"djxh", TestNet::Djxh},     {"nsrsbh", "91110000TEST00001X"},
                       {"bmbh", TestNet::Bmbh},   {"sdyf", "202401"},       {"skssqq", "2024-01-01"},
                       {"skssqz", "2024-01-31"}, {"sblx", "0"},            {"ybtse", "0.00"},
                       {"status", "accepted"},  {"sblsh", "SQ1"},         {"sbxh", "XQ1"},
                       {"sbsj", "2024-02-10 10:00:00"}, {"ywlxDm", "A061005019"}};
    // The record is stored as text under its own number. The other keys lead to it by serial, by
    // sbxh and by running number, so all of them must name YQ1 for the query and the invalidation
    // to reach the same return.
    for (const auto& [k, v] : std::initializer_list<std::pair<std::string, json>>{
             {"decl.YQ1", decl.dump()}, {"decl.sblsh.SQ1", "YQ1"}, {"decl.sbxh.XQ1", "YQ1"}, {"decl.seq", "1"},
             {"decl.bynum.1", "YQ1"}})
        ASSERT_TRUE(TestNet::get().putState(k, v));
    auto* view = openQuery();
    ASSERT_TRUE(view);
    search(view, encodeDate(2024, 1, 1), encodeDate(2024, 12, 31));
    auto rows = view->ShownRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]->SBLSH, "SQ1");
    selectRow(view, rows[1]);
    const int queries = TestNet::get().postCount("NQ201");
    ui().clear();
    QTest::mouseClick(view->btnInvalid, Qt::LeftButton);
    // Told, then the query runs again and the invalidated return no longer counts: the servers
    // leave it out, or list it as invalidated under a month that counts nothing.
    const auto messages = ui().messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0], "您确定要进行作废申报吗？作废后，如未在法定申报期限内重新申报，将产生逾期申报的风险。");
    EXPECT_EQ(messages[1], "作废成功。");
    EXPECT_NE(TestNet::get().stateText("decl.YQ1").find("invalidated"), std::string::npos);
    EXPECT_EQ(TestNet::get().postCount("NQ201"), queries + 1);
    rows = view->ShownRows();
    // An empty answer has to be told with one more message. Otherwise the month remains with a
    // count and an income of zero, since its only return is invalidated.
    if (rows.empty()) {
        EXPECT_EQ(messages, (std::vector<std::string>{messages[0], messages[1], "未查询到所选属期内的申报记录。"}));
    } else {
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1]->SBZT, "申报成功,作废成功");
        EXPECT_EQ(rows[0]->SBRC, 0);
        EXPECT_EQ(rows[0]->DQSRE.toString(2), "0.00");
    }
}

TEST_F(QueryViewTest, DeclaringByDepartmentADepartmentInvalidatesItsOwnReturnsOnly) {
    QWT_REQUIRE_VIEWSENV();
    auto agent = GetGlobalKjywrInfo();
    ASSERT_TRUE(agent);
    const std::int32_t byDepartment = agent->GetFBMSBBABZ();
    agent->SetFBMSBBABZ(1);
    // Puts the setting back when the test ends, also when an ASSERT leaves early. The setting
    // belongs to the shared agent information and would otherwise change how later tests behave.
    struct Restore {
        ComPtr<IKjywrInfo> agent;
        std::int32_t value;
        ~Restore() { agent->SetFBMSBBABZ(value); }
    } restore{agent, byDepartment};
    // Two accepted returns of January 2024: another department's and the agent's own.
    int n = 0;
    // The other department's return becomes number 1 and the agent's own number 2. After the last
    // round decl.seq is 2, the number of records the bynum keys cover.
    for (const char* bmbh : {"BM002", TestNet::Bmbh}) {
        const std::string k = std::to_string(++n);
        const json decl = {{"yblsh", "YD" + k},      {"djxh", TestNet::Djxh},      {"nsrsbh", "91110000TEST00001X"},
                           {"bmbh", bmbh},           {"sdyf", "202401"},         {"skssqq", "2024-01-01"},
                           {"skssqz", "2024-01-31"}, {"sblx", "0"},              {"ybtse", "0.00"},
                           {"status", "accepted"},   {"sblsh", "SD" + k},        {"sbxh", "XD" + k},
                           {"sbsj", "2024-02-10 10:00:00"}, {"ywlxDm", "A061005019"}};
        for (const auto& [key, v] : std::initializer_list<std::pair<std::string, json>>{
                 {"decl.YD" + k, decl.dump()}, {"decl.sblsh.SD" + k, "YD" + k}, {"decl.sbxh.XD" + k, "YD" + k},
                 {"decl.seq", k}, {"decl.bynum." + k, "YD" + k}})
            ASSERT_TRUE(TestNet::get().putState(key, v));
    }
    auto* view = openQuery();
    ASSERT_TRUE(view);
    search(view, encodeDate(2024, 1, 1), encodeDate(2024, 12, 31));
    auto rows = view->ShownRows();
    ASSERT_EQ(rows.size(), 3u);
    // Looks the row up afresh on each call, so it also works after a search has replaced the rows.
    // The null at the end is cast because a lambda must return one type throughout.
    auto rowOf = [&](const char* sblsh) {
        for (auto* r : view->ShownRows())
            if (r->SBLSH == sblsh) return r;
        return static_cast<TDeclareReportInfo*>(nullptr);
    };
    ASSERT_TRUE(rowOf("SD1") && rowOf("SD2"));
    selectRow(view, rowOf("SD1"));
    ui().clear();
    QTest::mouseClick(view->btnInvalid, Qt::LeftButton);
    // One message only: the refusal comes before the question whether to invalidate, so the user
    // is not asked to confirm something that cannot be done.
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"不允许作废其他部门的申报记录。"});
    EXPECT_NE(TestNet::get().stateText("decl.YD1").find("accepted"), std::string::npos) << "not sent";

    selectRow(view, rowOf("SD2"));
    ui().clear();
    QTest::mouseClick(view->btnInvalid, Qt::LeftButton);
    ASSERT_GE(ui().messages().size(), 2u);
    EXPECT_EQ(ui().messages()[1], "作废成功。");
    EXPECT_NE(TestNet::get().stateText("decl.YD2").find("invalidated"), std::string::npos);
}

// ---- the payment records -------------------------------------------------------------------------

TEST_F(QueryViewTest, APaymentShowsItsTaxAndItsLateFeeUnderTheirKindsAndTheFooterAddsBoth) {
    // The tax kind's name comes from the code dictionary, which the environment starts.
    QWT_REQUIRE_VIEWSENV();
    // Makes a tax line for kind 10 and a late fee for kind 20. The fee has a number and a form
    // code of its own, and names the return it belongs to in zsSbxh and zsYzpzzlDm. Both lines
    // share the ticket number, 3S1 for S1.
    auto line = [](const char* sbxh, const char* kind, const char* amount) {
        json r{{"skssqq", "2026-01-01"}, {"yzpzzlDm", "BDA0611062"}, {"sbxh", sbxh}, {"dzsphm", std::string("3") + sbxh},
               {"sjje", amount}, {"jkrq", "2026-12-18"}, {"skzlDm", kind}, {"skjnfsmc", "三方协议缴款"}};
        if (std::string(kind) == "20") {
            r["yzpzzlDm"] = "BDA0010003";
            r["sbxh"] = std::string("ZN") + sbxh;
            r["zsSbxh"] = sbxh;
            r["zsYzpzzlDm"] = "BDA0611062";
        }
        return r;
    };
    const std::string payments = std::string("query.payments.") + TestNet::Djxh;
    ASSERT_TRUE(TestNet::get().putState(payments, json::array({line("S1", "10", "8240.00"), line("S1", "20", "1260.72")})));
    ui().clear();
    auto* view = openEmbedded<Tfrm_Jsjlcx>(&InternalViewCenter, "11-04-00-00", "");
    view_ = view;
    ASSERT_TRUE(view);
    // No button is pressed: the view loads by itself once shown. A message also ends the wait, so
    // a refused answer is reported at once instead of after the full time.
    ASSERT_TRUE(ViewsTest::WaitFor([&] { return view->ItemCount() == 2 || !ui().messages().empty(); }, 3000));
    ASSERT_EQ(view->ItemCount(), 2) << ::testing::PrintToString(ui().messages());
    auto* tree = view->Grid()->MainTree();
    auto cell = [&](int row, int column) { return tree->NodeText(tree->Model()->TopNode(row), column).toStdString(); };
    // 税款所属月份, 报表类型, 电子税票号, 缴税金额, 缴税日期, 税款种类, 缴税方式
    const std::vector<std::string> tax = {"2026年01月", "综合所得预扣预缴表", "3S1", "8240.00", "2026-12-18", "正税",
                                          "三方协议缴款"};
    const std::vector<std::string> fee = {"2026年01月", "综合所得预扣预缴表", "3S1", "1260.72", "2026-12-18", "滞纳金",
                                          "三方协议缴款"};
    // The fee's second column must show the name of the return's form and not one for its own
    // code. That works only if the view reads the form code in zsYzpzzlDm for it.
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(cell(0, c), tax[static_cast<std::size_t>(c)]) << c;
        EXPECT_EQ(cell(1, c), fee[static_cast<std::size_t>(c)]) << c;
    }
    std::string sbxh;
    view->Item(1)->GetPropValueByName("SBXH", sbxh);
    EXPECT_EQ(sbxh, "S1") << "the late fee names the return it was charged on";
    ASSERT_GE(view->Grid()->SummaryValues().size(), 4u);
    // 8240.00 + 1260.72, the tax and the late fee together.
    EXPECT_EQ(view->Grid()->SummaryValues()[3], "9,500.72");

    // A late fee that does not read refuses the whole answer and says which line.
    ASSERT_TRUE(TestNet::get().putState(payments, json::array({line("S1", "10", "8240.00"), line("S1", "20", "1,26O.72")})));
    ui().clear();
    view->Search();
    ASSERT_EQ(ui().messages().size(), 1u);
    EXPECT_EQ(ui().messages()[0], "第2条缴税记录（2026年01月【综合所得预扣预缴表】滞纳金，电子税票号3S1）的缴税金额"
                                  "【1,26O.72】不是有效的金额，查询结果未采用。");
    // Unlike the declaration query, which keeps the rows of the earlier answer, this view is empty
    // after a refusal, and the footer goes back to zero with it.
    EXPECT_EQ(view->ItemCount(), 0);
    EXPECT_EQ(view->Grid()->SummaryValues()[3], "0.00");
}

// ---- one person's declarations -------------------------------------------------------------------

TEST_F(QueryViewTest, APersonsComprehensiveStatementPutsEachItemInItsSectionWithTotals) {
    QWT_REQUIRE_VIEWSENV();
    const std::string python = PythonWith("openpyxl");
    auto payee = AddPayee(NewNsrid(), "李四", NewIdNumber());
    ASSERT_TRUE(payee);
    // The server state for a person is kept under this number, so it must be the same as in
    // query.person.ZRR0009 below.
    payee->SetZRRDZDAH("ZRR0009");
    json zhsd = json::array();
    // The education amount is cumulative: each month already includes the months before it. The
    // rate is sent as a fraction, 0.03 for three percent.
    auto wage = [](const char* month, const char* income, const char* education) {
        return json{{"skssqq", month}, {"sdxmDm", "0101"}, {"bqsre", income}, {"ljznjyzc", education}, {"ybtse", "10.00"},
                    {"sl1", "0.03"}};
    };
    zhsd.push_back(wage("2024-01-01", "1000.00", "1000.00"));
    zhsd.push_back(wage("2024-02-01", "2000.00", "2000.00"));
    zhsd.push_back(wage("2024-03-01", "3000.00", "3000.00"));
    zhsd.push_back(wage("2024-04-01", "4000.00", "4000.00"));
    zhsd.push_back(json{{"skssqq", "2024-01-01"}, {"sdxmDm", "0401"}, {"bqsre", "500.00"}, {"sl1", "0.2"}});
    zhsd.push_back(json{{"skssqq", "2024-02-01"}, {"sdxmDm", "0401"}, {"bqsre", "700.00"}, {"sl1", "0.2"}});
    ASSERT_TRUE(TestNet::get().putState("query.person.ZRR0009",
                                      json{{"hzList", json::array()}, {"zhsdList", zhsd}, {"flsdList", json::array()},
                                           {"xsgzrList", json::array()}, {"fjmsdList", json::array()}}));
    auto* view = openEmbedded<TTFrm_QueryGRSBReport>(&InternalViewCenter, "11-02-00-00", "");
    view_ = view;
    ASSERT_TRUE(view);
    view->ChoosePayee(payee.get());
    view->edtSKSSQQ->SetDate(encodeDate(2024, 1, 1));
    view->edtSKSSQZ->SetDate(encodeDate(2024, 4, 1));
    view->btnSearch->click();
    // List 1 holds the comprehensive items: four wage rows and two labour rows. Everything
    // streamed after it is only there to show, on a timeout, which check or hint stopped the
    // search.
    ASSERT_TRUE(ViewsTest::WaitFor([&] { return view->Provider().List(1).Count() == 6; }))
        << ::testing::PrintToString(ui().messages()) << view->lblHint->text().toStdString() << "/"
        << view->edtSKSSQQ->EditControl()->HintText().toStdString() << "/" << view->edtSKSSQZ->EditControl()->HintText().toStdString()
        << "/" << view->btnSearch->isVisible() << "/" << view->Provider().TotalCount() << ::testing::PrintToString(ui().ops())
        << TestNet::get().postCount("NQ203");
    // Rates are shown in percent, cumulative amounts only for cumulative items.
    TGRSBMXInfo* labour = nullptr;
    // SDXMDM holds the item's name after loading, not its code, so the code is turned into a name
    // before comparing. Of the two labour rows the last one is kept; both have the same rate.
    for (int i = 0; i < 6; ++i)
        if (view->Provider().List(1).Items(i)->SDXMDM != ItemNameOfCode("0101")) labour = view->Provider().List(1).Items(i);
    ASSERT_TRUE(labour);
    std::string rate;
    labour->GetPropValueByName("SL1", rate);
    EXPECT_EQ(rate, "20.00");

    const std::string file = (dir_ / "综合").string();
    ui().answerFile(file);
    view->RunExport("ZHSDMXB");
    ASSERT_EQ(ui().messages().back(), "导出成功。") << ::testing::PrintToString(ui().messages());
    if (python.empty()) GTEST_SKIP() << "python3 with openpyxl is needed to read the workbook";
    // Four wage rows: one inserted at 9, wages in 7-10, total 11 (e = 1); labour 13-14, total 16;
    // grand total 27, agent 28 (0-based; openpyxl counts from 1).
    const std::string out = RunPythonScript(python, dir_,
                                            "import sys, openpyxl\n"
                                            "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                            "print(ws.cell(12, 3).value, ws.cell(12, 9).value, ws.cell(17, 3).value)\n"
                                            "print(ws.cell(15, 3).value, ws.cell(28, 3).value, ws.cell(14, 5).value)\n",
                                            "'" + file + ".xlsx'");
    // Newest first, as the grid shows them: the labour rows of February (700) and January (500).
    EXPECT_EQ(out, "10000 4000 1200\n500 11200 \u2014\n");
}

TEST_F(QueryViewTest, AFailedPersonQueryNeverLeavesAnEarlierExportsSuccessInTheErrorInformation) {
    QWT_REQUIRE_VIEWSENV();
    TGRSBDataProvider provider;
    ASSERT_EQ(provider.Init(), 0);
    ASSERT_TRUE(TestNet::get().putState("query.person.ZRR0010",
                                      json{{"hzList", json::array({{{"skssqq", "2024-01-01"}, {"sre", "1.00"}}})},
                                           {"zhsdList", json::array()}, {"flsdList", json::array()},
                                           {"xsgzrList", json::array()}, {"fjmsdList", json::array()}}));
    ASSERT_EQ(provider.LoadData("202401", "202402", "李四", "201", "x", "156", "ZRR0010", nullptr), 0);
    // The export leaves its success text in the provider's error information. That is the text the
    // failed load below has to replace.
    ASSERT_EQ(provider.ExportObjects((dir_ / "汇总.xlsx").string(), nullptr), 0);
    std::string text;
    provider.GetErrorInfo()->GetErrorMsg(text);
    EXPECT_EQ(text, "导出成功！");
    ASSERT_TRUE(TestNet::get().putState("nq203.refuse", "查询服务暂不可用。"));
    EXPECT_EQ(provider.LoadData("202401", "202402", "李四", "201", "x", "156", "ZRR0010", nullptr), -1);
    provider.GetErrorInfo()->GetErrorMsg(text);
    EXPECT_NE(text.find("查询服务暂不可用。"), std::string::npos) << text;
    EXPECT_EQ(text.find("导出成功"), std::string::npos);
}

TEST_F(QueryViewTest, APersonsNonResidentAndClassifiedReturnsFillTheirOwnTabsFromTheStandIn) {
    QWT_REQUIRE_VIEWSENV();
    // Two returns the stand-in accepted, as its state keeps them (record and text).
    auto decl = [](const char* yblsh, const char* ywlx, const char* sblsh) {
        return json{{"yblsh", yblsh},        {"djxh", TestNet::Djxh},   {"nsrsbh", "91110000TEST00001X"},
                    {"bmbh", TestNet::Bmbh},  {"sdyf", "202401"},       {"skssqq", "2024-01-01"},
                    {"skssqz", "2024-01-31"}, {"sblx", "0"},            {"ybtse", "400.00"},
                    {"status", "accepted"},  {"sblsh", sblsh},         {"sbxh", std::string("X") + sblsh},
                    {"sbsj", "2024-02-10 10:00:00"}, {"ywlxDm", ywlx}};
    };
    // Wraps the cells of one person in the row and list elements of a declaration text for January
    // 2024. The names of the list and row differ by family, so the caller passes them.
    auto taxml = [](const char* list, const char* row, const char* cells) {
        return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><taxML><head><skssqq>2024-01-01</skssqq>"
                           "<skssqz>2024-01-31</skssqz></head><body><") + list + "><" + row + ">" + cells + "</" + row +
               "></" + list + "></body></taxML>";
    };
    const std::string nonres =
        taxml("fjmdkdjbgbMxLb", "fjmdkdjbgbMx",
              "<nsrxm>JOHN SMITH</nsrxm><zrrdah>ZRRNR01</zrrdah><sdxmdm>0400</sdxmdm><sre>5000.00</sre><fy>1000.00</fy>"
              "<ynssde>4000.00</ynssde><sl1>0.2</sl1><ynse>800.00</ynse><ybtse>400.00</ybtse><xdsl>0.1</xdsl>");
    const std::string classified =
        taxml("flsddkdjbgbMxLb", "flsddkdjbgbMx",
              "<nsrxm>JOHN SMITH</nsrxm><zrrdah>ZRRNR01</zrrdah><sdxmdm>0601</sdxmdm><sre>2000.00</sre>"
              "<ynssde>1600.00</ynssde><sl1>0.2</sl1><ynse>320.00</ynse><ybtse>320.00</ybtse>");
    for (const auto& [k, v] : std::initializer_list<std::pair<std::string, json>>{
             {"decl.YNR1", decl("YNR1", "A061005020", "SNR1").dump()}, {"decl.taxml.YNR1", nonres},
             {"decl.YFL1", decl("YFL1", "A061005018", "SFL1").dump()}, {"decl.taxml.YFL1", classified},
             {"decl.seq", "2"}, {"decl.bynum.1", "YNR1"}, {"decl.bynum.2", "YFL1"}})
        ASSERT_TRUE(TestNet::get().putState(k, v));
    TGRSBDataProvider provider;
    ASSERT_EQ(provider.Init(), 0);
    ASSERT_EQ(provider.LoadData("202401", "202412", "JOHN SMITH", "227", "P1234567", "840", "ZRRNR01", nullptr), 0);
    // List 4 holds the non-resident rows and 2 the classified ones, 0 the summary and 1 the
    // comprehensive rows. Each return must land in its own list, add one row to the summary and
    // leave list 1 empty.
    ASSERT_EQ(provider.List(4).Count(), 1) << "the non-resident tab";
    ASSERT_EQ(provider.List(2).Count(), 1) << "the classified tab";
    EXPECT_EQ(provider.List(0).Count(), 2) << "both in the summary";
    EXPECT_EQ(provider.List(1).Count(), 0);
    std::string text;
    provider.List(4).Items(0)->GetPropValueByName("SRE", text);
    EXPECT_EQ(text, "5000.00");
    provider.List(4).Items(0)->GetPropValueByName("XDSL", text);
    // The fraction 0.1 is shown in percent, and here without decimal places, unlike the SL1 of the
    // comprehensive list, where 0.2 reads 20.00.
    EXPECT_EQ(text, "10");
    provider.List(2).Items(0)->GetPropValueByName("YBTSE", text);
    EXPECT_EQ(text, "320.00");
}

TEST(QueryPersonLists, AmountsSortByValueNotByText) {
    TGRSBInfos list;
    // Sorted as text these would come out as 100.00, 20.00, 3.00, so the three amounts tell the
    // two orders apart.
    for (const char* amount : {"20.00", "3.00", "100.00"}) {
        auto r = makeCom<TGRSBHZInfo>();
        r->SetPropValueByName("SRE", amount);
        list.Add(r);
    }
    list.Sort(true, "SRE");
    std::string a, b, c;
    list.Items(0)->GetPropValueByName("SRE", a);
    list.Items(1)->GetPropValueByName("SRE", b);
    list.Items(2)->GetPropValueByName("SRE", c);
    EXPECT_EQ(a + " " + b + " " + c, "3.00 20.00 100.00");
}

TEST(QueryPersonLists, ThePricePerShareKeepsSixPlaces) {
    auto r = makeCom<TXSGZRKJInfo>();
    // Seven places go in and six come out, rounded and not cut: ...6789 becomes ...679. The
    // person's list below keeps the same rule in a class of its own.
    r->SetPropValueByName("MGJSJG", "12.3456789");
    std::string text;
    r->GetPropValueByName("MGJSJG", text);
    EXPECT_EQ(text, "12.345679");
    auto p = makeCom<TGRSBXSGZRInfo>();
    p->SetPropValueByName("MGJSJG", "10.2345678");
    p->GetPropValueByName("MGJSJG", text);
    EXPECT_EQ(text, "10.234568");
}

TEST(QueryPersonSections, RowsAreInsertedOncePerSectionAndTheTotalsMoveDown) {
    const int counts[4] = {4, 2, 0, 0};
    int e = 0;
    // Each section has room for three rows, so the four of the first need one more. That moves its
    // total from 10 to 11 and every later section down by one: 12, 17 and 22 become 13, 18 and 23.
    // Sections with two rows or none keep their size.
    const auto s = PersonSectionsOf(counts, e);
    EXPECT_EQ(e, 1);
    EXPECT_EQ(s[0].insertAt, 9);
    EXPECT_EQ(s[0].totals, 11);
    EXPECT_EQ(s[1].first, 13);
    EXPECT_EQ(s[1].totals, 16);
    EXPECT_EQ(s[2].first, 18);
    EXPECT_EQ(s[3].first, 23);
    const int three[4] = {3, 3, 3, 3};
    // e still holds 1 from the call before, and it must come back as 0: the function sets it
    // afresh and does not add to it.
    const auto t = PersonSectionsOf(three, e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(t[0].totals, 10);
    EXPECT_EQ(t[3].totals, 25);
    EXPECT_EQ(PersonSectionOf(true, "0103"), 0);
    EXPECT_EQ(PersonSectionOf(true, "0489"), 1);
    // An item without a section gives -1, which a caller must not use as an index. The flag
    // decides which set of sections applies: 0901 has none under true and is in section 2 under
    // false.
    EXPECT_EQ(PersonSectionOf(true, "0901"), -1);
    EXPECT_EQ(PersonSectionOf(false, "0702"), 0);
    EXPECT_EQ(PersonSectionOf(false, "0901"), 2);
}

// A classified return this client declared opens its details at once: the query finds the family's
// declaration manager (not its payment service, which answers the payment core only) and the
// month's declaration under the same serial. Another serial is not this client's.
TEST_F(QueryViewTest, AClassifiedReturnDeclaredHereOpensItsDetailsWithoutADownload) {
    QWT_REQUIRE_VIEWSENV();
    // The module has to be loaded before the manager is asked for, since loading it is what makes
    // the classified family's services known to the factory.
    ASSERT_TRUE(GetServiceFactory()->LoadModule(TestEnv::get().programFolder() + "classinccore.so"));
    auto manager = DeclareManagerByYwlx("A061005018");
    ASSERT_TRUE(manager) << "the classified family's declaration manager";
    ComPtr<IQWT_DeclareInfo> declared;
    manager->NewDeclareInfo(declared);
    ASSERT_TRUE(declared);
    declared->SetSDYF("202401");
    declared->SetSBBZ(2);
    declared->SetSBLSH("FL7");
    declared->SetSBXH("FX7");
    // Saved before the rows are looked at, because PrepareDetail finds the month's declaration
    // through the manager and compares its serial, FL7, with that of the row.
    ASSERT_EQ(manager->SaveDeclareInfo(declared.get()), 0);
    for (const auto& [sblsh, step] : {std::pair{"FL7", DetailStep::Open}, std::pair{"FL8", DetailStep::AskSmsCode}}) {
        SCOPED_TRACE(sblsh);
        TDeclareReportInfo row;
        row.SDYF = "202401";
        row.BBLB = "SB0702";
        row.YWLXDM = "A061005018";
        row.SBLSH = sblsh;
        std::string mobile;
        ui().clear();
        const DetailStep got = PrepareDetail(row, encodeDate(2024, 2, 10), mobile);
        // For FL7 the step must be Open exactly. For FL8 it is only required not to be Open, so
        // the AskSmsCode in the list above serves to choose the branch and is not itself checked.
        if (step == DetailStep::Open) EXPECT_EQ(got, step) << testing::PrintToString(ui().messages());
        else EXPECT_NE(got, DetailStep::Open);
    }
}

TEST_F(QueryViewTest, TheEntryOpensItsThreeViewsAndTellsTheMovedFunction) {
    QWT_REQUIRE_VIEWSENV();
    ui().clear();
    // The moved function has no view any more, so the entry returns -1 as for an unknown code, but
    // it tells the user where to go.
    EXPECT_EQ(InternalViewCenter(1, "11-03-00-00", ""), -1);
    EXPECT_EQ(ui().messages().back(), "该功能已迁移到【查询统计】-【缴税记录查询】。");
    // Codes are compared exactly: an empty code, a known one with a leading space and an unknown
    // one are all refused.
    for (const char* code : {"", " 11-01-00-00", "11-05-00-00"}) EXPECT_EQ(InternalViewCenter(1, code, ""), -1) << code;
    ui().clear();
    auto* payments = openEmbedded<Tfrm_Jsjlcx>(&InternalViewCenter, "11-04-00-00", "");
    view_ = payments;
    ASSERT_TRUE(payments);
    // No payments were put into the server state, so the load that starts by itself after opening
    // must end by telling that there are none.
    ASSERT_TRUE(ViewsTest::WaitFor([&] { return !ui().messages().empty(); }, 3000));
    EXPECT_EQ(ui().messages().back(), "未查询到缴税记录。");
}

}  // namespace
}  // namespace qwt::query::views::test
