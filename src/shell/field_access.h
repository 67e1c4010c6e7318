// A field of a window read and typed as a user does, for the windows' small test interfaces that name their
// fields by key: a line edit's text (typed over: cleared, then inserted as one paste, so the edit's own checks
// run), a plain text's text, a combo box's current row, a spin box's value, a check or radio button's state.
// TypeKeysInto types into a line edit or spin box key by key, its text selected first, as a user types over it.
// FieldOfKey finds a key's field in a window's table of keys and fields (null for a key it lacks).
#pragma once

#include <QVariant>

#include <initializer_list>
#include <utility>

class QWidget;

QVariant FieldValueOf(const QWidget* field);
void SetFieldValueOf(QWidget* field, const QVariant& value);
void TypeKeysInto(QWidget* field, const QString& text);
QWidget* FieldOfKey(std::initializer_list<std::pair<const char*, QWidget*>> fields, const QString& key);
bool FieldEnabledOf(const QWidget* field);
// A line edit's text set as the program sets it (no typing; nothing for another field), and whether it is read-only.
void SetFieldTextOf(QWidget* field, const QString& text);
bool FieldReadOnlyOf(const QWidget* field);
// A combo box's current text and data (empty for another field).
QString ChoiceTextOf(const QWidget* field);
QVariant ChoiceDataOf(const QWidget* field);
