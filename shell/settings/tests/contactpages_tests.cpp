// The declarer's contact page and the company information page.
#include <QTest>

#include "shell/settings/tests/settings_fixture.h"

namespace qwt::shell::settings::test {
namespace {

using DeclarerPageTest = SettingsTest;

// Each case spoils one field and leaves the other valid, so the expected message can come only
// from that field. A new page per case keeps earlier input out.
TEST_F(DeclarerPageTest, RequiredFieldsAndDigitsOnlyMobile) {
    const struct {
        const char* name;
        const char* mobile;
        const char* message;
    } cases[] = {
        {"  ", "13800000000", "姓名必须填写。"},
        {"李四", " ", "手机号必须填写。"},
        {"李四", "1380000a000", "手机号码包含非数值型字符。"},  // pasted past the key filter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ui->clear();
        Tfrm_TaxDeclarerInfoMgr page(services(), nullptr);
        page.edtName->setText(QString::fromUtf8(c.name));
        page.edtMobilePhone->setText(QString::fromUtf8(c.mobile));
        page.btnSaveClick();
        EXPECT_EQ(boxes(), std::vector<std::string>{c.message});
    }
    EXPECT_EQ(operators->saves, 0);
    EXPECT_TRUE(syncs.empty());
}

// A text past its field, typed or pasted, is kept whole and refused naming the field; nothing is
// saved.
TEST_F(DeclarerPageTest, TextPastItsFieldIsKeptWholeAndRefused) {
    // Every text is exactly one character over its limit: 21 for 20, 12 for 11 and 201 for 200.
    // The Chinese texts also show that characters are counted and not bytes, since 21 of them take
    // 63 bytes in UTF-8.
    const struct {
        kit::TQWTEdit* Tfrm_TaxDeclarerInfoMgr::*edit;
        QString text;
        bool typed;
        const char* message;
    } cases[] = {
        {&Tfrm_TaxDeclarerInfoMgr::edtName, QStringLiteral("张").repeated(21), false,
         "【姓名】：内容过长：最多20个字符，已填写21个。"},
        {&Tfrm_TaxDeclarerInfoMgr::edtMobilePhone, QStringLiteral("138000000001"), true,
         "【手机】：内容过长：最多11个字符，已填写12个。"},
        {&Tfrm_TaxDeclarerInfoMgr::edtAddress, QStringLiteral("路").repeated(201), false,
         "【联系地址】：内容过长：最多200个字符，已填写201个。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ui->clear();
        Tfrm_TaxDeclarerInfoMgr page(services(), nullptr);
        page.show();
        kit::TQWTEdit* edit = page.*c.edit;
        edit->clear();
        if (c.typed)
            QTest::keyClicks(edit, c.text);
        else
            edit->setText(c.text);
        page.btnSaveClick();
        // Comparing the whole list also proves that a single message is shown.
        EXPECT_EQ(boxes(), std::vector<std::string>{c.message});
        EXPECT_EQ(edit->text(), c.text);
    }
    EXPECT_EQ(operators->saves, 0);
    EXPECT_TRUE(syncs.empty());
}

// From "13a8b" only the digits 138 remain. The telephone edit already holds "010-1234" from the
// operator record; it accepts the hyphen, drops the x and takes the 9.
TEST_F(DeclarerPageTest, TypedLettersNeverReachTheMobileEdit) {
    Tfrm_TaxDeclarerInfoMgr page(services(), nullptr);
    page.edtMobilePhone->clear();
    QTest::keyClicks(page.edtMobilePhone, "13a8b");
    QTest::keyClicks(page.edtTelePhone, "-x9");
    EXPECT_EQ(page.edtMobilePhone->text(), "138");
    EXPECT_EQ(page.edtTelePhone->text(), "010-1234-9");
}

// A change is verified, marked and saved, and handed to the portal; an unchanged save (letter
// case aside) does nothing at all.
TEST_F(DeclarerPageTest, SavesOnlyChanges) {
    Tfrm_TaxDeclarerInfoMgr page(services(), nullptr);
    // The blanks around the address are trimmed before it is stored, as the checks below expect
    // "上海" alone.
    page.edtAddress->setText(" 上海 ");
    page.btnSaveClick();
    EXPECT_EQ(boxes(), std::vector<std::string>{"保存成功。"});
    EXPECT_EQ(operators->lxdz, "上海");
    EXPECT_EQ(operators->gxbz, 1);
    // The recorded call lists mobile number, options, address, user and name, in the parameter
    // order of syncPortalUser after the user id.
    EXPECT_EQ(syncs, std::vector<std::string>{"13800000000|SyncType=2;VerifyMobile=2|上海|admin|张三"});
    ui->clear();
    // The record is changed underneath the open page, so record and edit differ only in letter
    // case. The counts stay at one save and one synchronisation.
    operators->xm = "ZHANG";
    page.edtName->setText("zhang");
    page.btnSaveClick();
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(operators->saves, 1);
    EXPECT_EQ(syncs.size(), 1u);
}

// First the field check refuses, then the check passes and the save itself fails. Each attempt
// enters a new mobile number, because an unchanged page would do nothing.
TEST_F(DeclarerPageTest, RefusedFieldsAndFailedSave) {
    Tfrm_TaxDeclarerInfoMgr page(services(), nullptr);
    operators->checkFieldsAnswer = -1;
    page.edtMobilePhone->setText("13900000000");
    page.btnSaveClick();
    EXPECT_EQ(boxes(), std::vector<std::string>{"手机号码格式不正确"});
    EXPECT_EQ(operators->saves, 0);
    operators->checkFieldsAnswer = 0;
    operators->saveAnswer = -1;
    page.edtMobilePhone->setText("13700000000");
    page.btnSaveClick();
    // The messages are not cleared between the attempts, so only the last one belongs to the
    // failed save.
    EXPECT_EQ(boxes().back(), "信息保存失败。");
    // The portal hears of the contact in both cases.
    EXPECT_EQ(syncs.size(), 2u);
}

class CompanyPageTest : public SettingsTest {
protected:
    // The agent has to be prepared before the page is shown, because the first show runs FormShow.
    // The caller owns the returned page.
    std::unique_ptr<Tfrm_CompanyInfo> open(int branchFiling, const char* bmbh) {
        agent->SetFBMSBBABZ(branchFiling);
        agent->SetBMBH(bmbh);
        auto page = std::make_unique<Tfrm_CompanyInfo>(services(), nullptr);
        page->show();
        return page;
    }
};

// With branch filing on, the number row is visible. A blank number and one of four digits are
// refused with different messages, and neither reaches the company manager.
TEST_F(CompanyPageTest, DepartmentNumberChecks) {
    auto page = open(1, "001");
    EXPECT_FALSE(page->edtBMBH->isHidden());
    const struct {
        const char* number;
        const char* message;
    } cases[] = {{" ", "请输入部门编号。"}, {"1234", "部门编号只能为三位以内的数字"}};
    for (const auto& c : cases) {
        ui->clear();
        page->edtBMBH->setText(c.number);
        page->btnSaveClick();
        EXPECT_EQ(boxes(), std::vector<std::string>{c.message});
    }
    EXPECT_TRUE(companies->saveParams.empty());
}

// Changing "001" to "2" asks first, and a refusal saves nothing. The page keeps the "2", so the
// second click asks again and saves. The parameters carry the number as both BMBH and BMMC.
TEST_F(CompanyPageTest, ChangedNumberIsConfirmedFirst) {
    auto page = open(1, "001");
    page->edtBMBH->setText("2");
    ui->answer(false);
    page->btnSaveClick();
    EXPECT_TRUE(companies->saveParams.empty());
    ui->answer(true);
    page->btnSaveClick();
    ASSERT_EQ(companies->saveParams.size(), 1u);
    EXPECT_NE(companies->saveParams[0].find("BMBH=2"), std::string::npos);
    EXPECT_NE(companies->saveParams[0].find("BMMC=2"), std::string::npos);
    EXPECT_NE(companies->saveParams[0].find("FBMSBSFQY=1"), std::string::npos);
    EXPECT_EQ(boxes().back(), "保存成功。");
}

// With branch filing off the row is hidden, yet the agent's "007" is still passed on. The single
// ShowInfo shows that no confirmation was asked.
TEST_F(CompanyPageTest, WithoutBranchFilingSavesTheNumberItHas) {
    auto page = open(0, "007");
    EXPECT_TRUE(page->edtBMBH->isHidden());
    page->btnSaveClick();
    EXPECT_EQ(ui->ops(), std::vector<std::string>{"ShowInfo"});
    ASSERT_EQ(companies->saveParams.size(), 1u);
    EXPECT_NE(companies->saveParams[0].find("BMBH=007"), std::string::npos);
}

}  // namespace
}  // namespace qwt::shell::settings::test
