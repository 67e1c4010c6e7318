// The record editor's controls as the scripts see them: one adapter of the editor-form seam (TEditorControl) per
// element kind over its real widget. An adapter holds its widget weakly: a control that is gone reads as empty
// and ignores what is set.
#pragma once

#include "script/editor_form.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListView;
class TTextListModel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class TFrameDate;
class TFrameDateCheck;
class TFrameFileCheckTree;
class TFrameMonth;

namespace editor {

class TRadioGroup;

using TControlAdapter = std::unique_ptr<TEditorControl>;

// Any control: focus, enabled, visible, place and font. Inner (the widget itself when null) takes the focus and
// the enabled and visible states; the place and font are the widget's.
TControlAdapter WidgetAdapter(QWidget* widget, TControlKind kind, QWidget* inner = nullptr);
// A text edit (MASKEDIT, or the line of a button edit in Widget).
TControlAdapter LineEditAdapter(QWidget* widget, QLineEdit* edit, TControlKind kind);
TControlAdapter NumericAdapter(QDoubleSpinBox* box);
TControlAdapter SpinAdapter(QSpinBox* box);
TControlAdapter CheckAdapter(QCheckBox* box);
// A combo box of fixed items: its text, or the item index.
TControlAdapter ComboAdapter(QComboBox* box);
// A combo box choosing a record of its reference table: each item carries the record's key.
TControlAdapter LookupAdapter(QComboBox* box);
TControlAdapter RadioAdapter(TRadioGroup* group);
TControlAdapter ListAdapter(QListView* list, TTextListModel* items);
TControlAdapter LabelAdapter(QLabel* label);
TControlAdapter ButtonAdapter(QPushButton* button);
TControlAdapter DateCheckAdapter(TFrameDateCheck* frame);
TControlAdapter MonthAdapter(TFrameMonth* frame);
TControlAdapter PeriodAdapter(TFrameDate* frame);
TControlAdapter CheckTreeAdapter(TFrameFileCheckTree* frame);
// A page of the page control: its enabled and visible state are those of its tab.
TControlAdapter SheetAdapter(QTabWidget* pages, QWidget* page);
// The page control: its text is the name of the active page.
TControlAdapter PagesAdapter(QTabWidget* pages);

}  // namespace editor
