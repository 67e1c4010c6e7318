// A field of a window read and typed as a user does, for the windows' small test interfaces that name their
// fields by key: a line edit's text (typed over: cleared, then inserted as one paste, so the edit's own checks
// run), a plain text's text, a combo box's current row, a spin box's value, a check or radio button's state.
#pragma once

#include <QVariant>

class QWidget;

QVariant FieldValueOf(const QWidget* field);
void SetFieldValueOf(QWidget* field, const QVariant& value);
