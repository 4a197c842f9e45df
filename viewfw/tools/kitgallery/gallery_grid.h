#pragma once
// The grid of the gallery: 100,000 rows of generated payees, frozen left columns, check boxes
// with the select-all box, sorting and a footer of totals.
class QWidget;

QWidget* GalleryGrid();
