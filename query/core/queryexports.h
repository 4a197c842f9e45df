#pragma once
// The query views' workbooks: the agent's declaration list, one return's detail in the tax
// authority's form layout, and one person's comprehensive or classified income statement. Each
// opens its template in the program folder, fills a copy in memory and saves it under the chosen
// name (0600); the template itself is never written. The outcome's message is what the user reads.
#include <string>
#include <vector>

#include "kernel/intf/businessobject.h"
#include "kernel/intf/excel.h"
#include "query/core/persondata.h"
#include "query/core/reportdata.h"

namespace qwt::query {

struct ExportOutcome {
    bool ok = false;
    std::string message;  // "导出成功。" or why it failed
};

// The declaration list: one row per period, each followed by its returns (with their state), in
// the order given.
ExportOutcome ExportDeclarationList(const std::string& fileName, const std::vector<TDeclareReportInfo*>& periods);

// Where the detail form's rows go for n lines: the first data row, the rows inserted (at the row
// after the first), and the totals row.
struct DetailRows {
    int first = 0;
    int inserted = 0;
    int insertAt = 0;
    int totals = 0;
};
DetailRows DetailRowsOf(const std::string& bblb, int lines);

// One return's detail: every line of the query (all pages), with its totals.
ExportOutcome ExportDeclarationDetail(const std::string& fileName, const std::string& bblb, const std::string& period,
                                      const std::vector<IBusinessObject*>& lines);
// The file name the save dialog proposes for a return's detail.
std::string DetailExportName(const std::string& bblb, const std::string& agentName, const std::string& period);
// The detail dialog's caption: the family of the return it shows.
std::string DetailCaption(const std::string& bblb);

// One person's statement sections: rows per section, where each starts and where its total goes.
struct PersonSection {
    const char* key;
    int count = 0;
    int first = 0;
    int totals = 0;
    int inserted = 0;
    int insertAt = 0;
};
// The section of an income item's code in a statement (classified: false), -1 for none.
int PersonSectionOf(bool comprehensive, const std::string& code);
// The four sections' rows for the given counts; e is the rows inserted before the grand total.
std::vector<PersonSection> PersonSectionsOf(const int counts[4], int& e);

struct PayeeOfStatement {
    std::string xm, zzlx, zzhm, nsrsbh;
};
// The comprehensive (kind 1) or classified (kind 2) statement of the provider's list.
ExportOutcome ExportPersonStatement(int kind, const std::string& fileName, const TGRSBInfos& list,
                                    const PayeeOfStatement& payee);

}  // namespace qwt::query
