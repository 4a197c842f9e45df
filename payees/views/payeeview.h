#pragma once
// The staff collection screen ("人员信息采集", function "02-01-00-00"): the agent's payees in a
// virtual grid with a search, and the commands add, modify, delete, import, template download,
// report and feedback. Every command calls one operation of the staff register and shows its
// result; a failure is told through the UI service.
#include <memory>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/payees.h"
#include "viewfw/baseforms.h"
#include "viewfw/controls/qwtedit.h"

class QLabel;
class QPushButton;

namespace qwt::grid {
class TVSTGridViewer;
}

namespace qwt::payees::views {

class TFrm_PayeeCollect : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit TFrm_PayeeCollect(ComPtr<ITaxNsrManager> manager, QWidget* parent = nullptr);
    ~TFrm_PayeeCollect() override;

    grid::TVSTGridViewer* Grid() const { return grid_.get(); }
    INsrItems* Shown() const { return shown_.get(); }

    // The controls (owned by the view), named for the tests.
    QLabel* lblTitle;
    kit::TQWTEdit* edtSearch;
    QPushButton* btnSearch;
    QPushButton* btnAdd;
    QPushButton* btnEdit;
    QPushButton* btnDelete;
    QPushButton* btnImport;
    QPushButton* btnTemplate;
    QPushButton* btnReport;
    QPushButton* btnFeedback;
    QLabel* lblCount;

    // The commands, as the buttons run them.
    // The search the clerk starts (the button, Enter in the field); RefreshList shows the list anew.
    void Search();
    void RefreshList();
    void AddPayee();
    void EditPayee();
    void DeletePayees();
    void ImportPayees();
    void DownloadTemplate();
    void ReportPayees();
    void FetchFeedback();

private:
    INsrItem* focused() const;
    void fail(const char* where, const std::string& fallback);
    void selectNsrid(const std::string& nsrid);

    ComPtr<ITaxNsrManager> manager_;
    ComPtr<INsrItems> shown_;  // the rows the grid shows (the grid holds them unowned)
    std::unique_ptr<grid::TVSTGridViewer> grid_;
};

// Opens the collection screen (one at a time): its window handle, or -1 when the staff register
// cannot be had (told to the user).
std::intptr_t ShowPayeeCollectView();

}  // namespace qwt::payees::views
