#pragma once
// The detail lines of one relief summary of a family's schedule: relief item, nature and amount
// per line, edited on a working copy of the summary, paged through the schedule's list and saved
// through the family's manager, whose check holds the business rules.
#include <QLabel>
#include <functional>
#include <memory>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/schedjm.h"
#include "viewfw/baseforms.h"
#include "viewfw/dialogs/jmsxfamily.h"
#include "viewfw/grid/vsttree.h"

namespace qwt::kit {
class TQWTSpeedButton;
}

namespace qwt::viewfw::sched {

class TJMSXEditBase : public Tfrm_CustomedDlg {
    Q_OBJECT
public:
    TJMSXEditBase(std::shared_ptr<TJMSXFamily> family, int mode, IQWT_JMSummarys* list, int index,
                  std::function<void()> callback, QWidget* parent = nullptr);
    ~TJMSXEditBase() override;

    void ShowSummary();
    void AddLine(bool markModified = true);
    void DeleteLine(int line);
    bool SaveClick();  // "保存"; true when saved or nothing needed saving
    // Before paging or closing: true when the dialog may go on.
    bool AskSave();
    void Page(int step);
    // Sets a line's cell from an editor's text, as the end of a cell edit does (1 item, 2 nature,
    // 3 amount).
    void EndCellEdit(int line, int column, const QString& text);
    QStringList ComboItems(int line, int column, int& selected) const;
    bool Differs() const;

    int Index() const { return index_; }
    bool Saved() const { return saved_; }
    bool Modified() const { return modified_; }
    IQWT_JMSummary* WorkingCopy() const { return copy_.get(); }
    int LineCount() const;

    QLabel* lblXM = nullptr;  // children of the dialog
    QLabel* lblZZLX = nullptr;
    QLabel* lblZZHM = nullptr;
    QLabel* lblSDXM = nullptr;
    QLabel* lblZJE = nullptr;
    QLabel* lblZJEValue = nullptr;
    grid::TVSTTree* VSTEdit = nullptr;
    kit::TQWTSpeedButton* btnPrev = nullptr;
    kit::TQWTSpeedButton* btnNext = nullptr;
    kit::TQWTSpeedButton* btnSave = nullptr;
    kit::TQWTSpeedButton* btnBack = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    ComPtr<IQWT_JMItem> LineAt(int index) const;
    QString CellText(int line, int column) const;
    bool DoSave();
    void RefreshRows();
    void GridClick();
    std::string NatureName(IQWT_JMItem* line) const;

    int mode_;
    std::shared_ptr<TJMSXFamily> family_;
    ComPtr<IJMXXYHCodeDict> dict_;
    ComPtr<IQWT_JMSummarys> list_;
    ComPtr<IQWT_JMSummary> source_;
    ComPtr<IQWT_JMSummary> copy_;
    std::function<void()> callback_;
    int index_;
    bool declared_ = false;
    bool modified_ = false;
    bool saved_ = false;
    bool closingChecked_ = false;
};

// Opens the editor modally on the summary at index of list; index follows the paging, saved is
// set when any save succeeded (never reset).
void ShowJMSXEdit(std::shared_ptr<TJMSXFamily> family, int mode, IQWT_JMSummarys* list, int& index,
                  std::function<void()> callback, bool& saved);

}  // namespace qwt::viewfw::sched
