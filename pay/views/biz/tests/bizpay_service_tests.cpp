// The business-income payment views over the host's own payment service and the tax-server
// stand-in, end to end: a declaration paid by agreement to the paid state, a QR code whose
// picture reads back as the payment text and whose payment is asked for, payment records with a
// tax-paid certificate saved, and server texts that could mislead a file name or the database.
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <sys/stat.h>

#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/rtl/datetime.h"
#include "kernel/tests/support/tempfolder.h"
#include "pay/views/biz/bizentry.h"
#include "pay/core/rules/bizrules.h"
#include "pay/views/biz/bizservices.h"
#include "pay/views/biz/paylistviews.h"
#include "pay/views/biz/qrpreview.h"
#include "pay/views/biz/recordsview.h"
#include "platform/hostsvc/scjypay/register.h"
#include "viewfw/controls/dateedit.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/msghint.h"
#include "shell/login/tests/qrdecode.h"
#include "pay/views/biz/tests/bizfixture.h"

namespace qwt::pay::biz::test {
namespace {

using testsupport::WhenModal;
using testsupport::TestEnv;
using testsupport::TestNet;
namespace fs = std::filesystem;

class ScjyServiceTest : public BizViewsTestBase {
protected:
    void SetUp() override {
        BizViewsTestBase::SetUp();
        // Registration has to come before a view is opened: with no service under this IID the
        // centre makes no view and answers -1.
        GetServiceFactory()->RegisterService(ISCJYTaxPayManager::IID, NewScjyTaxPayManager().get());
        // The mark turns to "1" once the agreements have been downloaded for this agent. Setting
        // it back makes the first load with items download them again, whatever an earlier test
        // left in the configuration.
        GetGlobalUserConfig()->WriteString(kScjySection, DownloadXYKey(12), "0");
        decls_ = nlohmann::json::array();
    }

    // A payee of the register and a business-income declaration of it the stand-in holds; the
    // declaration number.
    std::string declared(const std::string& name, int bblb, const char* ybtse, const char* znj = "0.00") {
        const std::string nsrid = NewNsrid();
        auto payee = AddPayee(nsrid, name, NewIdNumber());
        // An empty number tells the caller that the payee could not be added; no declaration is
        // recorded in that case.
        if (!payee) return {};
        // zzlx and zzhm are read back from the stored payee, so the declaration and the register
        // agree on them. The records test adds an entry by hand to get the opposite case.
        std::string zzlx, zzhm;
        payee->GetZZLX(zzlx);
        payee->GetZZHM(zzhm);
        const std::string sbxh = "SJ" + nsrid;
        // Later checks rely on these fixed dates: the voucher prints 2026-01-15, the certificate's
        // file name carries 2025-12-31, and the record queries ask for October to December 2025.
        decls_.push_back({{"sbxh", sbxh}, {"xm", name}, {"zzlx", zzlx}, {"zzhm", zzhm}, {"bblb", bblb}, {"sblx", 1},
                          {"skssqq", "2025-10-01"}, {"skssqz", "2025-12-31"}, {"ybtse", ybtse}, {"znj", znj},
                          {"jkqx", "2026-01-15"}});
        // The full array is written each time, so a second call adds to the first declaration and
        // does not replace it. This is an EXPECT because ASSERT macros need a function that
        // returns void.
        EXPECT_TRUE(TestNet::get().putState("scjy.decl." + std::string(TestNet::Djxh), decls_.dump()));
        return sbxh;
    }
    nlohmann::json decls_;
};

TEST_F(ScjyServiceTest, ADeclarationIsPaidByItsAgreementAccountAndLeavesTheListAsPaid) {
    QWT_REQUIRE_VIEWSENV();
    const std::string sbxh = declared("周一", 1, "300.00", "1.50");
    ASSERT_FALSE(sbxh.empty());
    auto* view = open<TfrmSFXYJSView>("15-01-00-00");
    ASSERT_TRUE(view);
    auto* grid = view->Grid();
    // An ASSERT, because the cell checks below read row 0 and need it to exist.
    ASSERT_EQ(grid->MainTree()->RootNodeCount(), 1);
    EXPECT_EQ(cell(grid, 0, 1), "周一");
    EXPECT_EQ(cell(grid, 0, 8), "待缴款");
    // A fresh declaration stands at the first state. The amounts in the next columns lose their
    // trailing zeros: 300.00 is shown as 300 and 1.50 as 1.5.
    EXPECT_EQ(cell(grid, 0, 10), "300");
    EXPECT_EQ(cell(grid, 0, 11), "1.5");
    // The payee's one agreement account stands chosen.
    EXPECT_EQ(cell(grid, 0, 12).rfind("中国工商银行北京分行营业部-622202020000", 0), 0u) << cell(grid, 0, 12);

    check(grid, 0);
    // The count is taken before the click, and a higher count afterwards shows that the payment
    // and its reload are over. Taken after the click, it could already include that reload, and
    // the wait would run out.
    const int loads = view->Loads();
    view->btnTaxPayClick();
    ASSERT_TRUE(WaitFor([&] { return view->Loads() > loads; }, 5000));
    EXPECT_EQ(grid->MainTree()->RootNodeCount(), 0);  // paid: no longer to pay
    EXPECT_FALSE(TestNet::get().stateText("scjy.paid." + sbxh).empty());
    // One item means one request: neither the click nor the reload after it may send the deduction
    // a second time.
    EXPECT_EQ(TestNet::get().postCount("NS104"), 1);

    // The state is kept: a load asking for the paid state finds it paid.
    auto manager = GetScjyTaxPayManager();
    // The paid state has to be asked for by name here, since the agreement view's own load leaves
    // state 1 out.
    ComPtr<ISCJYQueryCondition> c;
    manager->CreateQueryCondition(c);
    c->AddState(1);
    ComPtr<ISCJYTaxPayItems> items;
    ASSERT_EQ(manager->LoadDeclareItems(items, c.get(), nullptr), 0);
    ASSERT_EQ(items->GetCount(), 1);
    ComPtr<ISCJYTaxPayItem> paid;
    items->GetItem(0, paid);
    EXPECT_EQ(paid->GetJKZT(), 1);
    std::string text;
    manager->GetItemText(paid->GetJKZT(), text);
    EXPECT_EQ(text, "缴款成功");
}

TEST_F(ScjyServiceTest, AFailedDeductionShowsItsReasonAndTheItemStaysToPayAgain) {
    QWT_REQUIRE_VIEWSENV();
    const std::string sbxh = declared("吴二", 2, "80.00");
    // The key ends in the declaration number, so the answer is set for this item alone, and it
    // must be in place before the click sends NS104.
    ASSERT_TRUE(TestNet::get().putState("ns104.code." + sbxh, "ERROR"));
    auto* view = open<TfrmSFXYJSView>("15-01-00-00");
    ASSERT_TRUE(view);
    check(view->Grid(), 0);
    const int loads = view->Loads();
    view->btnTaxPayClick();
    ASSERT_TRUE(WaitFor([&] { return view->Loads() > loads; }, 5000));
    // back() on an empty list is undefined, so the list is checked first.
    ASSERT_FALSE(ui().messages().empty());
    EXPECT_NE(ui().messages().back().find("账户余额不足"), std::string::npos) << ui().messages().back();
    ASSERT_EQ(view->Grid()->MainTree()->RootNodeCount(), 1);
    EXPECT_EQ(cell(view->Grid(), 0, 8), "缴款失败");
}

// One declaration goes through print, a look from the other channel, and void. Printing posts
// NS107 and takes the item out of the agreement view while the voucher view keeps it; voiding
// posts NS108 and the agreement view lists it again.
TEST_F(ScjyServiceTest, APrintedVoucherHoldsTheDeclarationToTheBankUntilItIsVoided) {
    QWT_REQUIRE_VIEWSENV();
    declared("冯六", 1, "20.00");
    auto* vouchers = open<TfrmYHDCXJSView>("15-02-00-00");
    ASSERT_TRUE(vouchers);
    ASSERT_EQ(vouchers->Grid()->MainTree()->RootNodeCount(), 1);
    check(vouchers->Grid(), 0);
    int loads = vouchers->Loads();
    // Messages from opening the view are dropped, so the last one read below comes from the print.
    ui().clear();
    vouchers->btnDYJSPZClick();
    ASSERT_TRUE(WaitFor([&] { return vouchers->Loads() > loads; }, 5000));
    ASSERT_EQ(vouchers->Grid()->MainTree()->RootNodeCount(), 1);  // still the bank's to take
    EXPECT_EQ(TestNet::get().postCount("NS107"), 1);
    // The voucher is printed and kept as a PDF the agent opens; its text read by another reader.
    ASSERT_FALSE(ui().messages().empty());
    const std::string told = ui().messages().back();
    // The path stands between the brackets of the message, and the positions are byte counts. The
    // lead text is 7 characters of 3 bytes in UTF-8, so with from at 0 the path starts at byte 21
    // and is to - 21 bytes long.
    const auto from = told.find("凭证已保存为【"), to = told.find("】", from);
    ASSERT_NE(from, std::string::npos) << told;
    const std::string pdf = told.substr(from + std::string("凭证已保存为【").size(), to - from - std::string("凭证已保存为【").size());
    struct stat st {};
    ASSERT_EQ(::stat(pdf.c_str(), &st), 0) << pdf;
    // The mask takes off the file type bits. What is left must be reading and writing for the
    // owner alone, as the voucher shows a person's name and tax.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string number;
    {
        // The number comes from the items of the reload that followed the print, so this must stay
        // behind the wait above.
        ComPtr<ISCJYTaxPayItem> item;
        vouchers->Items()->GetItem(0, item);
        item->GetVoucherNumber(number);
    }
    ASSERT_FALSE(number.empty());
    std::string text;
    // The error output is joined to the text, so if the reader cannot run, its complaint appears
    // in the failure message of the checks below.
    if (FILE* p = ::popen(("pdftotext -layout '" + pdf + "' - 2>&1").c_str(), "r")) {
        char buf[4096];
        // A count of 0 ends the loop. Appending exactly n bytes keeps a last block that fills just
        // part of the buffer from bringing in old bytes.
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
        ::pclose(p);
    }
    // The voucher keeps both decimals, 20.00, where a grid cell would show 20.
    for (const std::string& shown : {std::string("经营所得个人所得税银行端缴款凭证"), number, std::string("冯六"),
                                     std::string("20.00"), std::string("2026-01-15")})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << " in " << text;
    // The view chose where to save the file, so no temporary folder of this test takes it away.
    fs::remove(pdf);

    auto* agreement = open<TfrmSFXYJSView>("15-01-00-00");
    ASSERT_TRUE(agreement);
    EXPECT_EQ(agreement->Grid()->MainTree()->RootNodeCount(), 0);  // not paid twice by two channels
    // This view loaded its list while the voucher was live. A new one is opened after the void so
    // that its first load shows the released item.
    delete agreement;

    // The print ended in a reload, so the row is checked again and the count is taken anew for the
    // second wait.
    check(vouchers->Grid(), 0);
    loads = vouchers->Loads();
    vouchers->btnZFJSPZClick();
    ASSERT_TRUE(WaitFor([&] { return vouchers->Loads() > loads; }, 5000));
    EXPECT_EQ(TestNet::get().postCount("NS108"), 1);
    agreement = open<TfrmSFXYJSView>("15-01-00-00");
    ASSERT_TRUE(agreement);
    EXPECT_EQ(agreement->Grid()->MainTree()->RootNodeCount(), 1);
}

TEST_F(ScjyServiceTest, AQRCodesPictureReadsAsThePaymentTextAndPaymentCompletesIt) {
    QWT_REQUIRE_VIEWSENV();
    const std::string sbxh = declared("郑三", 1, "45.60");
    auto* view = open<TfrmSMJSView>("15-05-00-00");
    ASSERT_TRUE(view);
    ASSERT_EQ(view->Grid()->MainTree()->RootNodeCount(), 1);
    check(view->Grid(), 0);
    std::string decoded;
    // The handler is set up before the click because the modal preview holds btnSCEWMClick until
    // it is closed. The picture is decoded inside the handler, while the preview still exists.
    WhenModal<TfrmQRCodePreView>([&](TfrmQRCodePreView& preview) {
        decoded = shell::login::test::L2DecodeQR(preview.Picture());
        QTest::mouseClick(preview.btnZFWC, Qt::LeftButton);
    });
    view->btnSCEWMClick();
    // rfind from position 0 tests the start of the text. What follows the number is left open
    // except for the amount, which must keep its two decimals.
    EXPECT_EQ(decoded.rfind("https://pay.example.invalid/qr?no=EWM" + sbxh, 0), 0u) << decoded;
    EXPECT_NE(decoded.find("&amt=45.60"), std::string::npos) << decoded;
    // "支付完成" asked for the result, which the stand-in gives as paid: the row is gone.
    EXPECT_FALSE(TestNet::get().stateText("scjy.paid." + sbxh).empty());
    EXPECT_EQ(view->Grid()->MainTree()->RootNodeCount(), 0);
}

// This test uses the manager without a view. The same agreement check is made twice, first refused
// because of a live code and then passed once the code's expiry lies in the past.
TEST_F(ScjyServiceTest, ALiveQRCodeHoldsTheDeclarationToItAndAnExpiredOneLetsANewBeMade) {
    QWT_REQUIRE_VIEWSENV();
    const std::string sbxh = declared("陈七", 2, "9.90");
    auto manager = GetScjyTaxPayManager();
    // Each call loads the list afresh, so what is read afterwards comes from the state the service
    // kept and not from an object changed earlier in the test.
    auto loaded = [&] {
        ComPtr<ISCJYTaxPayItems> items;
        EXPECT_EQ(manager->LoadDeclareItems(items, nullptr, nullptr), 0);
        EXPECT_EQ(manager->DownLoadDeclareItems(items.get(), nullptr), 0);
        return items;
    };
    auto first = [](ISCJYTaxPayItems* items) {
        ComPtr<ISCJYTaxPayItem> item;
        items->GetItem(0, item);
        return item;
    };
    auto items = loaded();
    // CanPayTax judges an item for the channel it carries, so the channel is set first. The same
    // declaration passes here for the QR code and is refused further down for the agreement.
    first(items.get())->SetChannel(ScjyQRCode);
    ASSERT_EQ(manager->CanPayTax(first(items.get()).get()), 0);
    ASSERT_EQ(manager->CreateQRCode(items.get(), nullptr), 0);

    items = loaded();  // the code stays with the declaration
    auto item = first(items.get());
    std::string number;
    item->GetQRNumber(number);
    EXPECT_FALSE(number.empty());
    item->SetChannel(ScjyAgreement);
    EXPECT_EQ(manager->CanPayTax(item.get()), -1);
    // The return value says that the item is refused; the reason has to be fetched separately.
    ComPtr<IErrorInfo> error;
    manager->GetErrorInfo(error);
    std::string message;
    error->GetErrorMsg(message);
    EXPECT_NE(message.find("已生成缴款二维码且尚未失效"), std::string::npos) << message;

    ComPtr<IDBCommand> cmd;
    TestEnv::get().db()->NewCommand(0, cmd);
    // The kept expiry is moved into the past in the table itself. Items already in memory know
    // nothing of it, which is why the list is loaded again before the number is read.
    cmd->ExecSQL("UPDATE QWT_SCJY_JKZT SET SXSJ = '2000-01-01 00:00:00' WHERE SBXH = '" + sbxh + "'");
    items = loaded();
    item = first(items.get());
    item->GetQRNumber(number);
    EXPECT_TRUE(number.empty());
    item->SetChannel(ScjyAgreement);
    // No agreements are downloaded in this test, so the item gets an account id by hand before the
    // agreement check.
    item->SetSFXYDJUUID("SFXY-any");
    EXPECT_EQ(manager->CanPayTax(item.get()), 0);
}

TEST_F(ScjyServiceTest, PaymentRecordsGiveTaxPaidCertificatesSavedAsPrivateFiles) {
    QWT_REQUIRE_VIEWSENV();
    const std::string sbxh = declared("王四", 1, "12.00");
    auto manager = GetScjyTaxPayManager();
    {  // paid by agreement through the service
        ComPtr<ISCJYTaxPayItems> items;
        ASSERT_EQ(manager->LoadDeclareItems(items, nullptr, nullptr), 0);
        ASSERT_EQ(items->GetCount(), 1);
        // The steps build on each other: the loaded list gets its amounts, then its agreements,
        // and is then paid.
        ASSERT_EQ(manager->DownLoadDeclareItems(items.get(), nullptr), 0);
        ASSERT_EQ(manager->DownLoadSFXY(items.get(), nullptr), 0);
        ASSERT_EQ(manager->PayTaxSFXY(items.get(), nullptr), 0);
    }
    // open() waits for a first load, but the records view makes none until it is asked, so the
    // view is opened directly.
    auto* view = openEmbedded<TfrmJKJLCXView>(&ShowScjyPayTaxReceiptsView, "15-03-00-00", "");
    ASSERT_TRUE(view);
    view->dtSKSSQQ->SetDate(encodeDate(2025, 10, 1));
    // The first day stands for the whole month: December given this way still finds the period
    // that ends on 2025-12-31.
    view->dtSKSSQZ->SetDate(encodeDate(2025, 12, 1));
    view->LoadRecords();
    auto* grid = view->Grid();
    ASSERT_EQ(grid->MainTree()->RootNodeCount(), 1);
    EXPECT_EQ(cell(grid, 0, 1), "王四");
    EXPECT_EQ(cell(grid, 0, 8), "12");

    const qwt::test::TempFolder tmp("wszm_");
    const auto& folder = tmp.path();
    check(grid, 0);
    // The answers are laid ready before the click, because the dialogs run inside btnWSZMKJClick.
    ui().answer(true);                  // the confirmation
    ui().answer(std::int32_t{1});       // the request's result: "确定"
    ui().answerFile(folder.string());
    view->btnWSZMKJClick();
    EXPECT_EQ(ui().messages().back(), "完税证明已保存到指定目录，请自行获取。");
    // The view names the folder by the current day. On 20 January 2026 it would end in _20260120.
    const fs::path day = folder / ("经营所得个人所得税完税证明_" + formatDateTime("yyyymmdd", today()));
    // The files are counted because the checks inside the loop would pass unseen over an empty
    // folder.
    int files = 0;
    for (const auto& e : fs::directory_iterator(day)) {
        ++files;
        EXPECT_EQ(e.path().extension(), ".pdf");
        EXPECT_EQ(e.path().filename().string().rfind("王四_2025-12-31_", 0), 0u) << e.path();
        struct stat st {};
        ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        std::ifstream in(e.path(), std::ios::binary);
        // Five bytes are as many as the PDF mark has. A shorter file leaves zero bytes in head and
        // fails the comparison.
        std::string head(5, '\0');
        in.read(head.data(), 5);
        EXPECT_EQ(head, "%PDF-");
    }
    EXPECT_EQ(files, 1);
}

// One view is taken through refused months, a first query, a repeated one, a filter and a reset.
// ServerLoads() counts the questions put to the server and Loads() the loads in all, so comparing
// the two shows which loads used the kept answer.
TEST_F(ScjyServiceTest, TheRecordsViewChecksItsMonthsKeepsItsLastAnswerAndMarksNumbersItCannotShow) {
    QWT_REQUIRE_VIEWSENV();
    declared("王四", 1, "12.00");
    declared("赵六", 1, "30.00");
    // A payer the register never collected.
    decls_.push_back({{"sbxh", "SJ-outside"}, {"xm", "钱七"}, {"zzlx", "201"}, {"zzhm", "110101198001010000"},
                      {"bblb", 1}, {"sblx", 1}, {"skssqq", "2025-10-01"}, {"skssqz", "2025-12-31"},
                      {"ybtse", "5.00"}, {"znj", "0.00"}, {"jkqx", "2026-01-15"}});
    ASSERT_TRUE(TestNet::get().putState("scjy.decl." + std::string(TestNet::Djxh), decls_.dump()));
    auto manager = GetScjyTaxPayManager();
    ComPtr<ISCJYTaxPayItems> items;
    ASSERT_EQ(manager->LoadDeclareItems(items, nullptr, nullptr), 0);
    ASSERT_EQ(manager->DownLoadDeclareItems(items.get(), nullptr), 0);
    ASSERT_EQ(manager->DownLoadSFXY(items.get(), nullptr), 0);
    // All three declarations are paid in one call, which gives the three records the queries below
    // expect.
    ASSERT_EQ(manager->PayTaxSFXY(items.get(), nullptr), 0);

    auto* view = openEmbedded<TfrmJKJLCXView>(&ShowScjyPayTaxReceiptsView, "15-03-00-00", "");
    ASSERT_TRUE(view);
    // Both dates use day 1 because the boxes stand for months. The query goes through the button
    // so that the view's own month checks run.
    auto months = [&](int y1, int m1, int y2, int m2) {
        view->dtSKSSQQ->SetDate(encodeDate(y1, m1, 1));
        view->dtSKSSQZ->SetDate(encodeDate(y2, m2, 1));
        QTest::mouseClick(view->btnQuery, Qt::LeftButton);
    };
    // Each refusal stands on its own month and nothing is asked.
    struct Case {
        int y1, m1, y2, m2;
        // The hint expected on each box; an empty text means that the box must show none.
        const char *onStart, *onEnd;
    } const refused[] = {
        {2024, 5, 2024, 3, "税款所属期起不能大于税款所属期止", ""},
        {2023, 12, 2024, 1, "", "税款所属期起止必须为同一年度"},
    };
    // May to March 2024 is out of order and marks the start. December 2023 to January 2024 is in
    // order but crosses a year and marks the end, and its empty onStart also shows that the first
    // hint has gone.
    for (const auto& c : refused) {
        months(c.y1, c.m1, c.y2, c.m2);
        EXPECT_EQ(view->dtSKSSQQ->EditControl()->HintText().toStdString(), c.onStart);
        EXPECT_EQ(view->dtSKSSQZ->EditControl()->HintText().toStdString(), c.onEnd);
    }
    EXPECT_EQ(view->ServerLoads(), 0);

    // A refused month schedules no load: one would run before the passing month's, so that one
    // must be the first.
    months(2025, 10, 2025, 12);
    EXPECT_TRUE(view->dtSKSSQQ->EditControl()->HintText().isEmpty()) << "a passing check takes its hint off";
    ASSERT_TRUE(WaitFor([&] { return view->ServerLoads() == 1; }, 30000));
    EXPECT_EQ(view->Loads(), 1);
    auto* tree = view->Grid()->MainTree();
    ASSERT_EQ(tree->RootNodeCount(), 3);
    QTest::mouseClick(view->btnQuery, Qt::LeftButton);  // nothing changed: nothing asked
    ASSERT_TRUE(WaitFor([&] { return view->Loads() == 2; }, 30000));
    // Two loads but still one question: the second query was served from the kept answer.
    EXPECT_EQ(view->ServerLoads(), 1);

    // Picking a payee filters the kept answer without asking again.
    for (int place = 0; view->igsName->Text() != QStringLiteral("赵六") && place < 100; ++place)
        emit view->igsName->completeSelect(view->igsName, QVariant(place));
    // The search above gives up after 100 places, so this tells a payee that is not in the list
    // from a filter that does not work.
    ASSERT_EQ(view->igsName->Text(), QStringLiteral("赵六"));
    QTest::mouseClick(view->btnQuery, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return tree->RootNodeCount() == 1; }, 5000));
    EXPECT_EQ(cell(view->Grid(), 0, 1), "赵六");
    EXPECT_EQ(view->ServerLoads(), 1);

    // "重置" clears the payee; the number of a payer never collected shows a balloon, others none.
    QTest::mouseClick(view->btnClear, Qt::LeftButton);
    months(2025, 10, 2025, 12);
    ASSERT_TRUE(WaitFor([&] { return tree->RootNodeCount() == 3; }, 5000));
    for (int row = 0; row < 3; ++row) {
        const auto* node = tree->Model()->TopNode(row);
        view->ShowNumberHint(tree->CellRect(node, 3).center());
        // The expectation comes from the name in the row itself, so the order of the records does
        // not matter. Column 3 holds the number that the balloon explains.
        EXPECT_EQ(view->NumberHint() != nullptr, cell(view->Grid(), row, 1) == "钱七") << cell(view->Grid(), row, 1);
        if (view->NumberHint())
            EXPECT_EQ(view->NumberHint()->Lines().join("").toStdString(),
                      "该投资者信息未在【人员信息采集】功能中采集，无法显示完整的证件号码。");
    }
    view->ShowNumberHint(tree->CellRect(tree->Model()->TopNode(0), 1).center());
    EXPECT_EQ(view->NumberHint(), nullptr) << "another column releases it";
}

TEST_F(ScjyServiceTest, ServerTextsThatCouldMisleadAreRefusedOrKeptAsPlainValues) {
    QWT_REQUIRE_VIEWSENV();
    auto manager = GetScjyTaxPayManager();
    // A declaration number made of SQL is stored as a value and the table stays whole.
    declared("林五", 1, "10.00");
    // Joined into a statement as it stands, the quote would end the value and the rest would run
    // as SQL. The list must be put again, as declared() has already sent the plain number.
    decls_[0]["sbxh"] = "x'); DROP TABLE QWT_SCJY_JKZT; --";
    ASSERT_TRUE(TestNet::get().putState("scjy.decl." + std::string(TestNet::Djxh), decls_.dump()));
    ComPtr<ISCJYTaxPayItems> items;
    ASSERT_EQ(manager->LoadDeclareItems(items, nullptr, nullptr), 0);
    ASSERT_EQ(manager->DownLoadDeclareItems(items.get(), nullptr), 0);
    ASSERT_EQ(manager->DownLoadSFXY(items.get(), nullptr), 0);
    ASSERT_EQ(manager->PayTaxSFXY(items.get(), nullptr), 0);
    EXPECT_TRUE(TestEnv::get().db()->TableExists("QWT_SCJY_JKZT"));
    // The doubled quote is how SQL writes one quote inside a literal, so this looks for the number
    // exactly as the server gave it. One row means that it was stored unchanged.
    EXPECT_EQ(rows("SELECT JKZT FROM QWT_SCJY_JKZT WHERE SBXH = 'x''); DROP TABLE QWT_SCJY_JKZT; --'").size(), 1u);

    // A name with a line break (which could forge lines of a message or a file) refuses the load.
    decls_[0]["xm"] = "林五\n缴款成功";
    ASSERT_TRUE(TestNet::get().putState("scjy.decl." + std::string(TestNet::Djxh), decls_.dump()));
    EXPECT_EQ(manager->LoadDeclareItems(items, nullptr, nullptr), -1);
    ComPtr<IErrorInfo> error;
    manager->GetErrorInfo(error);
    std::string message;
    error->GetErrorMsg(message);
    // The whole message is compared: it names the field but does not repeat its value, so the line
    // break cannot reach the user through it.
    EXPECT_EQ(message, "税务局端返回的数据项【xm】不正确。");
}

}  // namespace
}  // namespace qwt::pay::biz::test
