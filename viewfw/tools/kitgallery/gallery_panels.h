#pragma once
class QWidget;

// The extended panel (translucent over a gradient, with a linked scroll bar) and the grid panel
// (four columns, two rows, grid lines) on one strip made on `parent`.
QWidget* MakePanelGallery(QWidget* parent);
