// The summary-declaration record editor: fields enabled by item, the rate overwrite question,
// the locked item and rate of a modified record, and stepping that stays on summary records.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>

#include "kernel/intf/db.h"
#include "testing/support/checks.h"
#include "wagetax/views/tests/redit_fixture.h"

namespace qwt::wagetax::views::test {
namespace reditdhztests {

using qwt::testsupport::money;
using Cat = IQWT_YKYJ_CategoryManager;

// Runs the summary editor against real rows in QWT_YKYJ_HZSJMXB and checks what it shows, asks and
// stores. Tests of field state build the dialog unshown through OpenHz, while tests of saving and
// stepping go through ShowYKYJReportHzEdit and act from a WhenModal callback inside its modal
// loop. Each test depends on SetUp having enabled the summary items, emptied the rows and filled
// summary_, in that order. Saved results are read back from the table through stored(), so they do
// not rest on what the dialog displays.
class ReditHzTest : public ReditTest {
protected:
    void SetUp() override {
        ReditTest::SetUp();
        EnableSummaryItems();
        ClearSummaries();
        categoryManager()->GetHZXMManager(summary_);
        // A fatal failure here makes gtest skip the test body, but TearDown still runs, so the
        // cleanup there must not rely on summary_.
        ASSERT_TRUE(summary_);
        if (!summary_->IsInitialized()) summary_->Init();
    }
    // No summary record stays behind for the tests of the month that follow.
    void TearDown() override {
        ClearSummaries();
        ReditTest::TearDown();
    }
    // ASSERT_TRUE returns from this function only, so SetUp and TearDown carry on after a failure.
    // The id in the DELETE must match the one in stored(), or leftover rows would be counted.
    static void ClearSummaries() {
        ComPtr<IDBCommand> cmd;
        TestEnv::get().db()->NewCommand(0, cmd);
        ASSERT_TRUE(cmd);
        cmd->ExecSQL("DELETE FROM QWT_YKYJ_HZSJMXB WHERE KJYWRID = 12");
    }
    // InitForm runs only when InitObj succeeds. Either failure gives null, so callers assert the
    // pointer before using it. A null record goes with remAdd.
    std::unique_ptr<TFrm_YJYKReportHzEdit> OpenHz(const ComPtr<IQWT_YKYJ_TaxItemManager>& items,
                                                  const ComPtr<IQWT_YKYJ_TaxItem>& record, std::int32_t mode,
                                                  const std::string& funcCode = {}) {
        auto d = std::make_unique<TFrm_YJYKReportHzEdit>();
        d->Setup(items, summary_, record, mode, funcCode, {}, {});
        if (!d->InitObj() || !d->InitForm()) return nullptr;
        return d;
    }
    ComPtr<IQWT_YKYJ_TaxItem> NewSummary(const char* sdxm) {
        ComPtr<IQWT_YKYJ_TaxItem> r;
        if (summary_->NewTaxItem(r, sdxm) != 0) return nullptr;
        return r;
    }
    // Values come back as text, so amounts are parsed with Currency before they are compared.
    std::vector<TextRow> stored() const {
        return rows("SELECT SRE, SL FROM QWT_YKYJ_HZSJMXB WHERE KJYWRID = 12");
    }
    ComPtr<IQWT_YKYJ_TaxItemManagerHZXM> summary_;
};

TEST_F(ReditHzTest, FieldsFollowTheItem) {
    QWT_REQUIRE_VIEWSENV();
    struct Case {
        const char* item;
        ComPtr<IQWT_YKYJ_TaxItemManager> items;
        bool donations, expense, wageDeductions;
        const char* standard;
    };
    const Case cases[] = {
        {"royalties", manager(&Cat::GetTXQSYFSDManager), false, true, false, "0.00"},
        {"wages", wages(), true, false, true, "5000.00"},
        {"bonus", manager(&Cat::GetQNJManager), true, false, false, "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        auto d = OpenHz(c.items, nullptr, remAdd);
        ASSERT_TRUE(d);
        // isVisibleTo is used because the dialog is not shown here: isVisible would be false for
        // every child, whatever the item.
        EXPECT_EQ(Ctl<QWidget>(*d, "edtZYKCDJZE")->isVisibleTo(d.get()), c.donations);
        EXPECT_EQ(Ctl<QWidget>(*d, "edtLJZYKCDJZE")->isVisibleTo(d.get()), c.donations);
        EXPECT_EQ(Ctl<QWidget>(*d, "edtFY")->isEnabled(), c.expense);
        for (const char* n : {"edtJBYLAOBXF", "edtZFGJJ", "edtNJ", "edtZNJYZCLJ", "edtSYLRZCLJ"})
            EXPECT_EQ(Ctl<QWidget>(*d, n)->isEnabled(), c.wageDeductions) << n;
        EXPECT_EQ(d->cbxYJCFY->currentText(), QString::fromLatin1(c.standard));
        EXPECT_FALSE(d->cbxYJCFY->isEnabled());
        EXPECT_EQ(d->BoundControl("SL"), d->cbxSL);
        // The number of bindings is the same for all three items, since fields are hidden or
        // disabled rather than unbound. Binding another field means changing this number.
        EXPECT_EQ(d->Bindings().size(), 30u);
    }
}

TEST_F(ReditHzTest, LabourItemsOfferTheirCodesAndAModifiedRecordKeepsItemAndRate) {
    QWT_REQUIRE_VIEWSENV();
    auto labour = manager(&Cat::GetLWBCManager);
    // The function code alone selects the item here, as there is no record: 06-02-02-00 opens on
    // 0401, and the user may still switch to the other entry.
    auto general = OpenHz(labour, nullptr, remAdd, "06-02-02-00");
    ASSERT_TRUE(general);
    EXPECT_EQ(general->CurrentCode(), "0401");
    ASSERT_EQ(general->cbxSDXM->count(), 2);
    EXPECT_EQ(general->cbxSDXM->currentText(), QStringLiteral("一般劳务报酬所得"));
    EXPECT_TRUE(general->cbxSDXM->isEnabled());
    EXPECT_GT(general->cbxSL->count(), 0);

    auto record = NewSummary("0101");
    ASSERT_TRUE(record);
    auto modify = OpenHz(wages(), record, remModify);
    ASSERT_TRUE(modify);
    EXPECT_FALSE(modify->cbxSDXM->isEnabled());
    EXPECT_FALSE(modify->cbxSL->isEnabled());
    EXPECT_TRUE(modify->btnBtnPrev->isVisibleTo(modify.get()));
}

// Saves three times in one dialog: 3000 is inserted, 4500 at the same rate is declined, then 4500
// is accepted and replaces the row.
TEST_F(ReditHzTest, ASecondRecordAtTheSameRateAsksBeforeOverwriting) {
    QWT_REQUIRE_VIEWSENV();
    auto labour = manager(&Cat::GetLWBCManager);
    std::vector<std::int32_t> changes;
    WhenModal<TFrm_YJYKReportHzEdit>([this](TFrm_YJYKReportHzEdit& d) {
        // A failed ASSERT returns from the callback early. The destructor then rejects the dialog,
        // without which the modal loop would keep the test hanging.
        CloseWhenDone closer{d};
        Activate(d);
        ASSERT_GT(d.cbxSL->count(), 0);
        // The last rate is picked, and picked again before the second entry, so that both entries
        // collide on the rate. The count check above keeps the index from being -1.
        d.cbxSL->setCurrentIndex(d.cbxSL->count() - 1);
        Type(Ctl<kit::TQWTEdit>(d, "edtSRE"), "3000");
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        ASSERT_TRUE(Said("新增成功！")) << (ui().messages().empty() ? "" : ui().messages().back());
        ASSERT_EQ(stored().size(), 1u);

        // The same rate again: answering no keeps the dialog open and the stored record.
        d.cbxSL->setCurrentIndex(d.cbxSL->count() - 1);
        Type(Ctl<kit::TQWTEdit>(d, "edtSRE"), "4500");
        // Drops the calls and messages of the first save, so that the Confirm count below covers
        // the second one only.
        ui().clear();
        ui().answer(false);
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        ASSERT_EQ(Count("Confirm"), 1);
        EXPECT_EQ(ui().calls().back().args.at(0), "已经存在该税率的本月汇总申报数据，是否覆盖？");
        EXPECT_TRUE(d.isVisible());
        auto kept = stored();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(Currency::parse(kept[0].at("SRE")), money("3000"));

        // The form still holds 4500 and the same rate, so only the answer differs from the
        // declined attempt.
        ui().answer(true);
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_TRUE(Said("修改成功！"));
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    // The result is 0 although the dialog is closed with the cancel button, because records were
    // saved before that. The stepping test saves nothing and gets -1.
    EXPECT_EQ(ShowYKYJReportHzEdit(ComPtr<IBusinessObject>(labour.get()), nullptr, remAdd, "06-02-02-00", [&](std::int32_t f) { changes.push_back(f); },
                                   {}),
              0);
    // The insert reports 0 and the overwrite 1. The declined save reports nothing, or there would
    // be a third entry.
    EXPECT_EQ(changes, (std::vector<std::int32_t>{0, 1}));
    const auto rowsNow = stored();
    ASSERT_EQ(rowsNow.size(), 1u);
    EXPECT_EQ(Currency::parse(rowsNow[0].at("SRE")), money("4500"));
}

TEST_F(ReditHzTest, SteppingOntoAPerPersonRecordStaysOnTheSummaryRecord) {
    QWT_REQUIRE_VIEWSENV();
    auto labour = manager(&Cat::GetLWBCManager);
    auto summaryRecord = NewSummary("0401");
    ASSERT_TRUE(summaryRecord);
    summaryRecord->SetSRE(money("1234"));
    ComPtr<IQWT_YKYJ_TaxItem> person;
    ASSERT_EQ(labour->NewTaxItem(person, "0401"), 0);
    // Ignores the direction and hands back the per-person record each time. Both end flags are
    // false, so a disabled button in the test cannot come from them.
    auto navigate = [person](bool) {
        EditorNavigation n;
        n.record = person;
        n.atEnd = false;
        n.atStart = false;
        return n;
    };
    WhenModal<TFrm_YJYKReportHzEdit>([](TFrm_YJYKReportHzEdit& d) {
        CloseWhenDone closer{d};
        Activate(d);
        QTest::mouseClick(d.btnBtnNext, Qt::LeftButton);
        // Refusing the record disables only the direction that led to it; stepping back stays
        // possible.
        EXPECT_FALSE(d.btnBtnNext->isEnabled());
        EXPECT_TRUE(d.btnBtnPrev->isEnabled());
        // The amount set on the summary record is still shown, so the refused record was not
        // loaded into the fields.
        EXPECT_EQ(Ctl<kit::TQWTEdit>(d, "edtSRE")->text(), QStringLiteral("1234.00"));
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(ShowYKYJReportHzEdit(ComPtr<IBusinessObject>(labour.get()), summaryRecord, remModify, "06-02-02-00", {},
                                   navigate),
              -1);
    EXPECT_TRUE(Said("下一条数据不是汇总申报明细，不能在本页面编辑。"));
    EXPECT_EQ(Count("MessageDlg"), 0);
}

}  // namespace reditdhztests
}  // namespace qwt::wagetax::views::test
