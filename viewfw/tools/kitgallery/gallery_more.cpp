#include "viewfw/tools/kitgallery/gallery_more.h"

// Nothing yet: the check box, date edit, search box and the other controls come here.
void AddMoreControls(QWidget*) {}
