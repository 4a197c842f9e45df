// The invitation-confirmation dialog over a scripted message centre: the hint and the grid in
// the centre's order, the texts of the codes, and which ticked payees an invitation goes to.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QLabel>
#include <algorithm>
#include <map>

#include "kernel/info/errorinfo.h"
#include "kernel/tests/support/notice_person.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/invitedlg.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/tests/dialogs/dialog_env.h"

using namespace qwt;
using namespace qwt::viewfw;

namespace g4invite {

// A person entry: the fields by name.
using Entry = qwt::test::NoticePerson;

// An in-memory list that shares its entries by pointer, so a change made to an entry through one
// list is seen through every other list holding it.
class Persons : public ComObject<INoticeInfos> {
public:
    std::vector<ComPtr<IBusinessObject>> items;
    std::vector<std::string> sorts;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(items.size()); }
    // An index outside the list yields null instead of failing.
    void GetItem(std::int32_t i, ComPtr<IBusinessObject>& out) override {
        out = i >= 0 && i < GetCount() ? items[i] : nullptr;
    }
    std::int32_t Add(IBusinessObject* item) override {
        items.emplace_back(item);
        return GetCount() - 1;
    }
    void Delete(std::int32_t i) override { items.erase(items.begin() + i); }
    void Clear() override { items.clear(); }
    // Notes the request first, as "QRZT,XM,1,1", so a test can check the fields and flags asked
    // for. The flags only go into that note; the comparison is ascending on both fields, by the
    // bytes of the strings, and equal entries keep their order.
    void Sort(const std::string& f1, const std::string& f2, bool a1, bool a2) override {
        sorts.push_back(f1 + "," + f2 + (a1 ? ",1" : ",0") + (a2 ? ",1" : ",0"));
        std::stable_sort(items.begin(), items.end(), [&](auto& x, auto& y) {
            std::string x1, y1, x2, y2;
            x->GetPropValueByName(f1, x1);
            y->GetPropValueByName(f1, y1);
            x->GetPropValueByName(f2, x2);
            y->GetPropValueByName(f2, y2);
            return std::tie(x1, x2) < std::tie(y1, y2);
        });
    }
};

// Stands in for the message centre: it records each send for the test to inspect and leaves a
// result text in outcome, which the dialog fetches through GetErrorInfo.
class Centre : public ComObject<INoticeManager> {
public:
    ComPtr<TErrorInfo> outcome = makeCom<TErrorInfo>();
    struct Sent {
        std::string code, sdyf;
        std::vector<std::string> names;
        double time;
        bool progress;
    };
    std::vector<Sent> sent;
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = outcome; }
    // Gives a new list on each call, so what is added to it does not alter the list behind the
    // grid.
    void NewNoticeList(ComPtr<INoticeInfos>& out) override { out = makeCom<Persons>(); }
    bool SendConfirmInvitation(const std::string& code, const std::string& sdyf, INoticeInfos* persons,
                               TDateTime time, IProgressView* progress) override {
        // Only the presence of a progress view is kept, not its pointer, because the tests look at
        // the record after the call has ended.
        Sent s{code, sdyf, {}, time.value, progress != nullptr};
        for (std::int32_t i = 0; i < persons->GetCount(); ++i) {
            ComPtr<IBusinessObject> e;
            persons->GetItem(i, e);
            std::string xm;
            e->GetPropValueByName("XM", xm);
            s.names.push_back(xm);
            // This writes to the shared entry itself, which is how the new state can reach the
            // grid without the dialog being given a new list.
            e->SetPropValueByName("YQQRZT", "2");  // now awaiting confirmation
        }
        sent.push_back(s);
        // The text carries the number of names received, so two persons give "已发起确认邀请2人。", the
        // message the sending test expects.
        outcome->SetError(0, "已发起确认邀请" + std::to_string(s.names.size()) + "人。");
        return true;
    }
    std::int32_t QueryPendingConfirmations(const std::string&, const std::string&, IProgressView*, TDateTime,
                                           INoticeInfos*) override {
        return 0;
    }
};

// qrzt is the first sort key, and status is the code shown in words in the last column. The
// document number is derived from the name, such as "ID-张三", so a cell from the wrong row is
// noticed.
ComPtr<IBusinessObject> person(const char* xm, const char* qrzt, const char* status) {
    return makeCom<Entry>(std::map<std::string, std::string>{
        {"XM", xm}, {"ZZLX", "201"}, {"ZZHM", std::string("ID-") + xm}, {"GJDQ", "156"}, {"QRZT", qrzt},
        {"YQQRZT", status}});
}

// Unknown document and country codes become "?" and unknown states an empty text, so a code taken
// from the wrong field shows up in the compared cells.
TInvitationCodeNames names() {
    TInvitationCodeNames n;
    n.DocumentType = [](const std::string& c) { return c == "201" ? "居民身份证" : "?"; };
    n.Country = [](const std::string& c) { return c == "156" ? "中国" : "?"; };
    n.Status = [](const std::string& c) {
        static const std::map<std::string, std::string> m{{"0", "未发送"}, {"1", "不同意"}, {"2", "待确认"}, {"3", "同意"}};
        auto it = m.find(c);
        return it == m.end() ? std::string() : it->second;
    };
    return n;
}

struct Fixture {
    g4test::DialogEnv env = g4test::FreshDialogEnv();
    ComPtr<Persons> persons = makeCom<Persons>();
    ComPtr<Centre> centre = makeCom<Centre>();
};

std::string cell(grid::TVSTGridViewer* g, int row, int column) {
    auto* model = g->MainTree()->model();
    return model->data(model->index(row, column)).toString().toStdString();
}

// The rows count from 0 in the order the grid shows, after the sort, and not in the order the test
// listed the persons. Each call adds to the selection.
void tick(grid::TVSTGridViewer* g, std::initializer_list<int> rows) {
    auto* tree = g->MainTree();
    for (int r : rows) tree->SetSelected(tree->Model()->TopNode(r), true);
}

TEST(InvitationDialog, ShowsTheHintAndTheSortedPersons) {
    Fixture f;
    // Given out of order on purpose. 王五 has QRZT "1" and must go last; the other two share "0" and
    // are ordered by name, where the UTF-8 bytes of 张 come before those of 李.
    f.persons->items = {person("王五", "1", "0"), person("张三", "0", "3"), person("李四", "0", "2")};
    TfrmInvitationConfirmation dlg("A061005019", f.persons, TDateTime(45000.5), f.centre, names());
    dlg.show();
    EXPECT_EQ(dlg.lblWXTS->text().toStdString(),
              "以下3位纳税人需要同意您发起的确认邀请后才能申报，您可以发起确认邀请，并通知纳税人在青禾手机端或青禾平台WEB"
              "确认同意后再申报；无需申报的，请删除纳税人的申报信息后再申报。");
    // The exact match also proves that the list is sorted only once while opening.
    EXPECT_EQ(f.persons->sorts, std::vector<std::string>{"QRZT,XM,1,1"});
    auto* g = dlg.Grid();
    ASSERT_NE(g, nullptr);
    QAbstractItemModelTester tester(g->MainTree()->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_EQ(g->MainTree()->model()->rowCount(), 3);
    EXPECT_EQ(g->Columns().Count(), 6);
    EXPECT_TRUE(g->Options().CheckSupport());
    EXPECT_FALSE(g->Options().ShowFooter());
    // In the centre's order ("QRZT" then "XM"), the codes in words.
    const std::vector<std::vector<std::string>> expected = {
        {"张三", "居民身份证", "ID-张三", "中国", "同意"},
        {"李四", "居民身份证", "ID-李四", "中国", "待确认"},
        {"王五", "居民身份证", "ID-王五", "中国", "未发送"},
    };
    // Column 0 is the tick column and has no text, so the five expected texts start at grid column
    // 1, hence c - 1.
    for (int r = 0; r < 3; ++r)
        for (int c = 1; c <= 5; ++c) EXPECT_EQ(cell(g, r, c), expected[r][c - 1]) << r << "," << c;
    EXPECT_EQ(cell(g, 0, 0), "");
    dlg.close();
}

TEST(InvitationDialog, EmptyListAndNothingTickedAsksToChoose) {
    Fixture f;
    TfrmInvitationConfirmation dlg("A061005019", f.persons, TDateTime(0), f.centre, names());
    dlg.show();
    EXPECT_TRUE(dlg.lblWXTS->text().startsWith("以下0位纳税人"));
    EXPECT_EQ(dlg.Grid()->MainTree()->model()->rowCount(), 0);
    // With no row ticked the dialog must stop at the question, before the centre is called.
    dlg.btnSend->Click();
    EXPECT_EQ(f.env.ui->messages(), std::vector<std::string>{"请选择需要发起确认邀请的纳税人。"});
    EXPECT_TRUE(f.centre->sent.empty());
    dlg.close();
}

TEST(InvitationDialog, SendsToTheTickedPersonsNotYetAwaiting) {
    Fixture f;
    // The month is not an argument of the dialog. It is set in the environment before the click
    // and must come back in the record of the send.
    f.env.vars->periods->sdyf = "202405";
    // All four share QRZT "0", so the letters alone decide the order: A甲, B乙, C丙, D丁 become rows 0
    // to 3.
    f.persons->items = {person("D丁", "0", "3"), person("B乙", "0", "2"), person("A甲", "0", "0"), person("C丙", "0", "1")};
    TfrmInvitationConfirmation dlg("A061005019", f.persons, TDateTime(45400.25), f.centre, names());
    dlg.show();
    // Ticks A甲, B乙 and C丙. B乙 has status "2" and is left out of the send, while "0" (not sent) and
    // "1" (refused) both go out.
    tick(dlg.Grid(), {0, 1, 2});
    dlg.btnSend->Click();
    ASSERT_EQ(f.centre->sent.size(), 1u);
    const auto& s = f.centre->sent[0];
    EXPECT_EQ(s.code, "A061005019");
    EXPECT_EQ(s.sdyf, "202405");
    EXPECT_EQ(s.names, (std::vector<std::string>{"A甲", "C丙"}));  // B乙 awaits already
    EXPECT_DOUBLE_EQ(s.time, 45400.25);
    EXPECT_TRUE(s.progress);
    // The centre's result is shown, then the grid shows the new states.
    EXPECT_EQ(f.env.ui->messages(), std::vector<std::string>{"已发起确认邀请2人。"});
    EXPECT_EQ(cell(dlg.Grid(), 0, 5), "待确认");
    EXPECT_EQ(cell(dlg.Grid(), 2, 5), "待确认");
    // D丁 was not ticked, so its state must remain as it was.
    EXPECT_EQ(cell(dlg.Grid(), 3, 5), "同意");
    EXPECT_TRUE(dlg.isVisible());  // the dialog stays open
    dlg.close();
}

TEST(InvitationDialog, OnlyAwaitingPersonsTickedStillCallsTheCentreWithAnEmptyList) {
    Fixture f;
    f.persons->items = {person("乙", "0", "2")};
    TfrmInvitationConfirmation dlg("A061005019", f.persons, TDateTime(0), f.centre, names());
    dlg.show();
    tick(dlg.Grid(), {0});
    dlg.btnSend->Click();
    // The question about choosing depends on the ticks, not on who is left after the filter: one
    // row is ticked, so the centre is still called, with nobody in the list.
    ASSERT_EQ(f.centre->sent.size(), 1u);
    EXPECT_TRUE(f.centre->sent[0].names.empty());
    dlg.close();
}

TEST(InvitationDialog, ModalRoutineClosesOnCancelAndSwallowsFailures) {
    Fixture f;
    f.persons->items = {person("甲", "0", "0")};
    // The handler has to be in place before the routine runs, since a modal dialog holds up its
    // caller until it is closed, here by the click on btnCancel.
    g4test::WhenModal<TfrmInvitationConfirmation>([](TfrmInvitationConfirmation& d) {
        EXPECT_EQ(d.Grid()->MainTree()->model()->rowCount(), 1);
        d.btnCancel->Click();
    });
    // Without a dictionary service the routine logs and returns; it never raises.
    EXPECT_NO_THROW(ShowInvitationConfirmation("A061005019", f.persons.get(), TDateTime(0)));
}

}  // namespace g4invite
