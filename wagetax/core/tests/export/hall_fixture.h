#pragma once
// The hall package's fixture: the return fixture's month of results, payees declared in detail
// or in summary, an export into a folder of the case's own, and the written workbooks read back
// by openpyxl (the archive's after python's zipfile unpacked them).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kernel/tests/support/tempfolder.h"
#include "wagetax/core/tests/declare/reportgen_fixture.h"

namespace qwt::wagetax::test::hall_fixture {

// What openpyxl read: the archives' entries, the sheets as "book|sheet",
// and the cells that hold a value as "book|sheet|row,col" (from 0) -> python's repr of it.
struct Readout {
    std::vector<std::string> entries;
    std::vector<std::string> sheets;
    std::map<std::string, std::string> cells;
    std::string failure;  // python's complaint, empty when it read the file
    // The repr of a cell; "None" when it holds nothing.
    std::string at(const std::string& book, const std::string& sheet, int row, int col) const;
};

inline constexpr const char* kMainSheet = "扣缴个人所得税申报表（适用于综合所得预扣预缴）";
inline constexpr const char* kSummarySheet = "扣缴个人所得税申报表（适用于综合所得预扣预缴）汇总申报";
inline constexpr const char* kFirstBook = "zhsdykyjsbb_template.xlsx";

class HallTest : public reportgen_fixture::ReportGenTest {
public:
    void SetUp() override;
    void TearDown() override;

    // A payee of the loaded list declared in detail (sbfs 1) or in summary (2).
    ComPtr<INsrItem> person(const std::string& nsrid, const std::string& xm, std::int32_t sbfs,
                            std::int32_t sfkcjcfy = 1);
    // The package of the declaration written into folder (out_ when empty) by a new exporter; the
    // message of a failure.
    std::int32_t run(IQWT_DeclareInfo* info, std::string* message = nullptr, const std::string& folder = "");
    // The names of the files in folder (out_ when empty), sorted.
    std::vector<std::string> written(const std::string& folder = "") const;
    // openpyxl's reading of workbooks and of every workbook of archives, in one run; rows
    // ("9,10") limits the cells to those rows. A workbook's book is its file name, an archived
    // one's its entry.
    Readout read(const std::vector<std::string>& paths, const std::string& rows = "") const;
    Readout read(const std::string& path, const std::string& rows = "") const {
        return read(std::vector<std::string>{path}, rows);
    }
    // The dictionaries' texts the sheets show.
    static std::string itemName(const std::string& sdxm);
    static std::string documentText(const std::string& zzlx);

    qwt::test::TempFolder tmp_{"hall_out_"};
    std::string out_ = tmp_.folder();  // the chosen folder, ending with "/"
    std::string python_;
};

// The package's names for the fixture's agent and month.
std::string detailPackage();
std::string summaryPackage();

}  // namespace qwt::wagetax::test::hall_fixture
