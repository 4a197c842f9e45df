#pragma once
// The main view of classified income: the family's desk (viewfw/familydesk.h). Step 1 lists the
// income items of the month with their persons and totals and opens each item's list or clears
// its month; step 2 lists the relief, equity-transfer and donation schedules and the host's
// donation-deduction schedule with their fill state; step 3 docks the declaration view. Business
// work is the core's.
#include <QPointer>
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/classincmgr.h"
#include "kernel/intf/schedule.h"
#include "classinc/views/xsgdecl.h"
#include "kernel/intf/sharexfer.h"
#include "viewfw/familydesk.h"

namespace qwt::classinc::views {

class Tfrm_FLSDSent;

class TFrmFLSDMgr : public viewfw::TFamilyDesk {
    Q_OBJECT
public:
    explicit TFrmFLSDMgr(QWidget* parent = nullptr);
    ~TFrmFLSDMgr() override;

    void btnTXBBClick() override;
    void btnTXFBClick() override;
    void btnSBBBSClick() override;

    void LoadMainGrid();
    void LoadFBGrid();
    void LoadSharedSchedule();
    void RefreshFBHint();
    // Reloads every schedule's data (the relief and donation schedules forced, the equity
    // schedule and the host's donation-deduction schedule read again).
    void ReInitFB();
    void DoFillAction(IQWT_FLSD_ReportItem* row);
    void DoDeleteAction(IQWT_FLSD_ReportItem* row);
    void DeleteXSGMonth(IQWT_FLSD_XSGMgr* xsg);
    // The restricted-share transfers' month totals for step 1's row (none without sharexfer).
    void ReadXSGTotals();
    struct {
        std::int32_t persons = 0;
        Currency sre, ynse, ybtse;
    } XSGTotals;

    std::string Month;  // yyyyMM, of the declaration manager at the last show
    ComPtr<IQWT_JZKCSummarys> SharedSchedule;  // the host's donation-deduction schedule of the month
    ComPtr<IQWT_JZKCSummarys> SharedInvalid;
    QPointer<Tfrm_FLSDSent> SentView;  // made on the first visit of step 3
    QPointer<Tfrm_XSGSent> XSGSentView;  // below it, when the desk lists the restricted-share transfers

protected:
    bool event(QEvent* e) override;
    void FormShow() override;
    viewfw::TDeskReportRow ReportRowOf(grid::TVSTNode* node) const override;
    viewfw::TDeskScheduleRow ScheduleRowOf(grid::TVSTNode* node) const override;
    void FillReportRow(grid::TVSTNode* node) override;
    void ClearReportRow(grid::TVSTNode* node) override;
    void FillScheduleRow(grid::TVSTNode* node) override;

private:
    void CleanReliefOrphans();
};

}  // namespace qwt::classinc::views
