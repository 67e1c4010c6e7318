// The bar-code definitions window "Штрих-кодирование": the rows of `barcode` in a list, the linear and the QR
// page that edit the row shown with its live picture, new definitions, a test print through the document window
// and the picture saved as JPEG. Each row keeps its own changed mark: leaving a changed row, or closing the
// window on one, asks whether to save it.
#pragma once

#include "platform/barcode/barcode.h"
#include "platform/richdoc/document.h"
#include "reports/work_list.h"
#include "shell/work_window.h"

#include <QPointer>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTextEdit;
class QToolButton;
class TDbSession;
class TDatasetModel;
class TPrintForm;
class WindowFactory;
namespace sql {
class Dataset;
}

class TFormBarCode : public TWorkWindow {
    Q_OBJECT
public:
    // DefinitionsSaved (when set) is called after each saved change of a definition, for whoever keeps a copy
    // of the definitions (the module's list the reports draw with).
    explicit TFormBarCode(TDbSession& dm, std::function<void()> definitionsSaved = {}, QWidget* parent = nullptr);
    ~TFormBarCode() override;

    // Opens the list on the first row and shows the window in the main window's work area.
    void Execute();

    // ---- commands
    // Saves the row shown ("Ok"); false when the update failed.
    bool Save();
    // A new linear (dimension "1D") or QR ("2D") definition after a confirmation; false when none was made.
    bool NewBarCode(const QString& dimension);
    // The picture in a document window, from a file in the work folder of the information base; the document
    // comes back into the picture when that window closes.
    TPrintForm* Print();
    // The picture of the page shown, as a JPEG file chosen in a save dialog.
    bool SaveAsJpeg();
    // Moves to the row of that id; a changed row is asked about first. False when the id is not listed or the
    // move was refused.
    bool ShowRow(int id);

    // ---- state
    int CurrentId() const { return rows_.ShownId(); }
    bool IsChanged() const { return changedId_ >= 0; }
    bool IsLinear() const { return linear_; }
    int RowCount() const { return rows_.Count(); }
    // The picture shown (null when the definition draws nothing) and why it draws nothing.
    QImage Picture() const { return pictureImage_; }
    QString PictureError() const { return pictureError_; }
    // The definition as the controls of the page shown have it.
    TInfoBarCode ShownDefinition() const;
    richdoc::Document& PictureDocument() { return picture_; }

    // ---- for tests: the fields by key, as the user sees and sets them. The linear page's keys are the `barcode`
    // columns its fields show ("name", "type", "showtext", "height", "width" (read-only), "left", "top", "angle",
    // "ratio", "modul", "cs", "cs_method", "text" (the sample)); the QR page's are "qr." and the column ("qr.name",
    // "qr.type", "qr.cs_method" (the encoding), "qr.top" (the quiet zone), "qr.height" (the size), "qr.width" (its
    // read-only copy), "qr.error" (the correction level), "qr.text").
    // The value (src/shell/field_access.h: a number field's number, a choice's index, a check box's state, a text
    // field's text) read and set as the user does; a field's text (a choice's current text) and number of choices.
    QVariant FieldValue(const QString& key) const;
    void SetFieldValue(const QString& key, const QVariant& value);
    QString FieldText(const QString& key) const;
    int ChoiceCount(const QString& key) const;
    bool FieldEnabled(const QString& key) const;
    bool FieldShown(const QString& key) const;
    // The linear (0) or QR (1) page offered.
    bool PageShown(int page) const;
    // The caption over the sample, the QR metrics, and why the picture is not drawn.
    QString SampleCaption() const;
    QString MetricsText() const;
    QString PictureMessageText() const;
    bool OkEnabled() const;
    bool DeleteEnabled() const;
    // The picture as the window shows it (its view grabbed).
    QImage ShownPicture() const;
    // A click on a row of the list.
    void ClickRow(int row);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    TInfoBarCode Definition(bool linear) const;
    bool OpenList(int positionId);
    void ShowCurrentRow();
    bool LeaveChangedRow();
    void MarkChanged();
    void RebuildLinear();
    void RebuildQr();
    void ShowPicture(const richdoc::CodeDrawing& drawing, const QString& error);
    void SetOkEnabled(bool on);
    // The field of a key of the test interface, or null.
    QWidget* Field(const QString& key) const;

    // ---- controls
    QTableView* List = nullptr;
    QToolButton* NewButton = nullptr;
    QToolButton* EditButton = nullptr;
    QToolButton* DeleteButton = nullptr;
    QTabWidget* Pages = nullptr;
    // linear page
    QLineEdit* LinearName = nullptr;
    QComboBox* LinearType = nullptr;
    QComboBox* ShowTextBox = nullptr;
    QSpinBox* BarHeight = nullptr;
    QSpinBox* PictureWidth = nullptr;  // read-only: the drawn picture's width
    QSpinBox* LeftIndent = nullptr;
    QSpinBox* TopIndent = nullptr;
    QSpinBox* AngleBox = nullptr;
    QDoubleSpinBox* RatioBox = nullptr;
    QSpinBox* ModulBox = nullptr;
    QGroupBox* CheckGroup = nullptr;
    QCheckBox* CalcCS = nullptr;
    QComboBox* MethodBox = nullptr;
    QLabel* SampleLabel = nullptr;
    QLineEdit* SampleText = nullptr;
    // QR page
    QLineEdit* QrName = nullptr;
    QComboBox* QrType = nullptr;
    QComboBox* EncodingBox = nullptr;
    QSpinBox* QuietZoneBox = nullptr;
    QSpinBox* SizeBox = nullptr;
    QSpinBox* SizeCopy = nullptr;  // read-only copy of the size
    QComboBox* LevelBox = nullptr;
    QPlainTextEdit* QrText = nullptr;
    QLabel* MetricsLabel = nullptr;
    // picture and buttons
    QTextEdit* PictureView = nullptr;
    QLabel* PictureMessage = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* HelpButton = nullptr;
    QPushButton* PrintButton = nullptr;
    QPushButton* JpegButton = nullptr;

    TDbSession& dm_;
    std::function<void()> definitionsSaved_;
    WorkRows rows_;
    TDatasetModel* model_ = nullptr;
    richdoc::Document picture_;
    QImage pictureImage_;
    QString pictureError_;
    int changedId_ = -1;  // the row whose controls hold unsaved changes; -1 for none
    QString changedName_;
    bool linear_ = true;
    bool loading_ = false;  // the controls are being filled from a row: no change marks
};

// Registers the command "barcode" (one window at a time) with the factory; the window works on the session and
// calls DefinitionsSaved after each saved change of a definition.
void RegisterBarCodeWindow(WindowFactory& factory, TDbSession& dm, std::function<void()> definitionsSaved);
