// The report parameter dialog: one row of a label and an editor for each parameter of a report, calculation or
// processing, built at run time; the entered values are written back into the parameter list as texts (the chosen
// index of a numeric choice box, the typed text otherwise).
#pragma once

#include "common/report_desc.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QComboBox;
class QFrame;
class QPushButton;

// The choices of a list text: each choice ended by ";" (a last one without ";" is not a choice); at most 250
// characters of the rest are kept after each choice. Longest receives the longest choice's length.
QStringList ParmChoices(const QString& list, int& longest);
// "отчета", "расчета", "обработки" for the kinds "report", "calculation", "processing"; empty otherwise.
QString ParmsKindWord(const QString& kind);
// The dialog's caption: "Параметры " + the kind's word + " \"" + Title + "\"".
QString ParmsCaption(const QString& kind, const QString& title);
// The largest value a whole-number parameter of that length takes: 10^len - 1 (0 for length 0).
qint64 ParmSpinMaximum(int len);

class TFormParms : public QDialog {
    Q_OBJECT
public:
    explicit TFormParms(QWidget* parent = nullptr);

    // Builds a row for each parameter, shows the dialog modally and writes every editor's value back into Init.
    // True after "Установить"; "Отменить", Esc and the close box give false.
    bool Execute(TArrInfoParm& parms, const QString& kind, const QString& title);
    // Fills a choice box from a list text; the longest choice's length.
    int DefItems(QComboBox* box, const QString& list);

    // Tests drive the dialog through this instead of the modal loop; it returns the dialog's result.
    static inline std::function<int(TFormParms&)> RunModal;

    // The editor of parameter i ("Combo" + i or "Edit" + i) and the border of a date editor.
    QWidget* Editor(int index) const;
    QFrame* DateBorder(int index) const;
    // The value editor i holds as it would be written back.
    QString EditorValue(int index) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void BuildRows();
    void ReadBack();
    void CheckDate(QWidget* editor);

    QPushButton* ButtonOk = nullptr;      // "Установить"
    QPushButton* ButtonCancel = nullptr;  // "Отменить"

    TArrInfoParm* parms_ = nullptr;
    QWidget* body_ = nullptr;
    int lastKey_ = 0;
    bool confirmed_ = false;
};
