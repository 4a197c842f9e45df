#pragma once
// The yearly basic-deduction confirmation list: the payees of the tax year who take the full
// 60,000 yuan of cumulative basic deduction from January, with the agent's answer per payee,
// refreshed from the tax authority, added to, imported, exported and sent back.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <string>
#include <unordered_map>

#include "kernel/com/com.h"
#include "kernel/intf/ykyjcalc.h"
#include "platform/win/winmsg.h"
#include "viewfw/baseforms.h"
#include "viewfw/controls/propertyeditlink.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/grid/vstviewer.h"

namespace qwt::wagetax::views {

// The in-place editor of the answer column: a "是"/"否" list whose choice goes straight into the
// row item's SFKC.
class TJcfykcEditor : public kit::IVTEditLink {
public:
    explicit TJcfykcEditor(IQWT_YKYJ_Jcfy6wItem* item);
    virtual ~TJcfykcEditor();
    TJcfykcEditor(const TJcfykcEditor&) = delete;
    TJcfykcEditor& operator=(const TJcfykcEditor&) = delete;

    bool PrepareEdit(kit::IEditLinkHost* host, kit::EditNode node, int column) override;
    bool BeginEdit() override;
    bool EndEdit() override;
    bool CancelEdit() override;
    QRect GetBounds() const override;
    void SetBounds(const QRect& r) override;

    kit::TQWTComboBox* Combo() const { return combo_; }

private:
    void FreeCombo();

    ComPtr<IQWT_YKYJ_Jcfy6wItem> item_;
    QPointer<kit::TQWTComboBox> combo_;  // owned; a child of the grid, which may delete it first
    kit::IEditLinkHost* host_ = nullptr;
    kit::EditNode node_ = nullptr;
    int column_ = -1;
};

class Tfrm_Jcfy6wkcqr : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    Tfrm_Jcfy6wkcqr(QWidget* owner, win::WinHandle notifyWindow, bool reloadFromSource);
    ~Tfrm_Jcfy6wkcqr() override;

    void LoadData(bool reload);
    void RefreshGrid();
    ComPtr<IQWT_YKYJ_Jcfy6wItems> CollectChangedItems();
    void ApplySavedItem(IQWT_YKYJ_Jcfy6wItem* item);

    void tmrLoaderTimer();
    void btnQueryClick() { RefreshGrid(); }
    void btnResetClick();
    void btnUpdateClick();
    void btnAddClick();
    void pc_ImportPopSelect(const std::string& key);
    void DoImport();
    void DoModuleDownload();
    void btnExportClick();
    void btnConfirmClick();
    // Closing by the title bar's button (and Escape): refused while rows are not confirmed.
    void reject() override;

    grid::TVSTGridViewer* Grid() const { return grid_.get(); }
    IQWT_YKYJ_Jcfy6wItems* StoredList() const { return stored_.get(); }
    IQWT_YKYJ_Jcfy6wItems* WorkingList() const { return working_.get(); }
    bool ChangedFlag = false;
    bool ReloadFromSource = false;
    win::WinHandle NotifyWindow = 0;

    QWidget* pnlTitle = nullptr;  // children of the dialog
    QWidget* pnlClient = nullptr;
    QLineEdit* edtXM = nullptr;
    QLineEdit* edtZZHM = nullptr;
    kit::TQWTComboBox* cbbSFKC = nullptr;
    QPlainTextEdit* mmoTip = nullptr;
    kit::TQWTSpeedButton* btnUpdate = nullptr;
    kit::TQWTSpeedButton* btnAdd = nullptr;
    kit::TQWTSpeedButton* pc_Import = nullptr;
    kit::TQWTSpeedButton* btnExport = nullptr;
    kit::TQWTSpeedButton* btnQuery = nullptr;
    kit::TQWTSpeedButton* btnReset = nullptr;
    kit::TQWTSpeedButton* btnConfirm = nullptr;
    QTimer* tmrLoader = nullptr;

private:
    void InitVstColumns();
    void InitFilterControls();
    void NotifyMainView();
    void ClearGrid();
    std::string CellText(grid::RowObject row, int column) const;

    ComPtr<IQWT_YKYJ_Jcfy6wManager> manager_;
    ComPtr<IQWT_YKYJ_Jcfy6wItems> stored_;
    ComPtr<IQWT_YKYJ_Jcfy6wItems> working_;
    std::unique_ptr<grid::TVSTGridViewer> grid_;
    std::unordered_map<grid::RowObject, int> rowNumbers_;  // the shown rows' places
};

}  // namespace qwt::wagetax::views
