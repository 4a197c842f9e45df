#pragma once
// The message centre's list page ("消息中心", function "12-01-02-00"): the notices of the types
// the request names (type, title, time) in the virtual grid; a double click or "查看" opens the
// focused one in its dialog, "刷新" reloads, "关闭" gives the place back to the page before.
#include <memory>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/notice.h"
#include "viewfw/baseforms.h"

class QLabel;
class QPushButton;

namespace qwt::grid {
class TVSTGridViewer;
}

namespace qwt::notice::views {

class TFrm_NoticeList : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    TFrm_NoticeList(ComPtr<INoticeManager> manager, std::vector<std::string> types, QWidget* parent = nullptr);
    ~TFrm_NoticeList() override;

    grid::TVSTGridViewer* Grid() const { return grid_.get(); }
    INoticeItems* Shown() const { return shown_.get(); }

    // The controls (owned by the view), named for the tests.
    QLabel* lblTitle;
    QPushButton* btnOpen;
    QPushButton* btnRefresh;
    QPushButton* btnClose;
    QLabel* lblCount;

    // Another request of the list: its types, then a reload.
    void SetTypes(std::vector<std::string> types);
    // The commands, as the buttons run them.
    void RefreshList();
    void OpenFocused();

private:
    ComPtr<INoticeManager> manager_;
    std::vector<std::string> types_;
    ComPtr<INoticeItems> shown_;  // the rows the grid shows (the grid holds them unowned)
    std::unique_ptr<grid::TVSTGridViewer> grid_;
};

// Opens the list page of the request's types (one at a time: a second request reloads the one
// open): its window handle, or -1 when the message centre cannot be had (told to the user).
std::intptr_t ShowNoticeList(const std::string& params);

}  // namespace qwt::notice::views
