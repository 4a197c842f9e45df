#pragma once
// The home page: the income month, the notice line, the grid of tiles and the pending items.
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <array>
#include <string>
#include <vector>

#include "kernel/intf/notice.h"
#include "shell/home/customform.h"
#include "shell/home/flowgridcell.h"
#include "shell/home/homewidgets.h"

class QVBoxLayout;

namespace qwt::shell::home {

class TFrmRQ;

// Asks the message centre for new messages, then sets the flag file; touches no control.
class TNewsThread : public QThread {
    Q_OBJECT
public:
    explicit TNewsThread(std::string flagFile) : flagFile_(std::move(flagFile)) {}

protected:
    void run() override;

private:
    const std::string flagFile_;
};

// The month field: a date shown as "yyyy年MM月" that opens the picker when clicked.
class TMonthEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit TMonthEdit(QWidget* parent);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

class Tfrm_QWTHomePage : public Tfrm_CustomEx {
    Q_OBJECT
public:
    explicit Tfrm_QWTHomePage(QWidget* owner = nullptr);
    ~Tfrm_QWTHomePage() override;

    // Handlers the host and the window system reach.
    void FormShow();
    void FormActivate();
    void DoActiveForm() override;

    // Income month.
    void InitMonthField();
    void imgSDYFClick();
    void OnMonthPicked(QLabel* year, QLabel* month);
    void dtSDYFCloseUp();
    // Notices.
    void ShowUndeclareTips();
    void ShowNotWhiteListEnterpriseTips();
    // Pending items.
    void GetMessages(bool load);
    void StartNewsThread();
    void OnNewsArrived();
    void OpenMessage(INoticeItem* item);
    void OpenMessageList();
    void MsgTimerTimer();
    void TimerDisMessTimer();
    // Run state and module registration.
    void WritePID();
    void updateBaseInfo();
    void UpdateHomePageBtn();
    void UpdateCurrentModule();
    void tmrNavCheckTimer();
    // The path of the news thread's flag file.
    std::string FlagFileName() const;

    // Controls, all children of the page and owned by it.
    QFrame* pnlSDYF = nullptr;
    QLabel* lbl1 = nullptr;
    TMonthEdit* dtSDYF = nullptr;
    TLinkLabel* imgSDYF = nullptr;
    QFrame* pnlSDYFSelect = nullptr;
    QFrame* pnlMain = nullptr;
    QFrame* pnlViewList = nullptr;
    QLabel* lblTop = nullptr;
    QFrame* grdViewers = nullptr;
    QFrame* pnlNews = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* labNum = nullptr;
    TLinkLabel* imgmore = nullptr;
    TLinkLabel* labMore = nullptr;
    QLabel* pnlNewCent = nullptr;
    QWidget* pnlNewDis = nullptr;
    std::array<TLinkLabel*, 5> labMess{};
    std::array<QLabel*, 5> labdate{};
    QFrame* pnlAbundant = nullptr;
    QFrame* pnlBottom = nullptr;
    QTimer* MsgTimer = nullptr;
    QTimer* TimerDisMess = nullptr;
    QTimer* tmrNavCheck = nullptr;

    TFrmRQ* Picker() const { return picker_; }
    const std::vector<QPointer<TFlowGridCell>>& RefreshList() const { return refreshList_; }
    // The tiles of the grid in their order.
    std::vector<TFlowGridCell*> Tiles() const;

protected:
    bool WinMessage(win::WinMessageEvent& m) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;

private:
    void InitMenus();
    void BuildCells();
    void BuildNewsBand(QVBoxLayout* mainLayout);
    void WMRefreshCells();
    void WMResetStaff();
    void OnFinalEvent();
    void UpdateLoginStateIcon();
    void RefreshLines(TFlowGridCell* tile);
    void PostToSelf(unsigned message);
    void ShowMonth(const std::string& month);
    std::string ShownMonth() const;
    bool TrackingOff() const;

    TFrmRQ* picker_ = nullptr;                        // child of pnlSDYFSelect
    std::vector<QPointer<TFlowGridCell>> refreshList_;  // not owning
    std::string agentCodeMemo_ = "nil";
    bool shownOnce_ = false;  // the first show builds the page; later ones only refresh it
    ComPtr<INoticeItems> notices_;
    std::vector<ComPtr<INoticeItem>> shownItems_;  // the items behind labMess1-5
    std::string navKey_;
};

}  // namespace qwt::shell::home
