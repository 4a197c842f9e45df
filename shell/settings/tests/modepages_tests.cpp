// The declaration mode, payment mode and calculation source pages, and the menus they refresh.
#include "kernel/intf/ykyjcalc.h"
#include "shell/settings/tests/settings_fixture.h"

namespace qwt::shell::settings::test {
namespace {

using PayMenuTest = SettingsTest;

// After a declaration-mode change the payment menu shows for payment type 3 or a stored
// three-party agreement; a missing setting counts as the bank voucher.
TEST_F(PayMenuTest, MenusByPaymentType) {
    const struct {
        std::int32_t payType;
        const char* stored;  // nullptr: no setting
        const char* call;
    } cases[] = {
        {3, nullptr, "Show:PAYMODE"}, {3, "YHD", "Show:PAYMODE"},  {1, "SFXY", "Show:PAYMODE"},
        {1, "YHD", "Hide:PAYMODE"},   {1, nullptr, "Hide:PAYMODE"}, {0, "", "Hide:PAYMODE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.payType) + (c.stored ? c.stored : "<none>"));
        menus->calls.clear();
        values.clear();
        if (c.stored) values["91110000TEST/PayTaxModel"] = c.stored;
        payType = c.payType;
        RefreshPayMenu(services());
        EXPECT_EQ(menus->calls, std::vector<std::string>{c.call});
    }
}

// The payment page reads a missing setting as the agreement, and writes its choice every time.
TEST_F(PayMenuTest, PaymentPageShowsOrHidesThePaymentMenu) {
    Tfrm_PayTaxModelSet page(services(), nullptr);
    page.show();
    EXPECT_TRUE(page.rbAgreement->isChecked());
    page.btnSaveClick();
    page.rbVoucher->setChecked(true);
    page.btnSaveClick();
    EXPECT_EQ(menus->calls, (std::vector<std::string>{"Show:M9300-07-01-00-00", "Hide:M9300-07-01-00-00"}));
    EXPECT_EQ(values["91110000TEST/PayTaxModel"], "YHD");
    EXPECT_EQ(boxes(), (std::vector<std::string>{"修改成功！", "修改成功！"}));
}

using DeclareModeTest = SettingsTest;

TEST_F(DeclareModeTest, UnchangedModeStillUpdatesTheCompany) {
    Tfrm_DeclareModeSet page(services(), nullptr);
    page.show();
    EXPECT_TRUE(page.rbNetwork->isChecked());
    page.DoSave();
    EXPECT_EQ(companies->updateParams, std::vector<std::string>{""});
    EXPECT_EQ(boxes(), std::vector<std::string>{"修改成功！"});
    EXPECT_EQ(logs, std::vector<std::string>{"设置用户的申报模式为[1]"});
    EXPECT_EQ(menus->calls, std::vector<std::string>{"Hide:PAYMODE"});
    EXPECT_EQ(agent->GetGXSJ().value, 45000.5);
}

TEST_F(DeclareModeTest, FailedChangeRestoresRecordAndChoice) {
    Tfrm_DeclareModeSet page(services(), nullptr);
    page.show();
    companies->updateAnswer = -1;
    page.rbMedium->setChecked(true);
    page.DoSave();
    EXPECT_EQ(agent->GetSBMS(), 1);
    EXPECT_EQ(agent->GetGXSJ().value, 44000.25);
    EXPECT_TRUE(page.rbNetwork->isChecked());
    EXPECT_EQ(boxes(), std::vector<std::string>{"更新失败"});
    EXPECT_TRUE(page.btnSave->isEnabled());
}

// A save whose company service raises: the page tells the user why, whichever page it is.
TEST_F(DeclareModeTest, ASaveWhoseServiceRaisesTellsTheUserWhy) {
    companies->raise = "公司信息服务不可用";
    Tfrm_DeclareModeSet mode(services(), nullptr);
    Tfrm_CompanyInfo company(services(), nullptr);
    const struct {
        const char* page;
        QWidget* form;
        QToolButton* save;
    } cases[] = {{"申报模式", &mode, mode.btnSave}, {"单位信息", &company, company.btnSave}};
    for (const auto& c : cases) c.form->show();
    mode.rbMedium->setChecked(true);  // a change of mode that will fail
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        ui->clear();
        c.save->click();
        EXPECT_EQ(boxes(), std::vector<std::string>{"保存失败：公司信息服务不可用"});
        EXPECT_TRUE(c.save->isEnabled());
    }
    // The failed mode change left the record and the choice as they were.
    EXPECT_EQ(agent->GetSBMS(), 1);
    EXPECT_EQ(agent->GetGXSJ().value, 44000.25);
    EXPECT_TRUE(mode.rbNetwork->isChecked());
}

class PreviousTaxDouble : public ComObject<IYKYJPreviousTaxManager> {
public:
    TTaxBaseSource source = TTaxBaseSource::tbsLocal;
    int downloads = 0;
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = nullptr; }
    std::int32_t LoadData(ComPtr<IYKYJPreviousTaxItems>&, IProgressView*) override { return 0; }
    std::int32_t Download(const std::string&, ComPtr<IYKYJPreviousTaxItems>&, IProgressView*) override {
        ++downloads;
        return 0;
    }
    bool HasCurrentDataDownloaded() override { return false; }
    bool Summary(const std::string&, const std::string&, Currency&) override { return false; }
    TTaxBaseSource GetTaxBaseSource() override { return source; }
    void SetTaxBaseSource(TTaxBaseSource v) override { source = v; }
    void ReSet() override {}
    std::int32_t HasTaxBaseChanged(const std::string&, bool&, IProgressView*) override { return 0; }
};

// A change of source reloads the previous-period amounts only for an undeclared month after
// January that has persons.
using TaxBaseSourceTest = SettingsTest;

TEST_F(TaxBaseSourceTest, ReloadsOnlyWhenTheMonthNeedsIt) {
    const struct {
        const char* month;
        bool declared;
        bool persons;
        int downloads;
    } cases[] = {{"202405", false, true, 1}, {"202401", false, true, 0}, {"202405", true, true, 0},
                 {"202405", false, false, 0}, {"", false, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.month);
        ui->clear();
        auto previous = makeCom<PreviousTaxDouble>();
        SettingsServices s;
        s.ui = ui;
        s.previousTax = previous;
        s.declareMonth = [&] { return std::string(c.month); };
        s.monthDeclared = [&] { return c.declared; };
        s.monthHasPersons = [&] { return c.persons; };
        Tfrm_TaxBaseSource page(s, nullptr);
        page.show();
        EXPECT_TRUE(page.rbOffline->isChecked());
        page.btnOKClick();
        EXPECT_EQ(ui->messages(), std::vector<std::string>{"设置成功。"});
        page.rbOnline->setChecked(true);
        page.btnOKClick();
        EXPECT_EQ(previous->source, TTaxBaseSource::tbsOnline);
        EXPECT_EQ(ui->messages().back(),
                  "保存成功，算税方式发生变化，请自行确认当前未申报的综合所得申报表是否需重新算税。");
        EXPECT_EQ(previous->downloads, c.downloads);
    }
}

}  // namespace
}  // namespace qwt::shell::settings::test
