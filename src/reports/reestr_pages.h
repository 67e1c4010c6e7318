// The pages of a register painted straight from its rows: the same pages as its rich text (page heads, the table
// with its head, fills and grid, the results row on the last page) drawn with a painter on the PDF writer or the
// printer, without laying the text out. The rich text stays for the document window, where the user edits it;
// the document keeps these pages only while its text is unchanged.
#pragma once

#include "platform/richdoc/direct_pages.h"
#include "reports/reestr_output.h"

#include <QString>
#include <memory>
#include <vector>

// The pages of a register whose rich text `doc` was built from `out` (its styles give the fonts and colours);
// cells holds every item cell's text, row by row (shared with the text built from them). Nullptr for a page heading the painter does not draw (a heading
// template's document): such a register's pages come from its text.
std::shared_ptr<const richdoc::DirectPages> RegisterPages(const TReestrOutput& out, const richdoc::Document& doc,
                                                          std::shared_ptr<const std::vector<QString>> cells);
