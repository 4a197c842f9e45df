#pragma once
// The multi-company manager: the registered companies with their declaration state of the
// month, filtered, ordered, annotated, added and removed, and the door through which the agent
// enters one of them. The company manager holds it as its multi-company selector.
#include <QLabel>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/bizdeclare.h"
#include "kernel/intf/company.h"
#include "shell/login/balloon.h"
#include "viewfw/customdlgnew.h"
#include "viewfw/grid/vsttree.h"

class QTimer;

namespace qwt::kit {
class TQWTEdit;
class TQWTSpeedButton;
class TQWTCheckBox;
}  // namespace qwt::kit

namespace qwt::shell::login {

// What the company windows share: a grid column, a flat button of the dialogs (and KjywrText of
// loginparts.h).
grid::TVSTHeaderColumn GridColumn(const char* caption, int width, bool centred = false);
kit::TQWTSpeedButton* NewDialogButton(QWidget* parent, const char* name, const char* caption, int width);

// The message text of the company manager's last error.
std::string CompanyManagerErrorText(IDKDJCompanyManager* cm);
// The limit message of the add button: empty when another company may be added.
std::string CompanyLimitText(bool limited, std::int32_t maxCount, std::int32_t validCount);
// Place of a status text in the sorting order of the declaration columns; -1 when not listed.
int StatusOrderIndex(const std::string& text);

class TFrmCompanyMgrView : public viewfw::Tfrm_CustomDlgNew {
    Q_OBJECT
public:
    explicit TFrmCompanyMgrView(QWidget* owner = nullptr);
    ~TFrmCompanyMgrView() override;

    // The two operations of the selector.
    void Select(ComPtr<IKjywrInfo>& company);
    void Select(TIdentifyMethod& method, IKjywrInfo* company, ComPtr<IKjywrInfo>& chosen, const std::string& params);
    bool CheckAuth(QWidget* owner, TIdentifyMethod method, IKjywrInfo* company);

    void RefreshKjywrInfos();
    void UpdateKjywrInfoTip();

    void btnAddClick();
    void btnDeleteClick();
    void btnSearchClick();
    void btnUpClick();
    void btnDownClick();
    void btnSaveIndexClick();
    void chbAllClick();
    void sbtn_CloseClick() override;

    // Entering the company of a grid row: by its enter icon (a click) or a double click.
    void EnterKjywrInfo(grid::TVSTNode* node, bool doubleClick);

    // The company a display row shows; none outside the rows.
    ComPtr<IKjywrInfo> CompanyAt(int row) const;
    int ListedCount() const;
    bool Unfiltered() const { return unfiltered_; }
    bool OrderChanged() const { return orderChanged_; }

    kit::TQWTEdit* edtNSRSBH = nullptr;
    kit::TQWTEdit* edtNSRMC = nullptr;
    kit::TQWTSpeedButton* btnSearch = nullptr;
    kit::TQWTCheckBox* chbAll = nullptr;
    kit::TQWTSpeedButton* btnAdd = nullptr;
    kit::TQWTSpeedButton* btnDelete = nullptr;
    kit::TQWTSpeedButton* btnUp = nullptr;
    kit::TQWTSpeedButton* btnDown = nullptr;
    kit::TQWTSpeedButton* btnSaveIndex = nullptr;
    QLabel* lblSort = nullptr;
    grid::TVSTTree* VSTMain = nullptr;
    QLabel* pnl_DWZS = nullptr;
    QLabel* lbl_ZHSDSL = nullptr;
    QLabel* lbl_SCJYCaption = nullptr;
    QLabel* lbl_SCJYSL = nullptr;
    QLabel* imgEnter = nullptr;
    TBalloonPopup* Balloon = nullptr;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildControls();
    void WireGrid();
    void DoAddCompany();
    void ReadDeclareInfos();
    void LoadBizStates();
    bool HasBizIncome(IKjywrInfo* company) const;
    std::string CellText(IKjywrInfo* company, int row, int column) const;
    std::string BizStateText(IKjywrInfo* company) const;
    std::string DeclareStateText(IKjywrInfo* company) const;
    int CompareRows(int a, int b, int column) const;
    void SortByColumn(int column);
    void MoveFocused(int delta);
    void SyncChecksToSelection();
    void UpdateCheckAll();
    std::vector<ComPtr<IKjywrInfo>> CheckedCompanies() const;
    bool IsCurrentAgent(IKjywrInfo* company) const;
    void SaveRemarks(grid::TVSTNode* node, const QString& text);
    void EnterByKey(grid::TVSTNode* node);
    void AutoRepeat(kit::TQWTSpeedButton* button);
    void PlaceWindow();
    // Ends the modal showing; FormClose reads whether it ended with OK.
    void CloseWith(bool ok);

    ComPtr<IKjywrInfos> listed_;   // the filtered companies, in CINDEX order
    std::vector<int> rows_;        // display row -> index into listed_
    ComPtr<IKjywrInfo> chosen_;
    ComPtr<ICompanySBInfos> sbInfos_;
    ComPtr<ICompanyDeclareInfos> bizInfos_;
    std::string params_;
    TIdentifyMethod method_ = TIdentifyMethod::imOffline;
    bool unfiltered_ = true;
    bool orderChanged_ = false;
    bool shownBefore_ = false;
    bool closedOk_ = false;
    bool autoRepeat_ = false;
    bool deptColumns_ = false;
    bool bizColumn_ = false;
    int baseWidth_ = 0;
    int sortColumn_ = -1;
    bool sortAscending_ = true;
    int balloonRow_ = -1;
};

}  // namespace qwt::shell::login
