#pragma once
// One row of a family's equity-transfer schedule: the invested enterprise and the detail rows (one
// transfer contract each, the transferor's figures and the transferee). Works on copies of the
// row, pages through the month's rows, checks and saves through the schedule's manager.
#include <QLabel>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/equitysched.h"
#include "viewfw/baseforms.h"
#include "viewfw/gqzrlist.h"
#include "viewfw/grid/vsttree.h"

namespace qwt::kit {
class TQWTSpeedButton;
class TQWTEdit;
class TQWTRadioButton;
}  // namespace qwt::kit

namespace qwt::viewfw::sched {

class TGQZREditorBase : public Tfrm_CustomedViewer {
    Q_OBJECT
public:
    TGQZREditorBase(TGQZRFamily family, std::intptr_t preHandle, int index, QWidget* parent = nullptr);
    ~TGQZREditorBase() override;

    void ShowRow();
    // Saving with the final message ("保存"), or before paging and closing without it; true when
    // the editor may go on.
    bool Save(bool finalMessage);
    void Page(int step);
    void btnAddClick();
    void btnDelClick();
    void ChooseDeclarationType(int type);  // 0 the agent declares, 1 the invested enterprise
    // The check routine of a cell edit (columns 3 to 17): stores the text into the detail row.
    bool StoreCell(int row, int column, const QString& text);
    QString CellText(int row, int column) const;

    int Index() const { return index_; }
    IGQZR_Item* WorkingCopy() const { return copy_.get(); }
    int DetailCount() const;

    kit::TQWTRadioButton* rbKJYWRSB_GQZRGRSDSSBLX = nullptr;  // children of the view
    kit::TQWTRadioButton* rbBTZQYSB_GQZRGRSDSSBLX = nullptr;
    std::map<std::string, kit::TQWTEdit*> Edits;  // by property: BTZQYKJYWRBM, BTZQYMC, amounts, GQZRSJ
    grid::TVSTTree* VSTTransferor = nullptr;
    kit::TQWTSpeedButton* btnBack = nullptr;
    kit::TQWTSpeedButton* btnSave = nullptr;
    kit::TQWTSpeedButton* btnPre = nullptr;
    kit::TQWTSpeedButton* btnNext = nullptr;
    kit::TQWTSpeedButton* btnAdd = nullptr;
    kit::TQWTSpeedButton* btnDel = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    ComPtr<IGQZR_MXItem> DetailAt(int row) const;
    ComPtr<IGQZR_MXItem> NewDetail() const;
    // The header's fields into the copy; false, the refused field told, when an amount is none.
    bool ReadHeader();
    void ResetFigures();
    void SetEnterpriseEditable(bool editable);
    void RefreshGrid();
    int ItemCount() const;

    std::intptr_t preHandle_;
    int index_;
    TGQZRFamily family_;
    ComPtr<IGQZRFB_Manager> manager_;
    ComPtr<IGQZR_Item> row_, snapshot_, copy_;
    std::string btzqydjxh_;
    std::string agentCode_, agentName_, agentDjxh_;
    bool declared_ = false;
    bool closeChecked_ = false;
};

// Opens an editor that make creates for the parameter text "PreHandle=…;GQZRWYID=…" (the caller's
// window and the row's index in the family's schedule): its window handle, or -1 (logged) when
// the handle is 0, the id empty or no row of the month has it.
std::intptr_t OpenGQZREditor(const TGQZRFamily& family, const std::string& params,
                             const std::function<TGQZREditorBase*(std::intptr_t preHandle, int index)>& make);

}  // namespace qwt::viewfw::sched
