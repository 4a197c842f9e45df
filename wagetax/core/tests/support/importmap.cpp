/*
 * Matches a manager's importable columns with the header texts of a sheet. ImportColumnMap does
 * the work, and TemplateHeader runs it without a header just to collect the captions, so template
 * and import agree on order and stars.
 */
#include "wagetax/core/tests/support/importmap.h"

namespace qwt::wagetax::test {

namespace {

std::string withoutStar(const std::string& caption) {
    return !caption.empty() && caption[0] == '*' ? caption.substr(1) : caption;
}

}  // namespace

std::vector<std::string> TemplateHeader(IQWT_YKYJ_TaxItemManager* manager) {
    std::vector<std::string> header;
    for (const auto& e : ImportColumnMap(manager, {})) header.push_back(e.Caption);
    return header;
}

std::vector<TExcelColumnInfoRec> ImportColumnMap(IQWT_YKYJ_TaxItemManager* manager,
                                                 const std::vector<std::string>& header) {
    ComPtr<IColumnInfos> columns;
    manager->GetColumnInfos(columns);
    std::vector<TExcelColumnInfoRec> out;
    for (int i = 0; columns && i < columns->GetCount(); ++i) {
        ComPtr<IColumnInfo> c;
        columns->GetColumn(i, c);
        // Skipped columns leave no gap, so a position in the result is not the manager's column
        // index.
        if (!c || !c->GetIsImport()) continue;
        TExcelColumnInfoRec e;
        c->GetPropName(e.PropName);
        c->GetCaption(e.Caption);
        e.IsMust = c->GetIsMust() ? 1 : 0;
        // The plain caption is kept for the comparison, as the next step may put a star before it.
        const std::string caption = e.Caption;
        if (e.IsMust) e.Caption = "*" + e.Caption;
        for (std::size_t h = 0; h < header.size(); ++h) {
            // When a caption occurs twice in the header, the later one wins.
            if (withoutStar(header[h]) != caption) continue;
            e.ExcelIndex = static_cast<int>(h);
            e.ExcelCaption = header[h];
        }
        out.push_back(e);
    }
    return out;
}

}  // namespace qwt::wagetax::test
