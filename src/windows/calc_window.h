// The formula calculator window: expressions typed one per line on the left, each line's value beside it on the
// right in the colour of its kind. Enter in the editor (or "Расчитать") calculates every line; a calculation
// that runs long is stopped by Esc; any other time Esc closes the window.
#pragma once

#include "shell/work_window.h"
#include "windows/calc_model.h"

#include <QElapsedTimer>
#include <memory>

class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTextDocument;

class TFormCalc : public TWorkWindow {
    Q_OBJECT
public:
    // The window runs its lines with Calc (its tables those of the session it was made with). Draft (may be
    // null) keeps the editor's text from one opening of the window to the next.
    explicit TFormCalc(TFormulaCalculator calc, std::shared_ptr<QString> draft = nullptr, QWidget* parent = nullptr);
    ~TFormCalc() override;

    // Shows the window in the main window's work area (or brings it forward) with the focus in the editor.
    void Execute();
    // The calculation of every line of the editor (BitBtn1); errors are shown in one message box at its end.
    void Calculate();
    // Empties the editor and the results and focuses the editor (BitBtn2).
    void Clear();

    bool Running() const { return running_; }
    // The last calculation's lines as shown.
    const std::vector<TCalcLine>& Results() const { return results_; }
    TFormulaCalculator& Calculator() { return calc_; }

    // ---- test interface: the two panes' texts, keys typed into them, the calculate button's caption
    QString ExpressionsText() const;
    void SetExpressionsText(const QString& text);
    QString ResultsText() const;
    const QTextDocument* ResultsDocument() const;
    // A key pressed in the expressions or the results pane; queued: posted, to arrive when events are let through.
    void KeyInExpressions(int key);
    void KeyInResults(int key);
    void QueueKeyInExpressions(int key);
    QString CalculateCaption() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPlainTextEdit* rve;    // the expressions
    QPlainTextEdit* rvR;    // the results, one line per expression line
    QSplitter* JvxSplitter2;
    QSplitter* JvxSplitter1;
    QPushButton* BitBtn1;   // calculate
    QPushButton* BitBtn2;   // clear
    QPushButton* BitBtn3;   // help
    QPushButton* BitBtn4;   // close

    void ShowResults();
    bool PumpAndAskCancel();

    TFormulaCalculator calc_;
    std::shared_ptr<QString> draft_;
    std::vector<TCalcLine> results_;
    bool running_ = false;
    bool cancel_ = false;
    QElapsedTimer pump_;
};
