#pragma once
// The grid manager of a spreadsheet import's record list: binds the list to a grid viewer so the
// grid shows the sheet's own cell texts page by page and marks every cell whose property is in
// error. Made by TBaseVSTMgrClass::CreateBaseVSTMgr (gridmanagers.h).
//
// Calling order: CreateBaseVSTMgr, Attach (a viewer prepared by TVstUtils::InitVst), then
// GetPageInfo, set the page index (1) and RefreshPage. The manager must outlive the viewer's use
// of it.
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"

namespace qwt::grid {
class TVSTGridViewer;
}

namespace qwt::viewfw {

using grid::TVSTGridViewer;

struct IBaseVSTMgr : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{DBD6927D-3DF0-460B-AC09-ACDD80F535FB}");
    // Binds the manager to an empty viewer (not owned) and builds the grid's columns.
    virtual void Attach(TVSTGridViewer* viewer) = 0;
    // Loads the page the page information points at into the grid.
    virtual void RefreshPage() = 0;
    // Keeps the list and starts the page information over it with a page size of 1000.
    virtual void SetItems(IItems* items) = 0;
    virtual void SetColumnInfos(IColumnInfos* columns) = 0;
    // The caller moves pages and sets the page size through it, then calls RefreshPage.
    virtual void GetPageInfo(ComPtr<IPageInfo>& out) = 0;
    virtual void GetColumnInfos(ComPtr<IColumnInfos>& out) = 0;
    virtual void GetItems(ComPtr<IItems>& out) = 0;

protected:
    ~IBaseVSTMgr() = default;
};

}  // namespace qwt::viewfw
