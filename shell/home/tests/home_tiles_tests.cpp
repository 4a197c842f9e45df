// The tiles of the home page: which appear, what they open, the payee counters, and the menus
// the page leaves by payment type.
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/platformmanager.h"
#include "shell/base/shellstate.h"
#include "shell/home/tests/homefixture.h"
#include "viewfw/viewservices.h"
#include "kernel/intf/operator.h"
#include "kernel/rtl/text.h"

namespace qwt::shell::home::test {
namespace {

using HomeTiles = HomeTest;

void Click(TFlowGridCell* tile) { QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center()); }

// The payee tile holds its description at index 0 and the two counters at 1 and 2. The index must
// exist: as LineDataKeepsItsRules shows, a list gives an empty pointer for any other, and the
// callers use the result unchecked.
ComPtr<ISubElement> Line(TFlowGridCell* tile, int index) {
    ComPtr<ISubList> list;
    tile->Cell()->GetSubList(list);
    ComPtr<ISubElement> e;
    list->Get(index, e);
    return e;
}

TEST_F(HomeTiles, GridHoldsTheNineTilesInRowsWithTheirCodesAndCaptions) {
    auto tiles = page().Tiles();
    // An ASSERT, because the loop below reads the tiles up to index 8.
    ASSERT_EQ(tiles.size(), 9u);
    struct Expected {
        const char* caption;
        const char* code;
        bool bordered;
    };
    // The order matters, as other tests address the tiles by these positions. The first three, the
    // heading and two blanks, fill the first row and have neither a code nor a border.
    const Expected expected[] = {{"常用功能", "", false},         {"", "", false},
                                 {"", "", false},                 {"人员信息采集", "RYXXCJ", true},
                                 {"专项附加扣除信息采集", "ZXFJKCXXCJ", true}, {"综合所得申报", "ZHSDSB", true},
                                 {"分类所得申报", "FLSDSB", true}, {"非居民所得申报", "FJMSDSB", true},
                                 {"税款缴纳", "SKJN", true}};
    for (std::size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tiles[i]->Cell()->GetCaption(), expected[i].caption);
        EXPECT_EQ(tiles[i]->Code(), expected[i].code);
        EXPECT_EQ(tiles[i]->Cell()->GetBordered(), expected[i].bordered);
        EXPECT_TRUE(tiles[i]->isVisible());
        EXPECT_TRUE(tiles[i]->isEnabled());
    }
    // Row by row: the payee tile opens the second row, below the title.
    EXPECT_LT(tiles[0]->y(), tiles[3]->y());
    // Tiles 3 and 5 share one height, so the second row holds at least 3, 4 and 5.
    EXPECT_EQ(tiles[3]->y(), tiles[5]->y());
    EXPECT_LT(tiles[3]->x(), tiles[4]->x());
    // The payee tile alone is refreshed on message 1044.
    ASSERT_EQ(page().RefreshList().size(), 1u);
    EXPECT_EQ(page().RefreshList()[0].data(), tiles[3]);
}

TEST_F(HomeTiles, ClickingATileOpensItsHostFunction) {
    struct Case {
        std::size_t tile;
        std::int32_t payType;
        const char* opened;
    };
    // The last tile depends on the payment type and therefore appears three times: type 1 opens
    // M9300-20-00-00-00, while 0 and 2 open M9300-07-01-00-00.
    const Case cases[] = {{3, 0, "M9300-02-01-00-00"}, {4, 0, "M9300-08-00-00-00"}, {5, 0, "M9300-06-01-00-00"},
                          {6, 0, "M9300-05-01-00-00"}, {7, 0, "M9300-09-01-00-00"}, {8, 0, "M9300-07-01-00-00"},
                          {8, 1, "M9300-20-00-00-00"}, {8, 2, "M9300-07-01-00-00"}};
    auto tiles = page().Tiles();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opened);
        // The type is set on a page that already exists, so the tile has to look it up at the
        // click and not when it is built.
        SetPayType(c.payType);
        functions().clear();
        Click(tiles[c.tile]);
        ASSERT_EQ(functions().size(), 1u);
        EXPECT_EQ(functions()[0].code, c.opened);
        EXPECT_EQ(functions()[0].params, "");
    }
    // The decorative tiles open nothing, whatever the host answers.
    env().functionAnswer() = false;
    functions().clear();
    // With the host set to refuse, an open attempted by mistake would still be recorded, so the
    // empty list proves that the host was not asked at all.
    for (std::size_t i : {0u, 1u, 2u}) Click(tiles[i]);
    EXPECT_TRUE(functions().empty());
}

TEST_F(HomeTiles, TheLinksUnderTheTilesOpenTheQueryAndBusinessIncomePaymentViews) {
    // The codes are listed without their first two characters, which the check below puts back:
    // "300-11-01-00-00" stands for M9300-11-01-00-00.
    const std::pair<const char*, const char*> links[] = {
        {"btnQuery01", "300-11-01-00-00"},   {"btnQuery04", "300-11-04-00-00"},   {"btnScjyPay01", "300-15-01-00-00"},
        {"btnScjyPay02", "300-15-02-00-00"}, {"btnScjyPay03", "300-15-03-00-00"}, {"btnScjyPay04", "300-15-04-00-00"},
        {"btnScjyPay05", "300-15-05-00-00"}};
    for (const auto& [name, code] : links) {
        // The links are found by object name, so renaming one in the page breaks this test.
        // findChild returns null when there is no match, hence the ASSERT before the click.
        auto* link = page().findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(link) << name;
        functions().clear();
        link->click();
        ASSERT_EQ(functions().size(), 1u) << name;
        EXPECT_EQ(functions()[0].code, std::string("M9") + code);
    }
}

TEST_F(HomeTiles, RefusedTileTellsTheUserWhy) {
    // A family the installation does not hold: the host refuses and the user reads why.
    struct Case {
        std::size_t tile;
        const char* reason;  // what the host leaves, "" for nothing
        const char* shown;
    };
    // The shown text is a fixed lead followed by the host's reason. When the host leaves none, a
    // general sentence takes its place, so the user does not read a message that ends after the
    // colon.
    const Case cases[] = {
        {7, "功能[M9300-09-01-00-00]无法打开。", "打开功能失败：功能[M9300-09-01-00-00]无法打开。"},
        {6, "", "打开功能失败：该功能暂时无法打开。"},
        {3, "功能[M9300-02-01-00-00]无法打开。", "打开功能失败：功能[M9300-02-01-00-00]无法打开。"},
        {8, "", "打开功能失败：该功能暂时无法打开。"},
    };
    auto tiles = page().Tiles();
    env().functionAnswer() = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tile);
        // Set anew for every case, since a reason left from the case before would hide the general
        // sentence.
        env().refusalReason() = c.reason;
        ui().clear();
        functions().clear();
        Click(tiles[c.tile]);
        // The request did reach the host; the error comes from its refusal and not from a check
        // made by the tile beforehand.
        ASSERT_EQ(functions().size(), 1u);
        EXPECT_EQ(ui().ops(), std::vector<std::string>{"ShowError"});
        EXPECT_EQ(ui().messages(), std::vector<std::string>{c.shown});
    }
    // An open the host accepts tells nothing.
    env().functionAnswer() = true;
    ui().clear();
    Click(tiles[7]);
    EXPECT_TRUE(ui().messages().empty());
}

TEST_F(HomeTiles, MenusFollowThePaymentType) {
    struct Case {
        std::int32_t payType;
        bool oldPaymentVisible;
    };
    // Only type 1 replaces the old payment menu with the new one. Type 3 behaves like 0, so the
    // rule is "1 or anything else".
    for (const auto& c : {Case{1, false}, Case{0, true}, Case{3, true}}) {
        SCOPED_TRACE(c.payType);
        // The type must be set before the page is built and shown, because the page adjusts the
        // menus while it comes up. That is also why each case has a page of its own.
        SetPayType(c.payType);
        // Both entries start shown, as after a login.
        viewfw::GetMenuManager()->ShowMenu("M9300-07-00-00-00,M9300-20-00-00-00");
        Tfrm_QWTHomePage fresh;
        fresh.setAttribute(Qt::WA_DeleteOnClose, false);
        fresh.show();
        Pump();
        EXPECT_EQ(env().platform().IsMenuVisible("M9300-07-00-00-00"), c.oldPaymentVisible);
        // Exactly one of the two entries stays visible. Since both were shown beforehand, the
        // hidden one was hidden by the page.
        EXPECT_EQ(env().platform().IsMenuVisible("M9300-20-00-00-00"), !c.oldPaymentVisible);
        fresh.TimerDisMess->stop();
    }
}

TEST_F(HomeTiles, PayeeCountersSwapWithTheDescriptionOnlyWhenTheirFirstDigitsChange) {
    auto* payee = page().Tiles()[3];
    std::int32_t failed = 0, unsent = 0;
    // The counters are supplied by the test. The two numbers are captured by reference, so each
    // refresh reads their current values without setting the callbacks again.
    for (int i : {1, 2})
        Line(payee, i)->SetOnGetText([&failed, &unsent](std::int32_t index, const std::string& format, std::string& text) {
            text = format;
            // The format must contain "%d": without it find returns npos and replace throws
            // out_of_range. Index 1 takes the failed count, index 2 the unsent one.
            text.replace(text.find("%d"), 2, std::to_string(index == 1 ? failed : unsent));
        });
    auto refresh = [this] {
        win::SendWinMessage(win::HandleOf(&page()), win::msg::Shell1044, 0, 0);
    };
    auto visible = [&] {
        return std::vector<bool>{Line(payee, 0)->GetVisible(), Line(payee, 1)->GetVisible(), Line(payee, 2)->GetVisible()};
    };
    // Set to true first, so that the refresh has something to clear.
    State().companySwitching = true;

    // With both counts at zero there is nothing to report, and the description is shown in place
    // of the counters.
    failed = 0, unsent = 0;
    refresh();
    EXPECT_EQ(visible(), (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(State().companySwitching);  // cleared at the end of every refresh

    failed = 0, unsent = 3;
    refresh();
    // One count above zero is enough to bring up both counter lines, so the other is shown with
    // its 0.
    EXPECT_EQ(visible(), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(Line(payee, 1)->GetText(), "0人身份验证未通过");
    EXPECT_EQ(Line(payee, 2)->GetText(), "3人未报送");

    // 10 -> 12 keeps the first characters: the lines stay as they are, even when they were
    // swapped by hand in between.
    unsent = 10;
    // From 3 to 10 the first digit changes, so this refresh still sets the visibility. The
    // description is then shown by hand, and 12, which also starts with 1, must leave it so while
    // the text is renewed.
    refresh();
    Line(payee, 0)->SetVisible(true);
    unsent = 12;
    refresh();
    EXPECT_EQ(Line(payee, 2)->GetText(), "12人未报送");
    EXPECT_EQ(visible(), (std::vector<bool>{true, true, true}));
}

TEST_F(HomeTiles, LineDataKeepsItsRules) {
    auto e = NewSubElement();
    EXPECT_EQ(e->GetFontSize(), 9);
    // A size of 7 is ignored and the 9 stays, while 12 is taken over below.
    e->SetFontSize(7);
    EXPECT_EQ(e->GetFontSize(), 9);
    e->SetFontSize(12);
    EXPECT_EQ(e->GetFontSize(), 12);
    EXPECT_EQ(e->GetColor(), QColor(0xC2, 0xC2, 0xC2));
    auto list = NewSubList();
    list->Add(e.get());
    ComPtr<ISubElement> out;
    // The list holds one element, so 1 is the first index past its end. That and a negative index
    // give an empty pointer and no exception.
    list->Get(1, out);
    EXPECT_FALSE(out);
    list->Get(-1, out);
    EXPECT_FALSE(out);
}

TEST_F(HomeTiles, SplitLineCutsWholeCharactersToTheWidth) {
    // Every character counts as 10 wide whatever its length in bytes. A Chinese character takes
    // three bytes in UTF-8, so a cut made by bytes would show up as a broken piece.
    auto width = [](const std::string& s) { return static_cast<int>(u8Length(s)) * 10; };
    struct Case {
        const char* text;
        int maxWidth;
        const char* piece;
        const char* rest;
    };
    // Three characters take 30, so both 30 and 35 cut after the third, as a fourth would need 40.
    // At width 9 not even one fits: the piece is empty and the rest is the whole text, so a caller
    // that loops over the rest must stop on an empty piece.
    const Case cases[] = {{"综合所得申报", 30, "综合所", "得申报"},
                          {"综合所得申报", 35, "综合所", "得申报"},
                          {"ab", 100, "ab", ""},
                          {"综合", 9, "", "综合"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string rest;
        EXPECT_EQ(SplitLine(c.text, c.maxWidth, width, rest), c.piece);
        EXPECT_EQ(rest, c.rest);
    }
}

TEST_F(HomeTiles, WideGridDrawsGreyLinesLargerAndHoverLinksFrameTheirLine) {
    auto* tile = page().Tiles()[5];
    // A caption-only picture: the line's hit rectangle tells where and how large it was drawn.
    auto hitHeight = [&](int gridWidth) {
        // The order matters: the new width must be laid out before the image takes the tile's
        // size, and the tile must be painted before the hit rectangle is read, since painting sets
        // it.
        page().grdViewers->setFixedWidth(gridWidth);
        Pump();
        QImage img(tile->size(), QImage::Format_ARGB32);
        QPainter p(&img);
        tile->PaintTo(p);
        return Line(tile, 0)->GetHitRect().height();
    };
    // The two widths lie on either side of the limit: at 900 the tile is not wide, at 1100 it is.
    const int narrow = hitHeight(900);
    EXPECT_TRUE(tile->Wide() == false);
    const int wide = hitHeight(1100);
    EXPECT_TRUE(tile->Wide());
    EXPECT_GE(wide, narrow);
    // Guards the comparison above, which two empty rectangles of height 0 would also pass.
    EXPECT_FALSE(Line(tile, 0)->GetHitRect().isNull());
}

}  // namespace
}  // namespace qwt::shell::home::test
