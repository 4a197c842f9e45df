#include "viewfw/tools/kitgallery/gallery_panels.h"

#include <QLabel>

#include "viewfw/controls/vorngridpanel.h"
#include "viewfw/controls/vornpanelex.h"
#include "viewfw/controls/vornsclbar.h"

using namespace qwt::kit;

QWidget* MakePanelGallery(QWidget* parent) {
    auto* strip = new QWidget(parent);
    strip->setMinimumSize(560, 130);

    // A gradient panel holding a translucent panel with a caption, and a list of lines that
    // outgrows it and scrolls with the bar at its right.
    auto* back = new TVornCustomPanelEx(strip);
    back->setGeometry(0, 0, 250, 120);
    back->SetUseGradients(true);
    back->SetGradientColorStart(clWhite);
    back->SetGradientColorStop(0xD0A060);
    back->SetGradientDirection(gdVerticalEnd);
    back->SetBorderOuter(fsFlat);
    auto* glass = new TVornCustomPanelEx(back);
    glass->setGeometry(10, 10, 210, 100);
    glass->SetColor(clWhite);
    glass->SetTransparent(true);
    glass->SetTransparentValue(128);
    glass->SetCaption(QStringLiteral("半透明面板"));
    glass->SetAlignmentVertical(avTop);
    for (int i = 0; i < 8; ++i) {
        auto* line = new QLabel(QStringLiteral("第 %1 行").arg(i + 1), glass);
        line->setGeometry(12, 22 + i * 22, 120, 20);
    }
    auto* bar = new TVornScrollBarView(back);
    bar->setGeometry(222, 10, 16, 100);
    glass->SetVScrollBar(bar);

    // The grid panel as the tax-treaty item editor uses it: four columns of 25 %, two rows of
    // 50 %, each cell a panel filling it, grid lines in a mid grey.
    auto* grid = new TVornGridPanel(strip);
    grid->setGeometry(265, 0, 290, 80);
    grid->SetBorderWidth(1);
    grid->SetBorderOuter(fsFlat);
    grid->SetColor(clWhite);
    grid->SetGridLineShow(true);
    grid->SetGridLineColor(7960953);
    grid->BeginUpdate();
    grid->ColumnCollection().Clear();
    for (int i = 0; i < 4; ++i) grid->ColumnCollection().Add(ssPercent, 25);
    grid->EndUpdate();
    const char* const texts[] = {"协定名称", "中美协定", "条款", "第十五条", "税率", "10%", "优惠", "免税"};
    // Each cell panel keeps a pixel off its cell's edges, so the lines between the cells show.
    grid->SetAlignWithMargins(true);
    for (const char* t : texts) {
        auto* cell = new TVornCustomPanelEx(grid);
        cell->SetColor(clWhite);
        cell->SetCaption(QString::fromUtf8(t));
        cell->Margins().SetAll(1);
        cell->SetAlign(alClient);
    }
    return strip;
}
