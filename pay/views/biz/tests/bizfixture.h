#pragma once
// What the business-income views' tests share over the withholding views' fixture: a view of the
// centre opened and embedded once it has loaded, and a grid's rows checked and read.
#include "pay/views/biz/bizentry.h"
#include "testing/views/viewsfixture.h"
#include "viewfw/grid/vstviewer.h"

namespace qwt::pay::biz::test {

class BizViewsTestBase : public testsupport::ViewsTest {
protected:
    template <class V>
    V* open(const char* code) {
        auto* view = openEmbedded<V>(&ShowScjyPayTaxReceiptsView, code, "");
        if (view) EXPECT_TRUE(WaitFor([&] { return view->Loads() > 0; }, 5000));
        return view;
    }
    static void check(grid::TVSTGridViewer* g, int row) {
        auto* tree = g->MainTree();
        tree->SetSelected(tree->Model()->TopNode(row), true);
    }
    static std::string cell(grid::TVSTGridViewer* g, int row, int col) {
        auto* tree = g->MainTree();
        return tree->NodeText(tree->Model()->TopNode(row), col).toStdString();
    }
};

}  // namespace qwt::pay::biz::test
