#pragma once
#include <QString>

namespace shell {

// The two items of the frame's status bar; gui/ adds the date and clock indicators.
struct StatusItems {
    QString operatorText;  // the logged operator, or the product's credit line
    int operatorWidth = 0;
    QString archive;  // the current data folder
    int archiveWidth = 389;
};

// The product's credit line, shown while nobody is logged in.
QString creditLine();
// The items as PRG_MSG builds them from the logged operator and the data folder.
StatusItems statusItems();

}  // namespace shell
