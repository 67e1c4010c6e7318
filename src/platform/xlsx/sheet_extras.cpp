// Page set-up, sheet view options, defined print names, comments, pictures and hyperlinks of a worksheet.
#include "platform/xlsx/internal.h"

#include "platform/read_apart.h"
#include "platform/read_limits.h"

#include <cmath>

#include <QBuffer>
#include <QFile>
#include <QImage>

namespace xlsx {

namespace {

// Gives the attribute that is there, or appends one, so an assignment to the result overwrites and
// does not write a second attribute of the same name, which XML forbids.
pugi::xml_attribute Attr(pugi::xml_node node, const char* name) {
  auto attr = node.attribute(name);
  return attr ? attr : node.append_attribute(name);
}

// A new child goes to the end of its parent. Where the schema fixes the order of siblings, the
// caller has to put it right, as SetPageSetup does for the footer.
pugi::xml_node Child(pugi::xml_node node, const char* name) {
  auto child = node.child(name);
  return child ? child : node.append_child(name);
}

// Relationship types are compared by their ending because the transitional and the strict form of
// OOXML use different address prefixes. The slash in a suffix such as "/drawing" makes the whole
// last segment count.
bool Ends(const char* text, const char* suffix) {
  const std::string_view t(text), s(suffix);
  return t.size() >= s.size() && t.substr(t.size() - s.size()) == s;
}

const char* const kCommentsType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments";
const char* const kVmlType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing";
const char* const kDrawingType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
const char* const kImageType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
const char* const kHyperlinkType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";

// The shape type defined here is the one each comment box from SetComment refers to as
// "#_x0000_t202".
const char* const kNewVml =
    R"(<xml xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" xmlns:x="urn:schemas-microsoft-com:office:excel">)"
    R"(<o:shapelayout v:ext="edit"><o:idmap v:ext="edit" data="1"/></o:shapelayout>)"
    R"(<v:shapetype id="_x0000_t202" coordsize="21600,21600" o:spt="202" path="m,l,21600r21600,l21600,xe">)"
    R"(<v:stroke joinstyle="miter"/><v:path gradientshapeok="t" o:connecttype="rect"/></v:shapetype></xml>)";

const char* const kNewDrawing =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"/>)";

// The part a sheet's relationship of the given type points to, with its relationship id; empty when none.
std::string RelatedPart(WorkbookData& d, SheetData& s, const char* typeSuffix, std::string* id = nullptr) {
  // The first internal relationship of the type wins. External ones are passed over, since their
  // target is not a part of the package.
  auto& rels = d.Rels(s.rels, s.part);
  for (auto rel : rels.doc->document_element().children("Relationship"))
    if (Ends(rel.attribute("Type").value(), typeSuffix) &&
        std::string_view(rel.attribute("TargetMode").value()) != "External") {
      if (id) *id = rel.attribute("Id").value();
      return ResolveTarget(PartDir(s.part), rel.attribute("Target").value());
    }
  return std::string();
}

// A name is identified by its text together with localSheetId, so each sheet can have a print area
// and print titles of its own. The new text replaces the old value, or joins it after a comma when
// append is set.
void SetDefinedName(WorkbookData& d, int sheetIndex, const char* name, const QString& text, bool append) {
  auto root = d.Doc(d.workbook).document_element();
  auto names = root.child("definedNames");
  if (!names) {
    // The schema puts definedNames behind these elements. They are tried from the last to the
    // first, so the new element follows the latest one present: with sheets and externalReferences
    // in the file, it goes after externalReferences.
    pugi::xml_node after;
    for (const char* n : {"externalReferences", "functionGroups", "sheets"})
      if ((after = root.child(n))) break;
    names = after ? root.insert_child_after("definedNames", after) : root.append_child("definedNames");
  }
  pugi::xml_node node;
  // A name for the whole workbook has no localSheetId and reads as -1, so it is not mistaken for
  // the one of a sheet.
  for (auto dn : names.children("definedName"))
    if (std::string_view(dn.attribute("name").value()) == name && dn.attribute("localSheetId").as_int(-1) == sheetIndex)
      node = dn;
  if (!node) {
    node = names.append_child("definedName");
    node.append_attribute("name") = name;
    node.append_attribute("localSheetId") = sheetIndex;
  }
  QString value = text;
  // With "'A'!$A$1:$B$2" stored, appending "'A'!$D$1:$E$2" gives both separated by a comma, which
  // is how a print area of several ranges is written. An empty value takes the text without a
  // comma.
  if (append && *node.child_value()) value = Q(node.child_value()) + QLatin1Char(',') + text;
  node.text().set(U8(value).c_str());
  d.workbook.dirty = true;
}

// An apostrophe inside the name is doubled, or it would end the quoted part: Q1's becomes
// 'Q1''s'!.
QString QuotedSheet(const QString& name) { return QStringLiteral("'%1'!").arg(QString(name).replace('\'', QLatin1String("''"))); }

pugi::xml_node SheetView(SheetData& s) {
  auto views = SheetChild(s.xml.doc->document_element(), "sheetViews", true);
  auto view = views.child("sheetView");
  if (!view) view = views.append_child("sheetView");
  // The schema requires this attribute; 0 stands for the first workbook view.
  if (!view.attribute("workbookViewId")) view.append_attribute("workbookViewId") = 0;
  return view;
}

}  // namespace

// Each option that is not set leaves the file's value alone, and an element is created only when
// at least one of its options is set. The order in which the groups are handled here does not
// matter for the file only as far as SheetChild places the elements.
void Worksheet::SetPageSetup(const PageSetup& p) {
  WorkbookData& d = *book_;
  SheetData& s = d.Sheet(index_);
  auto root = s.xml.doc->document_element();
  s.xml.dirty = true;
  if (p.leftMargin || p.rightMargin || p.topMargin || p.bottomMargin || p.headerMargin || p.footerMargin) {
    // Has to be asked before SheetChild creates the element. pageMargins must carry all six
    // attributes, so a new one is filled with defaults first: with only leftMargin given as 1.0,
    // left becomes 1.0 and top stays 0.75. In an element already there, the margins not given keep
    // their values.
    const bool fresh = !root.child("pageMargins");
    auto m = SheetChild(root, "pageMargins", true);
    if (fresh) {
      const std::pair<const char*, double> defaults[] = {{"left", 0.7}, {"right", 0.7}, {"top", 0.75},
                                                         {"bottom", 0.75}, {"header", 0.3}, {"footer", 0.3}};
      for (const auto& [name, value] : defaults) m.append_attribute(name) = value;
    }
    auto set = [&](const char* name, const std::optional<double>& v) {
      if (v) Attr(m, name) = *v;
    };
    set("left", p.leftMargin);
    set("right", p.rightMargin);
    set("top", p.topMargin);
    set("bottom", p.bottomMargin);
    set("header", p.headerMargin);
    set("footer", p.footerMargin);
  }
  if (p.landscape || p.paperSize || p.scale || p.fitWidth || p.fitHeight || p.firstPageNumber || p.blackAndWhite ||
      p.draft) {
    auto ps = SheetChild(root, "pageSetup", true);
    if (p.landscape) Attr(ps, "orientation") = *p.landscape ? "landscape" : "portrait";
    if (p.paperSize) Attr(ps, "paperSize") = *p.paperSize;
    if (p.scale) Attr(ps, "scale") = *p.scale;
    if (p.fitWidth) Attr(ps, "fitToWidth") = *p.fitWidth;
    if (p.fitHeight) Attr(ps, "fitToHeight") = *p.fitHeight;
    if (p.firstPageNumber) {
      Attr(ps, "firstPageNumber") = *p.firstPageNumber;
      // Without this flag the number is stored but page numbering ignores it.
      Attr(ps, "useFirstPageNumber") = 1;
    }
    if (p.blackAndWhite) Attr(ps, "blackAndWhite") = *p.blackAndWhite ? 1 : 0;
    if (p.draft) Attr(ps, "draft") = *p.draft ? 1 : 0;
    // fitToPage decides which of the two is used, the scale or the fit to a number of pages. A
    // call with a scale alone therefore switches fitting off, and when both are given the fit
    // wins.
    if (p.scale || p.fitWidth || p.fitHeight) {
      auto pr = SheetChild(root, "sheetPr", true);
      auto setUp = pr.child("pageSetUpPr");
      if (!setUp) {
        // tabColor and outlinePr come before it.
        pugi::xml_node after = pr.child("outlinePr") ? pr.child("outlinePr") : pr.child("tabColor");
        setUp = after ? pr.insert_child_after("pageSetUpPr", after) : pr.prepend_child("pageSetUpPr");
      }
      Attr(setUp, "fitToPage") = (p.fitWidth || p.fitHeight) ? 1 : 0;
    }
  }
  if (p.gridLines || p.headings || p.centerHorizontally || p.centerVertically) {
    auto po = SheetChild(root, "printOptions", true);
    if (p.gridLines) {
      Attr(po, "gridLines") = *p.gridLines ? 1 : 0;
      // Grid lines print only when both attributes are true, so a 0 left in the file by
      // gridLinesSet would cancel the line above.
      Attr(po, "gridLinesSet") = 1;
    }
    if (p.headings) Attr(po, "headings") = *p.headings ? 1 : 0;
    if (p.centerHorizontally) Attr(po, "horizontalCentered") = *p.centerHorizontally ? 1 : 0;
    if (p.centerVertically) Attr(po, "verticalCentered") = *p.centerVertically ? 1 : 0;
  }
  if (p.header || p.footer) {
    auto hf = SheetChild(root, "headerFooter", true);
    if (p.header) Child(hf, "oddHeader").text().set(U8(CleanText(*p.header)).c_str());
    if (p.footer) Child(hf, "oddFooter").text().set(U8(CleanText(*p.footer)).c_str());
    // The schema wants oddHeader before oddFooter. A header added to a sheet that had only a
    // footer lands behind it, so the footer is moved after the header.
    if (auto footer = hf.child("oddFooter"); footer && hf.child("oddHeader")) hf.insert_move_after(footer, hf.child("oddHeader"));
  }
}

// Returns the stored text with its formatting codes. A missing element gives a null node, whose
// value is empty, so no check is needed.
QString Worksheet::HeaderFooterText(bool footer) const {
  auto hf = book_->Sheet(index_).xml.doc->document_element().child("headerFooter");
  return Q(hf.child(footer ? "oddFooter" : "oddHeader").child_value());
}

// Rows count from 0 and both ends are included: 0 and 1 give $1:$2. A new call replaces the
// earlier title rows, and a negative or reversed range is ignored.
void Worksheet::SetPrintTitleRows(int firstRow, int lastRow) {
  if (firstRow < 0 || lastRow < firstRow) return;
  SetDefinedName(*book_, index_, "_xlnm.Print_Titles",
                 QuotedSheet(Name()) + QStringLiteral("$%1:$%2").arg(firstRow + 1).arg(lastRow + 1), false);
}

// Adds a further area to those the sheet already has, so repeated calls collect ranges. Indexes
// count from 0: rows 0 to 9 are written as 1 to 10. An empty or negative range is ignored.
void Worksheet::AddPrintArea(const Range& r) {
  if (r.IsEmpty() || r.firstRow < 0 || r.firstColumn < 0) return;
  const QString ref = QuotedSheet(Name()) + QStringLiteral("$%1$%2:$%3$%4")
                                                .arg(ColumnName(r.firstColumn)).arg(r.firstRow + 1)
                                                .arg(ColumnName(r.lastColumn)).arg(r.lastRow + 1);
  SetDefinedName(*book_, index_, "_xlnm.Print_Area", ref, true);
}

// The break goes before the given row or column, counted from 0: row 10 puts it between the tenth
// and the eleventh row. A value of 0 or less adds nothing, as no page could end before the first
// row or column.
void Worksheet::AddPageBreak(int row, int column) {
  SheetData& s = book_->Sheet(index_);
  auto root = s.xml.doc->document_element();
  auto add = [&](const char* listName, int id, int max) {
    auto list = SheetChild(root, listName, true);
    // One break per position: a second call for the same place adds no element.
    if (!list.find_child_by_attribute("brk", "id", std::to_string(id).c_str())) {
      auto brk = list.append_child("brk");
      brk.append_attribute("id") = id;
      brk.append_attribute("max") = max;
      brk.append_attribute("man") = 1;
    }
    // Recounted from the elements instead of raised by one, so the count also holds when the break
    // was there already or the stored count was off.
    const int n = static_cast<int>(std::distance(list.children("brk").begin(), list.children("brk").end()));
    Attr(list, "count") = n;
    Attr(list, "manualBreakCount") = n;
  };
  // A row break runs across the columns and a column break down the rows, so the limits are the
  // last column index (16,384 columns) and the last row index (1,048,576 rows).
  if (row > 0) add("rowBreaks", row, 16383);
  if (column > 0) add("colBreaks", column, 1048575);
  s.xml.dirty = true;
}

// The old pane is taken out first, so a call replaces earlier panes and a call with 0 and 0 only
// removes them. Negative numbers count as 0.
void Worksheet::FreezePanes(int rows, int columns) {
  SheetData& s = book_->Sheet(index_);
  auto view = SheetView(s);
  while (auto pane = view.child("pane")) view.remove_child(pane);
  for (auto sel = view.child("selection"); sel;) {
    // The next sibling is fetched before the removal, because a removed node no longer leads to
    // it. Selections without a pane attribute stay, as they belong to the undivided view.
    auto next = sel.next_sibling("selection");
    if (sel.attribute("pane")) view.remove_child(sel);
    sel = next;
  }
  s.xml.dirty = true;
  rows = std::max(rows, 0);
  columns = std::max(columns, 0);
  if (rows == 0 && columns == 0) return;
  // The active pane is the one that scrolls: with one frozen row and no column it is bottomLeft,
  // with both it is bottomRight.
  const char* active = rows && columns ? "bottomRight" : rows ? "bottomLeft" : "topRight";
  auto pane = view.prepend_child("pane");
  if (columns) pane.append_attribute("xSplit") = columns;
  if (rows) pane.append_attribute("ySplit") = rows;
  // The first cell outside the frozen part; one row and two columns give C2.
  pane.append_attribute("topLeftCell") = CellRef8(rows, columns).c_str();
  pane.append_attribute("activePane") = active;
  pane.append_attribute("state") = "frozen";
  // In the schema, pane comes first in the view and the selections follow it, hence the prepending
  // above and the insertion right behind it here.
  auto sel = view.insert_child_after("selection", pane);
  sel.append_attribute("pane") = active;
}

void Worksheet::SetPageBreakPreview(bool on) {
  SheetData& s = book_->Sheet(index_);
  auto view = SheetView(s);
  if (on) Attr(view, "view") = "pageBreakPreview";
  else view.remove_attribute("view");
  s.xml.dirty = true;
}

void Worksheet::SetShowZeros(bool on) {
  SheetData& s = book_->Sheet(index_);
  auto view = SheetView(s);
  // Zeros are shown by default, so the attribute is needed only to hide them.
  if (on) view.remove_attribute("showZeros");
  else Attr(view, "showZeros") = 0;
  s.xml.dirty = true;
}

// ---- comments ----

namespace {

// Finds the sheet's comments part through its relationships and loads it once; later calls get the
// same document from s.comments. Without create, a sheet that has no comments yields a null node
// and nothing is added to the package.
pugi::xml_node CommentsRoot(WorkbookData& d, SheetData& s, bool create) {
  if (!s.comments) {
    s.comments.name = RelatedPart(d, s, "/comments");
    if (s.comments.name.empty()) {
      if (!create) return {};
      s.comments.name = d.FreePartName(PartDir(d.workbook.name) + "comments", ".xml");
      s.comments.doc = std::make_unique<pugi::xml_document>();
      auto decl = s.comments.doc->append_child(pugi::node_declaration);
      decl.append_attribute("version") = "1.0";
      decl.append_attribute("encoding") = "UTF-8";
      decl.append_attribute("standalone") = "yes";
      auto root = s.comments.doc->append_child("comments");
      root.append_attribute("xmlns") = kMainNs;
      root.append_child("authors");
      root.append_child("commentList");
      // Stored at once, so the part exists before the relationship and the content type that name
      // it. Later edits are made in the document and marked by the dirty flag.
      d.pkg.Write(s.comments.name, Serialize(*s.comments.doc, true));
      d.AddRelationship(s.rels, kCommentsType, RelativeTarget(s.part, s.comments.name), false);
      d.AddOverride(s.comments.name, "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml");
    } else {
      d.Doc(s.comments);
    }
  }
  return s.comments.doc->document_element();
}

// The legacy drawing that shows comment boxes; null when the sheet's present one cannot be read as XML.
pugi::xml_node VmlRoot(WorkbookData& d, SheetData& s) {
  // The failure is remembered, so a drawing that could not be read is not parsed again for each
  // further comment.
  if (s.vmlUnreadable) return {};
  if (!s.vml) {
    auto root = s.xml.doc->document_element();
    const std::string idAttr = d.RelAttrName(root);
    // Found by the id in legacyDrawing and not by relationship type, since a sheet can have a
    // second VML part for the pictures of its headers and footers.
    auto legacy = root.child("legacyDrawing");
    if (legacy) {
      d.Rels(s.rels, s.part);
      auto rel = d.FindRelationship(s.rels, legacy.attribute(idAttr.c_str()).value());
      s.vml.name = rel ? ResolveTarget(PartDir(s.part), rel.attribute("Target").value()) : std::string();
      try {
        // A missing relationship takes the same way out as a part that cannot be read: the catch
        // below marks the drawing unreadable, and the file's own part is left alone.
        if (s.vml.name.empty()) throw Error(QString());
        d.Doc(s.vml);
      } catch (const Error&) {
        s.vml.doc.reset();
        s.vmlUnreadable = true;
        return {};
      }
    } else {
      s.vml.name = d.FreePartName(PartDir(d.workbook.name) + "drawings/vmlDrawing", ".vml");
      s.vml.doc = std::make_unique<pugi::xml_document>();
      ParseXml(*s.vml.doc, kNewVml, s.vml.name);
      d.pkg.Write(s.vml.name, kNewVml);
      const std::string id = d.AddRelationship(s.rels, kVmlType, RelativeTarget(s.part, s.vml.name), false);
      d.AddDefault("vml", "application/vnd.openxmlformats-officedocument.vmlDrawing");
      // Without this element the relationship alone would not make the sheet show the boxes.
      SheetChild(root, "legacyDrawing", true).append_attribute(idAttr.c_str()) = id.c_str();
      s.xml.dirty = true;
    }
  }
  return s.vml.doc->document_element();
}

}  // namespace

// A comment lives in two places: its text and author in the comments part, its box in the legacy
// VML drawing. Both are written here. A comment already on the cell keeps its element and gets the
// new author and text.
void Worksheet::SetComment(int row, int column, const QString& text, const QString& author, double widthPt,
                           double heightPt) {
  WorkbookData& d = *book_;
  SheetData& s = d.Sheet(index_);
  d.Rels(s.rels, s.part);
  auto root = CommentsRoot(d, s, true);
  s.comments.dirty = true;
  auto authors = root.child("authors");
  // authorId is a position in the list of authors. When the author is not found, i equals the
  // number of authors, which is the position the appended one gets: with two authors present, the
  // new one is 2.
  int authorId = 0, i = 0;
  pugi::xml_node found;
  for (auto a : authors.children("author")) {
    if (Q(a.child_value()) == author) found = a, authorId = i;
    ++i;
  }
  if (!found) {
    authors.append_child("author").text().set(U8(CleanText(author)).c_str());
    authorId = i;
  }
  const std::string ref = CellRef8(row, column);
  auto list = root.child("commentList");
  pugi::xml_node comment = list.find_child_by_attribute("comment", "ref", ref.c_str());
  const bool isNew = !comment;
  if (isNew) {
    comment = list.append_child("comment");
    comment.append_attribute("ref") = ref.c_str();
    // Added without a value so that the assignment below serves new and existing comments alike.
    comment.append_attribute("authorId");
  }
  comment.attribute("authorId") = authorId;
  comment.remove_children();
  auto t = comment.append_child("text").append_child("r").append_child("t");
  // Otherwise spaces at the ends of the text could be dropped on reading.
  t.append_attribute("xml:space") = "preserve";
  t.text().set(U8(CleanText(text)).c_str());

  auto vml = VmlRoot(d, s);
  // Without a usable drawing the text is still stored in the comments part; only the box is left
  // out.
  if (!vml) return;
  s.vml.dirty = true;
  for (auto shape : vml.children("v:shape")) {
    auto data = shape.child("x:ClientData");
    if (std::atoi(data.child_value("x:Row")) == row && std::atoi(data.child_value("x:Column")) == column)
      vml.remove_child(shape);
  }
  const int shapes = static_cast<int>(std::distance(vml.children("v:shape").begin(), vml.children("v:shape").end()));
  // The given size counts only when both numbers are positive; a width alone leaves the default of
  // 108 by 59.25 points.
  const double width = widthPt > 0 && heightPt > 0 ? widthPt : 108;
  const double height = widthPt > 0 && heightPt > 0 ? heightPt : 59.25;
  auto shape = vml.append_child("v:shape");
  shape.append_attribute("id") = ("_x0000_s" + std::to_string(1025 + index_ * 1024 + shapes)).c_str();
  shape.append_attribute("type") = "#_x0000_t202";
  // The box is hidden so that it appears only when the cell is pointed at.
  shape.append_attribute("style") =
      QStringLiteral("position:absolute;margin-left:59.25pt;margin-top:1.5pt;width:%1pt;height:%2pt;z-index:%3;"
                     "visibility:hidden")
          .arg(NumberText(width), NumberText(height)).arg(shapes + 1).toLatin1().constData();
  shape.append_attribute("fillcolor") = "#ffffe1";
  shape.append_attribute("o:insetmode") = "auto";
  shape.append_child("v:fill").append_attribute("color2") = "#ffffe1";
  auto shadow = shape.append_child("v:shadow");
  shadow.append_attribute("on") = "t";
  shadow.append_attribute("color") = "black";
  shadow.append_attribute("obscured") = "t";
  shape.append_child("v:path").append_attribute("o:connecttype") = "none";
  auto box = shape.append_child("v:textbox");
  box.append_attribute("style") = "mso-direction-alt:auto";
  box.append_child("div").append_attribute("style") = "text-align:left";
  auto data = shape.append_child("x:ClientData");
  data.append_attribute("ObjectType") = "Note";
  data.append_child("x:MoveWithCells");
  data.append_child("x:SizeWithCells");
  // Four pairs of a column or row and an offset into it: left, top, right, bottom. The box starts
  // one column to the right of the cell; row 4 and column 2 give "3, 15, 4, 10, 5, 15, 8, 4".
  data.append_child("x:Anchor").text().set(
      QStringLiteral("%1, 15, %2, 10, %3, 15, %4, 4").arg(column + 1).arg(row).arg(column + 3).arg(row + 4)
          .toLatin1().constData());
  data.append_child("x:AutoFill").text().set("False");
  // Row and column, counted from 0, tie the box to its cell; they are also what the loop above
  // compares to find the old box.
  data.append_child("x:Row").text().set(row);
  data.append_child("x:Column").text().set(column);
}

// Only looks the comment up and creates no part. A sheet without comments gives null nodes all the
// way down and so a null string, which is also the answer for a cell that has none.
QString Worksheet::Comment(int row, int column) const {
  WorkbookData& d = *book_;
  SheetData& s = d.Sheet(index_);
  auto root = CommentsRoot(d, s, false);
  auto comment = root.child("commentList").find_child_by_attribute("comment", "ref", CellRef8(row, column).c_str());
  return comment ? StringItemText(comment.child("text")) : QString();
}

// ---- pictures ----

void Worksheet::AddPicture(int row, int column, const QString& fileName, bool stretchToCell) {
  // The size is checked before anything is read, and the read itself is bounded too, so a file
  // that grows in between cannot bring in more than the limit.
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("Cannot read the picture \"%1\"").arg(fileName));
  if (file.size() > readlimits::MaxBytes())
    throw readlimits::Refusal::WithText(readlimits::Refusal::TooLarge,
                                        readlimits::TooLargeText(readlimits::MaxBytes()).toUtf8());
  const QByteArray bytes = file.read(readlimits::MaxBytes());
  const readapart::SheetPicture picture = readapart::PictureForSheet(bytes);
  if (picture.none) throw Error(QStringLiteral("The file \"%1\" is not a picture").arg(fileName));
  PlacePicture(row, column, picture, stretchToCell);
}

// Takes the same way as AddPicture once the bytes are at hand, without the size check made there
// on the file.
void Worksheet::AddPictureData(int row, int column, const QByteArray& bytes, bool stretchToCell) {
  const readapart::SheetPicture picture = readapart::PictureForSheet(bytes);
  if (picture.none) throw Error(QStringLiteral("The data is not a picture"));
  PlacePicture(row, column, picture, stretchToCell);
}

void Worksheet::AddImage(int row, int column, const QImage& image, bool stretchToCell) {
  if (image.isNull()) throw Error(QStringLiteral("The data is not a picture"));
  // The pixels are already decoded, so the record PlacePicture needs is filled here without
  // readapart. The buffer writes straight into picture.png.
  readapart::SheetPicture picture;
  QBuffer buffer(&picture.png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw Error(QStringLiteral("The picture cannot be written as PNG"));
  picture.size = image.size();
  picture.dotsPerMeterX = image.dotsPerMeterX();
  picture.dotsPerMeterY = image.dotsPerMeterY();
  PlacePicture(row, column, picture, stretchToCell);
}

// Links three levels: the sheet refers to its drawing part, the drawing to the image through
// relationships of its own, and the image is stored as a PNG. An existing drawing is extended, so
// the objects already on the sheet stay.
void Worksheet::PlacePicture(int row, int column, const readapart::SheetPicture& picture, bool stretchToCell) {
  const QByteArray& bytes = picture.png;
  WorkbookData& d = *book_;
  SheetData& s = d.Sheet(index_);
  d.Rels(s.rels, s.part);
  if (!s.drawing) {
    s.drawing.name = RelatedPart(d, s, "/drawing");
    if (s.drawing.name.empty()) {
      s.drawing.name = d.FreePartName(PartDir(d.workbook.name) + "drawings/drawing", ".xml");
      // A new drawing is first stored as a part and then loaded below like one from the file, so
      // both cases go on the same way.
      d.pkg.Write(s.drawing.name, kNewDrawing);
      const std::string id = d.AddRelationship(s.rels, kDrawingType, RelativeTarget(s.part, s.drawing.name), false);
      d.AddOverride(s.drawing.name, "application/vnd.openxmlformats-officedocument.drawing+xml");
      auto root = s.xml.doc->document_element();
      SheetChild(root, "drawing", true).append_attribute(d.RelAttrName(root).c_str()) = id.c_str();
      s.xml.dirty = true;
    }
    d.Doc(s.drawing);
  }
  d.Rels(s.drawingRels, s.drawing.name);
  // Each call stores an image of its own, even when the same picture was placed before.
  const std::string media = d.FreePartName(PartDir(d.workbook.name) + "media/image", ".png");
  d.pkg.Write(media, bytes.toStdString());
  d.AddDefault("png", "image/png");
  const std::string imageId = d.AddRelationship(s.drawingRels, kImageType, RelativeTarget(s.drawing.name, media), false);

  auto root = s.drawing.doc->document_element();
  const std::string rootName = root.name();
  // New elements take the prefix the drawing itself uses: a root "xdr:wsDr" gives "xdr:", and a
  // root "wsDr" in a default namespace gives an empty prefix.
  const std::string xdr = rootName.find(':') == std::string::npos ? std::string() : rootName.substr(0, rootName.find(':') + 1);
  std::string a = "a:";
  // Looks for the prefix bound to the main drawing namespace; the 6 skips "xmlns:". When none is
  // found, "a:" is used and declared below. A default namespace does not count, as it has no
  // prefix to write.
  for (auto attr : root.attributes())
    if (std::string_view(attr.value()) == "http://schemas.openxmlformats.org/drawingml/2006/main" &&
        std::string_view(attr.name()).substr(0, 6) == "xmlns:")
      a = std::string(attr.name() + 6) + ":";
  if (a == "a:" && !root.attribute("xmlns:a")) root.append_attribute("xmlns:a") = "http://schemas.openxmlformats.org/drawingml/2006/main";
  const std::string rid = d.RelAttrName(root);
  // Only the prefix is kept from the id attribute's name, "r" from "r:id", to build the name of
  // the embed attribute below.
  const std::string r = rid.substr(0, rid.find(':'));
  auto el = [&](pugi::xml_node parent, const std::string& name) { return parent.append_child((xdr + name).c_str()); };
  auto ael = [&](pugi::xml_node parent, const std::string& name) { return parent.append_child((a + name).c_str()); };
  auto marker = [&](pugi::xml_node anchor, const char* name, int markRow, int markColumn) {
    auto m = el(anchor, name);
    el(m, "col").text().set(markColumn);
    el(m, "colOff").text().set(0);
    el(m, "row").text().set(markRow);
    el(m, "rowOff").text().set(0);
  };
  // The picture's size on the sheet is its pixels at its own resolution (96 per inch when it gives none): a
  // sharp picture of many pixels (a bar code) keeps its size.
  auto emu = [](int pixels, int dotsPerMeter) {
    // An inch has 914,400 of these units, so a pixel at 96 per inch takes 9525. 96 per inch is
    // 3779.5 dots per meter, which files round either way; the tolerance of 1 gives them all the
    // exact factor.
    if (dotsPerMeter <= 0 || std::abs(dotsPerMeter - 3780) <= 1) return static_cast<long long>(pixels) * 9525;
    // A meter has 36,000,000 units. At 11,811 dots per meter (300 per inch), 600 pixels give
    // 1,828,804 units, about two inches.
    return static_cast<long long>(std::llround(pixels * 36000000.0 / dotsPerMeter));
  };
  const long long cx = emu(picture.size.width(), picture.dotsPerMeterX),
                  cy = emu(picture.size.height(), picture.dotsPerMeterY);
  int pictures = 0;
  // Counts each child of the root, charts and shapes included: with two anchors present, the new
  // picture gets id 3 and the name "Picture 3".
  for (auto child : root.children()) (void)child, ++pictures;
  pugi::xml_node anchor;
  // Two markers one row and one column apart cover exactly one cell, so the picture takes the
  // cell's size and not its own: row 4 and column 1 run to row 5 and column 2. With one marker the
  // size is given by ext.
  if (stretchToCell) {
    anchor = el(root, "twoCellAnchor");
    marker(anchor, "from", row, column);
    marker(anchor, "to", row + 1, column + 1);
  } else {
    anchor = el(root, "oneCellAnchor");
    marker(anchor, "from", row, column);
    auto ext = el(anchor, "ext");
    ext.append_attribute("cx") = cx;
    ext.append_attribute("cy") = cy;
  }
  auto pic = el(anchor, "pic");
  auto nv = el(pic, "nvPicPr");
  auto cNvPr = el(nv, "cNvPr");
  cNvPr.append_attribute("id") = pictures + 1;
  cNvPr.append_attribute("name") = ("Picture " + std::to_string(pictures + 1)).c_str();
  // The proportions are locked only at the picture's own size; in a stretched one the cell sets
  // them.
  ael(el(nv, "cNvPicPr"), "picLocks").append_attribute("noChangeAspect") = stretchToCell ? 0 : 1;
  auto fill = el(pic, "blipFill");
  // The id is looked up in the drawing's relationships, not in those of the sheet.
  ael(fill, "blip").append_attribute((r + ":embed").c_str()) = imageId.c_str();
  ael(ael(fill, "stretch"), "fillRect");
  auto sp = el(pic, "spPr");
  auto xfrm = ael(sp, "xfrm");
  auto off = ael(xfrm, "off");
  off.append_attribute("x") = 0;
  off.append_attribute("y") = 0;
  auto ext = ael(xfrm, "ext");
  ext.append_attribute("cx") = cx;
  ext.append_attribute("cy") = cy;
  auto geom = ael(sp, "prstGeom");
  geom.append_attribute("prst") = "rect";
  ael(geom, "avLst");
  // The schema requires this element at the end of an anchor, even when it is empty.
  el(anchor, "clientData");
  s.drawing.dirty = true;
}

// ---- hyperlinks ----

void Worksheet::SetHyperlink(int row, int column, const QString& address, HyperlinkKind kind) {
  WorkbookData& d = *book_;
  SheetData& s = d.Sheet(index_);
  d.Rels(s.rels, s.part);
  auto root = s.xml.doc->document_element();
  const std::string idAttr = d.RelAttrName(root);
  auto links = SheetChild(root, "hyperlinks", true);
  const std::string ref = CellRef8(row, column);
  // One link per cell: the old one goes together with its relationship, which would otherwise stay
  // in the part with nothing pointing to it.
  if (auto old = links.find_child_by_attribute("hyperlink", "ref", ref.c_str())) {
    if (auto rel = d.FindRelationship(s.rels, old.attribute(idAttr.c_str()).value())) {
      rel.parent().remove_child(rel);
      s.rels.dirty = true;
    }
    links.remove_child(old);
  }
  auto link = links.append_child("hyperlink");
  link.append_attribute("ref") = ref.c_str();
  QString target = CleanText(address);
  if (kind == HyperlinkKind::CurrentWorkbook) {
    // A place in the workbook is kept in the link itself, without the leading '#' and without a
    // relationship: "#Data!A1" is stored as "Data!A1".
    link.append_attribute("location") = U8(target.startsWith('#') ? target.mid(1) : target).c_str();
  } else {
    // Only an absolute path gets the scheme; a relative one is stored as given. In a UNC path the
    // two leading backslashes become the two slashes after "file:", so none are added.
    if (kind == HyperlinkKind::File && target.startsWith('/')) target = QStringLiteral("file://") + target;
    if (kind == HyperlinkKind::Unc) target = QStringLiteral("file:") + QString(target).replace('\\', '/');
    // Marked as external, so the target is taken as an address and not as the name of a part.
    // RelatedPart passes over such relationships.
    const std::string id = d.AddRelationship(s.rels, kHyperlinkType, U8(target), true);
    link.append_attribute(idAttr.c_str()) = id.c_str();
  }
  s.xml.dirty = true;
}

QString Worksheet::Hyperlink(int row, int column) const {
  WorkbookData& d = *book_;
  SheetData& s = d.Sheet(index_);
  auto root = s.xml.doc->document_element();
  auto link = root.child("hyperlinks").find_child_by_attribute("hyperlink", "ref", CellRef8(row, column).c_str());
  if (!link) return QString();
  // A stored location answers without a look at the relationships. Other links return the target
  // as SetHyperlink wrote it, so an absolute file path comes back with its scheme in front.
  if (link.attribute("location")) return Q(link.attribute("location").value());
  d.Rels(s.rels, s.part);
  auto rel = d.FindRelationship(s.rels, link.attribute(d.RelAttrName(root).c_str()).value());
  return rel ? Q(rel.attribute("Target").value()) : QString();
}

}  // namespace xlsx
