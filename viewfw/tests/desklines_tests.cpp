// A desk's rows as a grid's lines: the schedules below the return or apart after it, and every
// node of the grid finding its row (none past the rows).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewfw/desklines.h"
#include "viewfw/grid/vsttree.h"
#include "viewfw/tests/testapp.h"

namespace desk_lines_cases {

using qwt::DeskRow;

// Builds one small desk by hand and checks how DeskLines arranges it, first as plain lists of
// captions, then through a tree bound to those lines. A row whose main flag is false is a
// schedule; it either stays among the return's children or moves out to stand after the return.
// The tree case then walks from nodes back to rows with DeskLineOf.
DeskRow row(const char* caption, bool main, std::vector<DeskRow> children = {}) {
    DeskRow r;
    r.caption = caption;
    r.main = main;
    r.children = std::move(children);
    return r;
}

DeskRow desk() {
    // The schedules stand between the items and not after them, so that a change of order would
    // show.
    return row("一般分类所得", true,
               {row("利息", true), row("减免附表", false), row("财产", true, {row("租赁", true)}), row("捐赠附表", false)});
}

std::vector<std::string> captions(const std::vector<DeskRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.caption);
    return out;
}

TEST(DeskLines, SchedulesStayBelowTheReturnOrStandApartInTheirOrder) {
    const auto below = qwt::viewfw::DeskLines(desk(), false);
    // Stops here unless there is exactly one line, because the next check reads below[0].
    ASSERT_EQ(captions(below), std::vector<std::string>{"一般分类所得"});
    EXPECT_EQ(captions(below[0].children), (std::vector<std::string>{"利息", "减免附表", "财产", "捐赠附表"}));

    const auto apart = qwt::viewfw::DeskLines(desk(), true);
    EXPECT_EQ(captions(apart), (std::vector<std::string>{"一般分类所得", "减免附表", "捐赠附表"}));
    EXPECT_EQ(captions(apart[0].children), (std::vector<std::string>{"利息", "财产"}));
    ASSERT_EQ(apart[0].children[1].children.size(), 1u) << "a group keeps its items";
}

TEST(DeskLines, EveryNodeOfTheGridFindsItsRow) {
    qwt::test::WidgetTestApp();
    const std::vector<DeskRow> lines = qwt::viewfw::DeskLines(desk(), true);
    qwt::grid::TVSTTree tree;
    qwt::viewfw::BindDeskLines(&tree, lines);
    // Three rows and one more node, so top node 3 has no row behind it.
    tree.SetRootNodeCount(static_cast<int>(lines.size()) + 1);  // one node past the rows
    auto* model = tree.Model();
    auto* root = model->TopNode(0);
    // The tree is never shown here, so the test initialises each node itself before using its
    // children.
    model->InitNode(root);
    ASSERT_TRUE(root->HasChildren());
    tree.Expand(root);
    ASSERT_EQ(model->rowCount(model->IndexOf(root)), 2);
    // Index 1 is 财产 because the schedule that stood there has moved to the top level.
    auto* group = model->ChildNode(root, 1);
    ASSERT_NE(qwt::viewfw::DeskLineOf(lines, group), nullptr);
    EXPECT_EQ(qwt::viewfw::DeskLineOf(lines, group)->caption, "财产");
    model->InitNode(group);
    tree.Expand(group);
    EXPECT_EQ(qwt::viewfw::DeskLineOf(lines, model->ChildNode(group, 0))->caption, "租赁");
    EXPECT_EQ(qwt::viewfw::DeskLineOf(lines, model->TopNode(2))->caption, "捐赠附表");
    EXPECT_EQ(qwt::viewfw::DeskLineOf(lines, model->TopNode(3)), nullptr);
    EXPECT_EQ(qwt::viewfw::DeskLineOf(lines, nullptr), nullptr);
}

}  // namespace desk_lines_cases
