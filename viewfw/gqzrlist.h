#pragma once
// The month's equity-transfer schedule of a family: one row per payee and invested enterprise,
// filtered by fill state and search text, sorted by a header, exported, and opened in the editor
// through the host. The family brings its schedule manager, month and texts (TGQZRFamily).
#include <QLabel>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/equitysched.h"
#include "viewfw/baseforms.h"
#include "viewfw/grid/vsttree.h"

namespace qwt::kit {
class TQWTSpeedButton;
class TQWTEdit;
class TQWTComboBox;
}  // namespace qwt::kit

namespace qwt::viewfw::sched {

// What a family brings to the equity-transfer views.
struct TGQZRFamily {
    std::function<ComPtr<IGQZRFB_Manager>()> Manager;  // none when it cannot be had
    // The declaration's income month; the answer is whether that month is declared.
    std::function<bool(std::string& sdyf)> Month;
    std::string ManagerFailure;  // raised when no manager can be had
    std::string EditorFunction;  // the editor's host function, after the sub-application's code
    bool LoadWhenEmpty = false;  // the list loads a schedule nobody has loaded yet
};

// The message the list posts itself after showing: rows without an income record are removed.
inline constexpr unsigned kClearLostRows = 32785;

class TGQZRListBase : public Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit TGQZRListBase(TGQZRFamily family, QWidget* parent = nullptr);
    ~TGQZRListBase() override;

    void FillGrid(bool sort);
    void btn1Click();  // "查询"
    void btn6Click();  // "重置"
    void btn_FindClick();
    void btnExportClick();
    void SortBy(const std::string& field, bool ascending);
    // Opens the editor of the item at a row of the grid through the host.
    void OpenEditor(int row);
    void ClearLostRows();
    // The parameter text the host gets for the editor of an item.
    std::string EditorParams(IGQZR_Item* item) const;

    IGQZR_Items* Shown() const { return shown_.get(); }

    QLabel* lblSDYF = nullptr;  // children of the view
    kit::TQWTSpeedButton* QWTSpeedButton1 = nullptr;
    kit::TQWTSpeedButton* btn_Find = nullptr;
    kit::TQWTSpeedButton* btnExport = nullptr;
    QWidget* pnlSearch = nullptr;
    kit::TQWTEdit* edtEdtGH = nullptr;
    kit::TQWTEdit* edtEdtXM = nullptr;
    kit::TQWTEdit* edtEdtZZHM = nullptr;
    kit::TQWTComboBox* cbxEdtTXZT = nullptr;
    kit::TQWTSpeedButton* btn1 = nullptr;
    kit::TQWTSpeedButton* btn6 = nullptr;
    grid::TVSTTree* VST = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;

private:
    bool Passes(IGQZR_Item* item) const;
    void CellText(grid::TVSTNode* node, int column, QString& text) const;

    TGQZRFamily family_;
    ComPtr<IGQZRFB_Manager> manager_;
    ComPtr<IGQZR_Items> shown_;
    std::string sdyf_;
    int fillFilter_ = 0;
    std::string search_;
    std::string sortField_;
    bool ascending_ = true;
    bool shownOnce_ = false;
};

}  // namespace qwt::viewfw::sched
