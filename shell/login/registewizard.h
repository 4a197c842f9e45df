#pragma once
// The first-run wizard the company manager shows when no company is registered: four pages
// (taxpayer number, tax base data, tax handler, automatic backup) under a step strip, moved
// through with one "next" button; there is no way back.
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/company.h"
#include "shell/login/procedureflow.h"
#include "shell/login/regframes.h"
#include "viewfw/customdlgnew.h"

namespace qwt::shell::login {

class TFrmRegisteCompany : public viewfw::Tfrm_CustomDlgNew {
    Q_OBJECT
public:
    explicit TFrmRegisteCompany(QWidget* owner = nullptr);

    // Shown before the company manager asks for the wizard (the database still opening): "next"
    // waits, busy, until StartFinished.
    void ShowWhileStarting();
    bool WaitingForStart() const { return startPending_; }
    // The company manager asks for the wizard: a "next" asked for meanwhile runs now.
    void StartFinished();

    void btnNextClick();
    void img_CloseClick();
    void lbl_NetConfigClick();
    // Page 1 hands over the company it registered.
    void SetRegisteredCompany(IKjywrInfo* company) { registered_ = company; }
    ComPtr<IKjywrInfo> RegisteredCompany() const { return registered_; }
    int PageIndex() const { return index_; }
    TFrameRegBase* CurrentPage() const { return current_; }
    // The step's page, made when first asked for (the first when the wizard shows, each later one
    // when it is reached); nullptr before the wizard showed or past the last step.
    TFrameRegBase* Page(int index);
    static QStringList PageTitles();

    QWidget* pnlHeader;
    QLabel* lbl1;
    QLabel* lbl_NetConfig;
    QPushButton* img_Close;
    QLabel* imgProcedure;
    QWidget* pnlStep1;
    QPushButton* btnNext;

protected:
    void FormShow() override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitProcedureView();
    void drawFlow(int step);
    void putPage(TFrameRegBase* page);
    TFrameRegBase* makePage(int index);

    // One place per step once the wizard showed; the pages made are children of pnlStep1, alive as
    // long as the wizard.
    std::vector<TFrameRegBase*> pages_;
    int index_ = 0;
    TFrameRegBase* current_ = nullptr;
    ComPtr<IProcedureFlow> flow_;
    ComPtr<IKjywrInfo> registered_;
    QPoint dragOffset_;
    bool dragging_ = false;
    bool startPending_ = false;  // shown early, the company manager has not asked yet
    bool nextQueued_ = false;    // "next" pressed while startPending_
};

}  // namespace qwt::shell::login
