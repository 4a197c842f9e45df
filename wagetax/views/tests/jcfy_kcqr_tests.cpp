// The yearly basic-deduction confirmation list and its add-payee dialog, driven through their
// widgets against the tax-server stand-in: which list a first opening shows by the date, the
// refusal to close with unconfirmed or unsent rows, the answers sent on "确认" and what is stored,
// the channel's closed-year answers, and payees the register or the tax authority refuse.
#include <QApplication>
#include <filesystem>
#include <functional>

#include "kernel/intf/gvconfig.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/text.h"
#include "kernel/rtl/datetime.h"
#include "testing/support/python.h"
#include "viewfw/controls/qwtcombo.h"
#include "wagetax/views/fillopeners.h"
#include "wagetax/views/jcfy_addclerk.h"
#include "wagetax/views/jcfy_kcqr.h"
#include "wagetax/views/tests/jcfy_fixture.h"

namespace qwt::wagetax::views::test {
namespace jcfy_kcqr_cases {  // named: batched compilation puts other files beside this one

using json = nlohmann::json;


// The row is a position among the shown rows, counted from 0, so it moves with filter and sorting.
// The columns read in these tests are 1 for the row number, 2 for the name, 3 for the kind of
// identity document and 6 for the answer.
QString Cell(Tfrm_Jcfy6wkcqr& d, int row, int column) {
    auto* tree = d.Grid()->MainTree();
    return tree->NodeText(tree->Model()->TopNode(row), column);
}

// Counts the grid's top-level nodes, so a filter lowers it while WorkingList() keeps its full
// count.
int ShownRows(Tfrm_Jcfy6wkcqr& d) { return d.Grid()->MainTree()->RootNodeCount(); }

// Picks an answer for a shown row through the column's editor.
void Answer(Tfrm_Jcfy6wkcqr& d, int row, const char* answer) {
    auto* tree = d.Grid()->MainTree();
    // The editor has to be open before its combo box is looked up, and EndEdit is what hands the
    // choice back to the row. A failed ASSERT here leaves only this helper, and the calling test
    // goes on.
    ASSERT_TRUE(tree->EditNode(tree->Model()->TopNode(row), 6));
    auto* combo = d.findChild<kit::TQWTComboBox*>(QStringLiteral("cbbJcfykc"));
    ASSERT_TRUE(combo);
    combo->setCurrentIndex(combo->findText(QString::fromUtf8(answer)));
    ASSERT_TRUE(tree->EndEdit());
}

// Looks the name up in the rows shown now and gives -1 when it is absent; check the result before
// using it as a row.
int RowOf(Tfrm_Jcfy6wkcqr& d, const char* name) {
    for (int row = 0; row < ShownRows(d); ++row)
        if (Cell(d, row, 2) == QString::fromUtf8(name)) return row;
    return -1;
}

// The choices of the last ND007 request: payee file number to "Y"/"N".
std::map<std::string, std::string> SentChoices() {
    std::map<std::string, std::string> out;
    // Parsing runs with exceptions off: a body that is not valid JSON gives a discarded value,
    // which is no object, and the map stays empty. A test that expects choices then fails on the
    // comparison and not on a throw.
    const auto body = json::parse(TestNet::get().lastRequest().value("body", "{}"), nullptr, false);
    if (body.is_object() && body.contains("mxList"))
        for (const auto& e : body["mxList"]) out[e.value("zrrdah", "")] = e.value("sfxskc", "");
    return out;
}

class JcfyListTest : public JcfyTest {
protected:
    // Opens the list modally and runs act once its first load is done; closes it if act did not.
    static void RunList(win::WinHandle notify, std::int32_t flag, const std::function<void(Tfrm_Jcfy6wkcqr&)>& act) {
        // Proves that the callback was reached. Without it a dialog that never opened would skip
        // all the checks in act and the test would still pass.
        bool ran = false;
        // Registered before ShowJcfy6wkcqr, because that call is modal and comes back only after
        // the dialog has closed.
        WhenModal<Tfrm_Jcfy6wkcqr>([&](Tfrm_Jcfy6wkcqr& d) {
            ran = true;
            WaitFor([&] { return !d.tmrLoader->isActive(); }, 5000);
            act(d);
            // Also reached when an ASSERT returns early from act, so a failed check does not leave
            // the modal loop running.
            if (d.isVisible()) EndModal(d);
        });
        ShowJcfy6wkcqr(notify, nullptr, flag);
        EXPECT_TRUE(ran);
    }
};

// Follows one list from download to closing. The first payee comes with an answer and the second
// without, so only the second has to be confirmed, sent and stored before the title's button may
// close the dialog.
TEST_F(JcfyListTest, FromFebruaryTheServersListIsShownAndUnconfirmedRowsBlockClosingUntilSent) {
    const std::string a = Payee("甲一"), b = Payee("乙二");
    // Three entries but two expected rows: "NOBODY" is not in the register and is left out of the
    // list.
    ServerList({{a, "Y"}, {b, ""}, {"NOBODY", "Y"}});
    SetCurrentMonth("202102");
    RunList(mainWindow(), 0, [&](Tfrm_Jcfy6wkcqr& d) {
        EXPECT_EQ(TestNet::get().postCount("ND006"), 1);
        ASSERT_EQ(ShownRows(d), 2);
        EXPECT_EQ(d.StoredList()->GetCount(), 1);  // only the answered choice is stored
        const int rowB = RowOf(d, "乙二");
        ASSERT_GE(rowB, 0);
        // An open choice is already displayed as "是", so the cell alone does not tell a confirmed
        // row from an unconfirmed one; the stored count above does.
        EXPECT_EQ(Cell(d, rowB, 6), QStringLiteral("是"));
        EXPECT_EQ(Cell(d, rowB, 3), QStringLiteral("居民身份证"));
        EXPECT_EQ(Cell(d, rowB, 1), QString::number(rowB + 1));

        // The open row counts: the title's button is refused.
        d.btn_Close->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(infos().back(), "当前存在符合政策但未确认是否需要扣除6万元减除费用的记录，请先确认。");

        Answer(d, rowB, "否");
        EXPECT_EQ(Cell(d, rowB, 6), QStringLiteral("否"));
        // The reply is queued before the click, since the click asks its question and needs the
        // answer at once.
        ui().answer(true);
        d.btnConfirmClick();
        EXPECT_EQ(TestNet::get().postCount("ND007"), 1);
        // Only the changed or open rows travel. The first payee's "Y" is already stored, so the
        // request holds the single entry for the second, now "N".
        EXPECT_EQ(SentChoices(), (std::map<std::string, std::string>{{"ZRR" + b, "N"}}));
        EXPECT_EQ(infos().back(), "保存成功。");
        // A successful save leaves the dialog open with its button usable; closing is a separate
        // step.
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.btnConfirm->isEnabled());

        d.btn_Close->click();  // nothing left to send
        EXPECT_FALSE(d.isVisible());
    });
    // The channel's "Y" and "N" are stored as SFKC "1" and "0".
    EXPECT_EQ(Stored(), (std::map<std::string, std::string>{{a, "1"}, {b, "0"}}));
    // The refresh is posted and not sent directly, so the event loop must run before the count
    // means anything.
    QApplication::processEvents();
    EXPECT_EQ(refreshes(), 1);
}

// January is the last month that works from the register alone: no ND006 request goes out. The
// payee does not qualify, which leaves an empty list that closes freely, stores nothing and posts
// no refresh.
TEST_F(JcfyListTest, UpToJanuaryLocalProposalsAreDerivedAndNothingIsStored) {
    Payee("丙三");
    SetCurrentMonth("202101");
    RunList(mainWindow(), 0, [&](Tfrm_Jcfy6wkcqr& d) {
        EXPECT_EQ(TestNet::get().postCount("ND006"), 0);
        EXPECT_EQ(infos().back(), "统计结束，未找到符合条件的纳税人，请对名单进行确认。");
        EXPECT_EQ(ShownRows(d), 0);
        EXPECT_FALSE(d.btnExport->isEnabled());
        d.btn_Close->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(Stored().empty());
    QApplication::processEvents();
    EXPECT_EQ(refreshes(), 0);  // nothing changed
}

// Uses the ND006 count to tell where the rows came from. The first opening downloads and stores
// (1), the second finds a stored list and asks nothing (still 1), and the third passes flag 1 and
// downloads again (2).
TEST_F(JcfyListTest, AStoredListIsShownAsItIsUnlessTheOpenerAsksForTheServers) {
    const std::string a = Payee("丁四");
    ServerList({{a, "Y"}});
    SetCurrentMonth("202102");
    RunList(0, 0, [](Tfrm_Jcfy6wkcqr&) {});
    ASSERT_EQ(Stored().size(), 1u);
    RunList(0, 0, [&](Tfrm_Jcfy6wkcqr& d) {
        EXPECT_EQ(TestNet::get().postCount("ND006"), 1);  // the stored list, not the servers'
        EXPECT_EQ(ShownRows(d), 1);
    });
    RunList(0, 1, [&](Tfrm_Jcfy6wkcqr& d) {
        EXPECT_EQ(TestNet::get().postCount("ND006"), 2);
        EXPECT_EQ(ShownRows(d), 1);
    });
}

// Separates three ways of finishing: closing with a pending change asks first, confirming without
// any change just closes, and confirming after an update closes and posts a refresh.
TEST_F(JcfyListTest, UnsentAnswersAreConfirmedBeforeClosingAndConfirmWithoutChangesNotifiesOnlyAfterChanges) {
    const std::string a = Payee("戊五");
    ServerList({{a, "Y"}});
    SetCurrentMonth("202102");
    RunList(0, 0, [](Tfrm_Jcfy6wkcqr&) {});
    RunList(mainWindow(), 0, [&](Tfrm_Jcfy6wkcqr& d) {
        Answer(d, 0, "否");
        // Declining the question keeps the dialog open with the pending answer still in place.
        ui().answer(false);
        d.btn_Close->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(ui().calls().back().args[0], "当前存在已修改但未保存的记录，是否确认取消？");
        // Changes are judged against the stored value, not by whether a cell was touched. Going
        // "是" to "否" and back leaves nothing to send, so confirming closes as Accepted with no
        // ND007 request and no refresh.
        Answer(d, 0, "是");  // back to what is stored
        d.btnConfirmClick();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    QApplication::processEvents();
    EXPECT_EQ(refreshes(), 0);
    EXPECT_EQ(TestNet::get().postCount("ND007"), 0);

    RunList(mainWindow(), 0, [&](Tfrm_Jcfy6wkcqr& d) {
        ui().answer(true);
        d.btnUpdateClick();
        EXPECT_EQ(infos().back(), "更新成功。");
        EXPECT_EQ(ShownRows(d), 1);
        // No answer was edited here, but the update counts as a change, so this closing posts the
        // one refresh expected below.
        d.btnConfirmClick();
        EXPECT_FALSE(d.isVisible());
    });
    QApplication::processEvents();
    EXPECT_EQ(refreshes(), 1);
}

// Four different error codes must lead to the same closed-year text with 2021 in it, while another
// code keeps a message of its own that only shares the beginning "保存失败，".
TEST_F(JcfyListTest, TheChannelsClosedYearAnswersAreShownAsTheYearsText) {
    const std::string a = Payee("己六");
    ServerList({{a, "Y"}});
    SetCurrentMonth("202102");
    RunList(0, 0, [](Tfrm_Jcfy6wkcqr&) {});
    const std::string closed = "保存失败，该渠道已不支持修改【2021】年度的确认结果，如需修改，请联系主管税务机关办理。";
    const struct {
        const char* code;
        bool closedYear;
    } cases[] = {{"DC_BUSINESS_ERROR_ZHSDYKYJ_KCXXCJND_EMPTY", true},
                 {"DC_BUSINESS_ERROR_ZHSDYKYJ_XSKCND_BZFWN", true},
                 {"DC_BUSINESS_ERROR_ZHSDYKYJ_SFQYGJSJ_PZEMPTY", true},
                 {"DC_BUSINESS_ERROR_ZHSDYKYJ_QYGJSJ_BKCJ", true},
                 {"DC_BUSINESS_ERROR_OTHER", false}};
    RunList(0, 0, [&](Tfrm_Jcfy6wkcqr& d) {
        // Answered once for all the cases: a failed send keeps the change pending, so every
        // further confirm tries to send it again.
        Answer(d, 0, "否");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.code);
            ASSERT_TRUE(TestNet::get().putState("nd007.fail", {{"code", c.code}, {"message", "通道已关闭"}}));
            ui().answer(true);
            d.btnConfirmClick();
            const std::string shown = infos().back();
            // Compares two truths: the text equals the closed-year text exactly when the case says
            // it should, so the last case also fails if it shows that text.
            EXPECT_EQ(shown == closed, c.closedYear) << shown;
            // rfind with position 0 can match only at the start, which makes this a prefix check.
            EXPECT_EQ(shown.rfind("保存失败，", 0), 0u) << shown;
            EXPECT_TRUE(d.isVisible());
        }
    });
    // Five failed sends leave the stored "1" from the first download untouched.
    EXPECT_EQ(Stored().at(a), "1");
}

// One request can succeed for some payees and fail for others. Both rows are sent, the refusal of
// the second is set by its file number, and only the accepted one may reach the stored list.
TEST_F(JcfyListTest, PayeesTheAuthorityRefusesAreListedAndStayUnstored) {
    const std::string a = Payee("庚七"), b = Payee("辛八");
    ServerList({{a, ""}, {b, ""}});
    ASSERT_TRUE(TestNet::get().putState("nd007.refused." + Djxh(), {{"ZRR" + b, "E001"}}));
    SetCurrentMonth("202102");
    std::string summary, file;
    RunList(0, 0, [&](Tfrm_Jcfy6wkcqr& d) {
        ASSERT_EQ(ShownRows(d), 2);
        ui().answer(true);
        d.btnConfirmClick();
        // Picks the report out of all recorded calls: argument 0 is the file's path and argument 3
        // the summary shown with it.
        for (const auto& call : ui().calls())
            if (call.op == "TextFileViewer.ShowFile") {
                file = call.args[0];
                summary = call.args[3];
            }
        EXPECT_EQ(d.StoredList()->GetCount(), 1);
    });
    // Two sent, one accepted and one refused give the counts 2, 1 and 1; the list that follows
    // names just the refused payee.
    EXPECT_NE(summary.find("本次共保存2位纳税人的确认结果，其中成功1位，失败1位。失败清单如下："), std::string::npos);
    EXPECT_NE(summary.find("姓名[辛八]"), std::string::npos);
    EXPECT_EQ(summary.find("庚七"), std::string::npos);
    EXPECT_FALSE(file.empty());
    // The viewer was given a real path, but the file has to be gone once the list has closed.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(Stored(), (std::map<std::string, std::string>{{a, "1"}}));
}

// Filtering and sorting act differently: a filter changes which rows are shown and leaves the
// working list whole, while a header click reorders the list itself.
TEST_F(JcfyListTest, TheFilterNarrowsTheShownRowsButNotTheList) {
    const std::string a = Payee("壬九"), b = Payee("癸十");
    ServerList({{a, "Y"}, {b, "N"}});
    SetCurrentMonth("202102");
    RunList(0, 0, [&](Tfrm_Jcfy6wkcqr& d) {
        // The blanks around the text are ignored and part of a name is enough, so " 癸 " finds
        // "癸十".
        d.edtXM->setText(QStringLiteral(" 癸 "));
        d.btnQueryClick();
        ASSERT_EQ(ShownRows(d), 1);
        EXPECT_EQ(Cell(d, 0, 2), QStringLiteral("癸十"));
        // Drops the name filter first. If it stayed, it would exclude "壬九" and the answer filter
        // below would find nothing.
        d.btnResetClick();
        d.cbbSFKC->setCurrentIndex(1);  // "是"
        d.btnQueryClick();
        ASSERT_EQ(ShownRows(d), 1);
        EXPECT_EQ(Cell(d, 0, 2), QStringLiteral("壬九"));
        EXPECT_EQ(d.WorkingList()->GetCount(), 2);

        // A header click orders the list itself: the row numbers follow the shown order.
        d.cbbSFKC->setCurrentIndex(0);
        d.btnQueryClick();
        auto* tree = d.Grid()->MainTree();
        // The first click sorts ascending, with "否" before "是", and the second turns the order
        // round. The row numbers read 1 and 2 both times because they follow position, not payee.
        for (bool ascending : {true, false}) {
            tree->OnHeaderClick(6, Qt::LeftButton);
            ASSERT_EQ(ShownRows(d), 2);
            EXPECT_EQ(Cell(d, 0, 6), ascending ? QStringLiteral("否") : QStringLiteral("是"));
            EXPECT_EQ(Cell(d, 0, 1), QStringLiteral("1"));
            EXPECT_EQ(Cell(d, 1, 1), QStringLiteral("2"));
        }
    });
}

// The edition value the import menu depends on, for the life of the object.
class EditionScope {
public:
    explicit EditionScope(const std::string& edition) {
        GetServiceFactory()->GetGlobalValues(values_);
        // An existing value is removed first, so the name holds only the edition given here.
        values_->Delete("XTBB");
        values_->Add("XTBB", &edition, 1);
    }
    // Ends with no XTBB value at all, whatever was set before; a test that needs one has to make
    // its own scope.
    ~EditionScope() { values_->Delete("XTBB"); }
    // A copy would remove the value when it is destroyed, while the first object still relies on
    // it.
    EditionScope(const EditionScope&) = delete;
    EditionScope& operator=(const EditionScope&) = delete;

private:
    ComPtr<INamedStringList> values_;
};

// Runs the import menu from template to imported row and then the export. Reading and writing the
// workbooks with openpyxl checks that another program can handle the files; the steps that need it
// are skipped when no such Python is found.
TEST_F(JcfyListTest, TheEditionOffersTheTemplateAndImportAndTheSelectedRowsAreExportedAsAWorkbook) {
    const std::string a = Payee("子鼠"), b = Payee("丑牛");
    const std::string number = NewIdNumber();
    // This payee is in the register but not on the server's list, so only the import can bring the
    // row in. The number is kept because the filled template must carry the same one.
    const std::string c = AddWage(NewNsrid(), "寅虎", number, "5000");
    const std::string python = qwt::testsupport::PythonWith("openpyxl");
    ServerList({{a, "Y"}, {b, "N"}});
    SetCurrentMonth("202102");
    const std::string dir = TestEnv::get().programFolder() + "jcfyexport/";
    std::filesystem::create_directories(dir);
    // Opened before the edition is set, to show that the import button is hidden without it.
    RunList(0, 0, [&](Tfrm_Jcfy6wkcqr& d) { EXPECT_FALSE(d.pc_Import->isVisibleTo(&d)); });
    // Must stand before the second opening, which then shows the button, and lasts until the end
    // of the test.
    EditionScope edition("zbxt");
    RunList(0, 0, [&](Tfrm_Jcfy6wkcqr& d) {
        ASSERT_TRUE(d.pc_Import->isVisibleTo(&d));
        ASSERT_TRUE(d.pc_Import->PopupMenu());
        QStringList keys;
        for (QAction* action : d.pc_Import->PopupMenu()->actions()) keys << action->objectName();
        EXPECT_EQ(keys, (QStringList{QStringLiteral("M_ImportFile"), QStringLiteral("M_ModuleDownload")}));

        // The name is given as .xls but the file is written as .xlsx: the dialog settles the
        // extension itself.
        ui().answerFile(dir + "template.xls");
        d.pc_ImportPopSelect("M_ModuleDownload");
        EXPECT_EQ(infos().back(), "减除费用扣除确认导入模板下载成功。");
        EXPECT_TRUE(std::filesystem::exists(dir + "template.xlsx"));

        // The template filled by another writer: one payee of the register, one unknown.
        if (!python.empty()) {
            // The script takes the template, the target and the identity number as its arguments.
            // Row 1 holds the headings, so record 0 goes to row 2 and record 1 to row 3, with
            // columns counted from 1.
            qwt::testsupport::RunPythonScript(python, dir, R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
for r, row in enumerate([("寅虎", "居民身份证", sys.argv[3], "是"), ("无此人", "居民身份证", "110101199001010011", "是")]):
    for col, value in enumerate(row):
        ws.cell(row=r + 2, column=col + 1, value=value)
wb.save(sys.argv[2])
)",
                                                "'" + dir + "template.xlsx' '" + dir + "filled.xlsx' '" + number + "'");
            // Clears the earlier calls, so that the last operation checked below can only come
            // from the import.
            ui().clear();
            ui().answerFile(dir + "filled.xlsx");
            d.pc_ImportPopSelect("M_ImportFile");
            ASSERT_EQ(ui().ops().back(), "ShowResultText");
            EXPECT_EQ(ui().calls().back().args[2], "结果");
            // A mixed file is not rejected as a whole: the unknown name is reported in the result
            // text while the valid row is taken over.
            EXPECT_NE(ui().calls().back().args[0].find("无此人"), std::string::npos);
            EXPECT_GE(RowOf(d, "寅虎"), 0);  // the row that passed is shown and stored
            EXPECT_TRUE(d.ChangedFlag);
            EXPECT_EQ(Stored().count(c), 1u);
        }

        // With no row selected the export stops at a message and asks for no file name.
        d.btnExportClick();
        EXPECT_EQ(infos().back(), "请选择需要导出的数据。");
        auto* tree = d.Grid()->MainTree();
        tree->SetSelected(tree->Model()->TopNode(RowOf(d, "丑牛")), true);
        // Emptied so that call 0 below is the file dialog of this export.
        ui().clear();
        ui().answerFile(dir + "list");
        d.btnExportClick();
        ASSERT_FALSE(ui().calls().empty());
        EXPECT_EQ(ui().calls()[0].op, "SaveFileDialog");
        EXPECT_TRUE(ui().calls()[0].args[0].ends_with("_2021_减除费用扣除确认名单")) << ui().calls()[0].args[0];
        EXPECT_EQ(infos().back(), "导出成功。");
    });
    ASSERT_TRUE(std::filesystem::exists(dir + "list.xlsx"));
    if (!python.empty()) {
        // Gathers every cell of all sheets as text, so the check does not depend on the layout.
        // "True False" means the selected payee is in the workbook and the unselected one is not.
        const std::string found = qwt::testsupport::RunPythonScript(python, dir, R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
cells = [str(c) for ws in wb.worksheets for row in ws.iter_rows(values_only=True) for c in row]
print("丑牛" in cells, "子鼠" in cells)
)",
                                                                         "'" + dir + "list.xlsx'");
        // Python's print ends its output with a line break, which has to go before the comparison.
        EXPECT_EQ(trim(found), "True False");
    }
    std::filesystem::remove_all(dir);
}

// ---- the add-payee dialog ------------------------------------------------------------------

class JcfyAddTest : public JcfyTest {
protected:
    // A payee of the register changed by edit before it is saved again.
    std::string Changed(const std::string& name, const std::function<void(INsrItem&)>& edit) {
        const std::string nsrid = Payee(name);
        ComPtr<INsrItem> payee;
        TestEnv::get().payees()->GetNsrItemByNsrid(nsrid, payee);
        // Returns the id even when the payee cannot be read back; the edit is then not applied.
        if (!payee) return nsrid;
        edit(*payee);
        // SaveNsrItem reports success as 0.
        EXPECT_EQ(TestEnv::get().payees()->SaveNsrItem(payee.get()), 0);
        return nsrid;
    }
    // Chooses the payee in the dialog as the number box would.
    static bool Choose(Tfrm_JcfyAddClerk& d, const std::string& name) {
        // The popup has to be opened before its texts are listed. Each candidate is matched by its
        // ending, so for "丑二" the text must end in "[丑二]", whatever stands before it.
        auto* pop = d.igsZJHM->Popup();
        pop->Open();
        for (const QString& text : pop->ListedTexts())
            if (text.endsWith(QStringLiteral("[%1]").arg(QString::fromStdString(name)))) {
                pop->SelectFromOutside(0, text);
                // Finding the text is not enough: the result is true only if the dialog now holds
                // a selected payee.
                return d.SelectedPayee() != nullptr;
            }
        // Nothing matched, so the popup is closed again before the failure is reported.
        pop->hide();
        return false;
    }
    static TDateTime Date(int y, int m, int d) {
        TDateTime out{};
        // Meant for real calendar dates only, as the result of the encoding is not looked at.
        tryEncodeDate(y, m, d, out);
        return out;
    }
};

// Each case changes one field of an otherwise acceptable payee. The date cases sit on both sides
// of the limit: joining on 31 January 2021 passes and on 1 February does not; leaving on 1 January
// 2021 passes and on 31 December 2020 does not.
TEST_F(JcfyAddTest, TheRegistersDataDecidesWhoMayBeAdded) {
    const struct {
        const char* name;
        std::function<void(INsrItem&)> edit;
        const char* refusal;  // empty: the confirmation is asked
    } cases[] = {
        {"不扣除", [](INsrItem& p) { p.SetSFKCJCFY(0); },
         "添加失败，人员信息采集中“是否扣除减除费用”为“否”的纳税人不允许添加。"},
        {"其他类", [](INsrItem& p) { p.SetRZSGLX(29); },
         "添加失败，人员信息采集中“任职受雇从业类型”为“其他”的纳税人不允许添加。"},
        {"二月入", [](INsrItem& p) { p.SetRZSGRQ(Date(2021, 2, 1)); },
         "添加失败，人员信息采集中“任职受雇从业日期”晚于2021年1月的纳税人不允许添加。"},
        {"一月入", [](INsrItem& p) { p.SetRZSGRQ(Date(2021, 1, 31)); }, ""},
        {"去年离", [](INsrItem& p) { p.SetLZRQ(Date(2020, 12, 31)); },
         "添加失败，人员信息采集中“离职日期”小于2021年1月的纳税人不允许添加。"},
        {"今年离", [](INsrItem& p) { p.SetLZRQ(Date(2021, 1, 1)); }, ""},
    };
    // The register is edited before LoadPayees, so the dialog reads the changed data.
    for (const auto& c : cases) Changed(c.name, c.edit);
    Tfrm_JcfyAddClerk d(nullptr);
    d.LoadPayees();
    d.btnConfirmClick();
    EXPECT_EQ(infos().back(), "请先确定要新增的人员信息。");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from no calls makes the count of one meaningful: each confirm shows either the
        // refusal or the question, never both.
        ui().clear();
        ASSERT_TRUE(Choose(d, c.name));
        ui().answer(false);  // the confirmation, when asked, is declined
        d.btnConfirmClick();
        ASSERT_EQ(ui().calls().size(), 1u);
        if (*c.refusal) {
            EXPECT_EQ(infos(), std::vector<std::string>{c.refusal});
        } else {
            EXPECT_EQ(ui().calls()[0].op, "Confirm");
            EXPECT_EQ(ui().calls()[0].args[0], std::string("是否确认【") + c.name + "】要扣除6万累计减除费用？");
        }
    }
    // Every case ended in a refusal or a declined question, so nothing was added and no request
    // was sent.
    EXPECT_FALSE(d.AddedFlag);
    EXPECT_EQ(TestNet::get().postCount("ND007"), 0);
}

// Uses one dialog for a refused and then an accepted payee, to show that the first result does not
// leak into the second.
TEST_F(JcfyAddTest, APayeeTheAuthorityRefusesIsReportedAsRefusedNotAdded) {
    const std::string a = Payee("子一"), b = Payee("丑二");
    ASSERT_TRUE(TestNet::get().putState("nd007.refused." + Djxh(), {{"ZRR" + b, "E002"}}));
    std::vector<std::string> handed;
    // The callback records which payees the dialog hands to its opener; it must run for an
    // accepted payee only.
    Tfrm_JcfyAddClerk d(nullptr, [&](IQWT_YKYJ_Jcfy6wItem* item) {
        std::string id;
        item->GetNSRID(id);
        handed.push_back(id);
    });
    d.LoadPayees();

    ASSERT_TRUE(Choose(d, "丑二"));
    ui().answer(true);
    d.btnConfirmClick();
    EXPECT_FALSE(d.AddedFlag);
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(d.SelectedPayee());  // kept, as after any refusal
    EXPECT_EQ(ui().ops().back(), "TextFileViewer.ShowFile");
    EXPECT_NE(ui().calls().back().args[3].find("姓名[丑二]"), std::string::npos);
    for (const auto& text : infos()) EXPECT_NE(text, "添加成功。");

    // The dialog still holds the refused payee, and this choice replaces it.
    ASSERT_TRUE(Choose(d, "子一"));
    ui().answer(true);
    d.btnConfirmClick();
    EXPECT_TRUE(d.AddedFlag);
    EXPECT_EQ(handed, std::vector<std::string>{a});
    EXPECT_EQ(infos().back(), "添加成功。");
    // After a success the selection and the name box are emptied, ready for the next payee.
    EXPECT_FALSE(d.SelectedPayee());
    EXPECT_TRUE(d.igsName->Text().isEmpty());
    EXPECT_EQ(Stored(), (std::map<std::string, std::string>{{a, "1"}}));
}

// The same error code that the list dialog reports as a failed save gets a text about adding here.
// The server's message is empty, so the words and the year come from the dialog's side.
TEST_F(JcfyAddTest, TheClosedYearAnswerNamesTheYear) {
    Payee("寅三");
    Tfrm_JcfyAddClerk d(nullptr);
    d.LoadPayees();
    ASSERT_TRUE(TestNet::get().putState("nd007.fail", {{"code", "DC_BUSINESS_ERROR_ZHSDYKYJ_QYGJSJ_BKCJ"}, {"message", ""}}));
    ASSERT_TRUE(Choose(d, "寅三"));
    ui().answer(true);
    d.btnConfirmClick();
    EXPECT_EQ(infos().back(), "2021年2月1日起，该渠道不再支持添加【2021】年度需要扣除6万减除费用的纳税人，如需添加，请联系主管税务机关办理。");
    EXPECT_FALSE(d.AddedFlag);
}

}  // namespace jcfy_kcqr_cases
}  // namespace qwt::wagetax::views::test
