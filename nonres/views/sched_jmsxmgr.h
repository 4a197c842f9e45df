#pragma once
// The month's relief schedule of non-resident income: the shared relief schedule view
// (viewfw/dialogs/jmsxmgrbase.h) on this family's manager, with a third tab of its own, the treaty
// reductions: their detail editor, their totals and the treaty reports' export.
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/nonressched.h"
#include "viewfw/dialogs/jmsxmgrbase.h"

namespace qwt::nonres::views {

// The schedule's tabs; the mode is also the relief kind of the query.
enum TJMSXMode { kModeJS = 0, kModeMS = 1, kModeSSXD = 2 };

class TfrmFJMJMSXMgr : public viewfw::sched::TJMSXMgrBase {
    Q_OBJECT
public:
    explicit TfrmFJMJMSXMgr(QWidget* parent = nullptr);
    ~TfrmFJMJMSXMgr() override;

    void ShowTab(int mode) override;
    void EditRow(int row) override;
    // The relief lists of both kinds and the treaty items, through the export options.
    void DoExportSchedule() override;
    // One report workbook per filled treaty item from the template, zipped into the chosen file.
    void DoExportTreatyReports();

    IQWT_FJM_JMSummarys* Summaries() const;
    IQWT_FJM_SSXDItems* Treaties() const { return treaties_.get(); }

    kit::TPopControl* pc_export = nullptr;  // children of the view
    kit::TQWTTabControl* btnSSXD = nullptr;
    grid::TVSTTree* VSTSSXD = nullptr;

protected:
    bool LoadMode(int mode) override;
    int FirstMode() override;
    void CountExtraModes(std::int32_t* counts, Currency* amounts) override;
    QString SortText(grid::TVSTTree* tree, grid::TVSTNode* node, int column) override;

private:
    // The report of one item written into work from the template: the file, or empty (told).
    std::string WriteTreatyReport(IExcelService* excel, const std::string& templateFile,
                                  const std::filesystem::path& work, IQWT_FJM_SSXDItem* item);
    void TreatyText(grid::TVSTNode* node, int column, QString& text) const;
    void ExportSelect(const kit::TPopRec& entry);
    std::string ManagerError() const;

    ComPtr<IQWT_FJM_JMXXManager> manager_;
    ComPtr<IQWT_FJM_JMQueryCondition> treatyQuery_;
    ComPtr<IQWT_FJM_SSXDItems> treaties_;
    bool treatiesLoaded_ = false;
};

}  // namespace qwt::nonres::views
