// The export manager: each export on the declaration manager's current record with an exporter
// of its own, and the error information of the last failure kept through later successes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kernel/getters.h"
#include "testing/support/env.h"
#include "wagetax/core/export/exportmgr.h"
#include "wagetax/core/tests/export/hall_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;

namespace exportmgr_cases {  // named: batched compilation puts other files beside this one

namespace fs = std::filesystem;
using namespace hall_fixture;
using reportgen_fixture::exec;
using reportgen_fixture::insert;
using reportgen_fixture::kMonth;

class ExportMgrTest : public HallTest {
public:
    void TearDown() override {
        // The declaration manager stored the month's first return when it was asked for it.
        if (TestEnv::get().ok())
            exec("DELETE FROM QWT_YKYJ_SBZB WHERE KJYWRID = ? AND SDYF = ?",
                 {std::int64_t{TestEnv::AgentId}, std::string(kMonth)}, true);
        HallTest::TearDown();
    }
    static std::string lastError(TYKYJExportMgr& manager) {
        ComPtr<IErrorInfo> error;
        manager.GetErrorInfo(error);
        std::string text;
        if (error) error->GetErrorMsg(text);
        return text;
    }
};

void wageOf(const std::string& nsrid, double sre) {
    insert("QWT_YKYJ_GZXJFCB", {{"NSRID", nsrid}, {"SDXM", "0101"}, {"SRE", sre}, {"SL", 3.0}});
    insert("QWT_YKYJ_GZXJB", {{"NSRID", nsrid}, {"SDXM", "0101"}, {"SRE", sre}});
}

TEST_F(ExportMgrTest, ExportsInARowEachStartAfreshAndAFailureIsKeptThroughLaterSuccesses) {
    auto manager = makeCom<TYKYJExportMgr>();
    EXPECT_EQ(lastError(*manager), "");
    person("P001", "张三", 1);
    wageOf("P001", 1000.0);
    wageOf("NOBODY", 10.0);

    // A failure: nothing written, its reason kept.
    EXPECT_EQ(manager->ExportHallExcel(out_, "first", nullptr), -1);
    EXPECT_EQ(written(), std::vector<std::string>{});
    const std::string failure = "导出申报表失败，明细数据中查询不到对应的人员信息。";
    EXPECT_EQ(lastError(*manager), failure);

    // Two successes on changed data: each package holds what the month holds then.
    exec("DELETE FROM QWT_YKYJ_GZXJFCB WHERE NSRID = 'NOBODY'");
    EXPECT_EQ(manager->ExportHallExcel(out_, "second", nullptr), 0);
    EXPECT_EQ(read(out_ + detailPackage(), "9,10").at(kFirstBook, kMainSheet, 10, 1), "None");
    EXPECT_EQ(lastError(*manager), failure);

    person("P002", "李四", 1);
    wageOf("P002", 2000.0);
    EXPECT_EQ(manager->ExportHallExcel(out_, "third", nullptr), 0);
    const Readout book = read(out_ + detailPackage(), "9,10");
    EXPECT_EQ(book.at(kFirstBook, kMainSheet, 9, 1), "'张三'");
    EXPECT_EQ(book.at(kFirstBook, kMainSheet, 10, 1), "'李四'");
    EXPECT_EQ(written(), std::vector<std::string>{detailPackage()});
    EXPECT_EQ(lastError(*manager), failure);

    // The form workbook of the same month through the same manager leaves it too.
    EXPECT_EQ(manager->ExportStandardExcel(out_ + "form.xlsx", nullptr), 0) << lastError(*manager);
    EXPECT_TRUE(fs::exists(out_ + "form.xlsx"));
    EXPECT_EQ(lastError(*manager), failure);
}

}  // namespace exportmgr_cases
}  // namespace qwt::wagetax::test
