// The shared routines that show results through the host's UI service: JSON result lists (error
// lines only, one box when there is an error) and result objects (a text file in the viewer, then
// deleted).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#ifdef QWT_VIEWFW_SCRIPTED_UI
#include "kernel/info/errorinfo.h"
#include "kernel/tests/support/tempfolder.h"
#include "kernel/tests/support/test_host.h"
#include "platform/host/scripteduiservice.h"
#include "viewfw/tests/scripted_ui.h"
#include "viewfw/viewroutines.h"

using namespace qwt;
using namespace qwt::viewfw;

namespace {
host::TScriptedUIService& ui() { return test::ScriptedUI(); }
}  // namespace

TEST(ViewRoutines, JsonResultListShowsErrorLinesOnly) {
    struct Case {
        const char* json;
        int result;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"", -1, {}},
        // Hints only: no error, and no box.
        {R"([{"Type":"Hint","ErrorMsg":"h1"},{"Type":"Hint","ErrorMsg":"h2"}])", 0, {}},
        {R"([{"Type":"Hint","ErrorMsg":"h"},{"Type":"Error","ErrorMsg":"金额有误"}])", -1, {"【工资】编辑错误:金额有误"}},
        // An element without a type is an error too; lines are joined by CR LF.
        {R"([{"Type":"Error","ErrorMsg":"a"},{"ErrorMsg":"b"}])", -1, {"【工资】编辑错误:a\r\n【工资】编辑错误:b"}},
        {"[]", 0, {}},
        {"not json", -1, {}},
        {R"({"Type":"Error"})", -1, {}},
    };
    for (const auto& c : cases) {
        ui().clear();
        EXPECT_EQ(ShowJSONResultMessage("工资", c.json), c.result) << c.json;
        EXPECT_EQ(ui().messages(), c.shown) << c.json;
    }
}

TEST(ViewRoutines, ResultMessageShowsFileInViewerThenDeletesIt) {
    const qwt::test::TempFolder tmp("viewfw_result_");
    const auto file = tmp / "viewfw_result.txt";
    std::ofstream(file) << "第1行错误";
    auto info = makeCom<TErrorInfo>();
    info->SetError(2, file.string());
    ui().clear();
    ShowResultMessage("撤销更正失败", info.get(), "关闭");
    ASSERT_EQ(ui().calls().size(), 1u);
    EXPECT_EQ(ui().calls()[0].op, "TextFileViewer.ShowFile");
    EXPECT_EQ(ui().calls()[0].args[0], file.string());
    EXPECT_EQ(ui().calls()[0].args[1], "关闭");
    EXPECT_EQ(ui().calls()[0].args[2], "撤销更正失败");
    EXPECT_FALSE(std::filesystem::exists(file));

    // Any other code: the message itself in an information box; no message, no box.
    info->SetError(1, "撤销失败");
    ui().clear();
    ShowResultMessage("撤销更正失败", info.get(), "关闭");
    EXPECT_EQ(ui().ops(), (std::vector<std::string>{"ShowInfo"}));
    EXPECT_EQ(ui().messages(), (std::vector<std::string>{"撤销失败"}));
    info->SetError(2, "");
    ui().clear();
    ShowResultMessage("撤销更正失败", info.get(), "关闭");
    EXPECT_TRUE(ui().calls().empty());
}
#endif
