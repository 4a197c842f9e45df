// The item list's shared pieces, which the base list and the withholding fill view both take: what
// the user is asked before a deletion, and what a declared month locks.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kernel/info/columns.h"
#include "viewfw/dialogs/itemlistbase.h"
#include "viewfw/tests/dialogs/dialog_env.h"

namespace qwt::g4test {
namespace {

using viewfw::itemlist::ConfirmDelete;
using viewfw::itemlist::LockDeclaredMonth;

struct DeleteCase {
    const char* name;
    int rows;
    std::optional<bool> answer;  // the user's answer to the question, when one is asked
    bool confirmed;
    const char* op;
    const char* told;
};

TEST(ItemListParts, DeletionAsksByTheNumberOfRowsAndNeedsOne) {
    const DeleteCase cases[] = {
        {"none chosen", 0, std::nullopt, false, "ShowInfo", "请选择要删除的信息！"},
        {"one row, by its name", 1, true, true, "Confirm", "确认要删除[张三]这条信息？"},
        {"several rows, by their count, declined", 3, false, false, "Confirm", "确认要删除这[3]条信息？"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto env = FreshDialogEnv();
        if (c.answer) env.ui->answer(*c.answer);
        std::vector<ComPtr<TColumnInfo>> records;
        std::vector<grid::RowObject> selected;
        for (int i = 0; i < c.rows; ++i) {
            records.push_back(makeCom<TColumnInfo>());
            selected.push_back(static_cast<IColumnInfo*>(records.back().get()));
        }
        int named = 0;
        const bool confirmed = ConfirmDelete(selected, [&](grid::RowObject row) {
            ++named;
            EXPECT_EQ(row, selected.front());
            return std::string("张三");
        });
        EXPECT_EQ(confirmed, c.confirmed);
        EXPECT_EQ(env.ui->ops(), std::vector<std::string>{c.op});
        EXPECT_EQ(env.ui->messages(), std::vector<std::string>{c.told});
        EXPECT_EQ(named, c.rows == 1 ? 1 : 0);  // only the one row is named
    }
}

// The withholding view locks every column of a declared month; the other families only the shown
// ones (a hidden column is not edited in the grid anyway).
TEST(ItemListParts, DeclaredMonthLocksTheColumnsItIsAskedTo) {
    for (const bool visibleOnly : {true, false}) {
        SCOPED_TRACE(visibleOnly ? "visible only" : "every column");
        auto env = FreshDialogEnv();
        auto columns = makeCom<TColumnInfos>();
        for (const bool visible : {true, false}) {
            auto c = makeCom<TColumnInfo>();
            c->SetPropName(visible ? "SRE" : "BZ");
            c->SetVisible(visible);
            c->SetEditable(true);
            columns->Add(c.get());
        }
        LockDeclaredMonth("2024年03月", nullptr, columns.get(), visibleOnly);
        ComPtr<IColumnInfo> shown, hidden;
        columns->GetColumn(0, shown);
        columns->GetColumn(1, hidden);
        EXPECT_FALSE(shown->GetEditable());
        EXPECT_EQ(hidden->GetEditable(), visibleOnly);
        EXPECT_EQ(env.ui->messages(), std::vector<std::string>{"您本月[2024年03月]数据已经申报，不能修改明细数据！"});
    }
}

}  // namespace
}  // namespace qwt::g4test
