#pragma once
// Finished pages as plain data: what the preview shows, the printer prints and tests read.

#include "platform/report/layout.h"

#include <string>
#include <vector>

namespace platform::report {

struct PageItem {
    ItemKind kind = ItemKind::Text;
    Rect rect; // on the sheet, from its top left corner; a Line's width and height as laid out
    Font font; // the item's own font or the layout's default
    Align align = Align::Left;
    std::string text;               // the printed text; a TextBox's shown lines joined by '\n'
    std::vector<std::string> lines; // TextBox: the lines that fit
    bool checked = false;           // CheckBox
};

struct Page {
    int number = 0; // 1, 2, 3 ... through the whole report
    std::vector<PageItem> items;
};

struct Document {
    std::string title; // the job title
    Size paper = letter_paper;
    std::vector<Page> pages;
};

} // namespace platform::report
