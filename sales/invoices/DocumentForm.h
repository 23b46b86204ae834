#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <initializer_list>
#include <optional>

#include "lists/Dialogs.h"
#include "lists/Modules.h"
#include "lists/RecordMode.h"
#include "runtime/Form.h"

// What the sales documents' dialogs (an invoice, a credit note, a transfer, a voucher
// withdrawal's invoice) build alike: the frame of 110 × 38 with its pages above a row of
// totals and the buttons under them, the fonts, labels and fields on text rows, the
// customer's address block, the free-text page, and the buttons by mode with the question
// before leaving unsaved work.
namespace sales {

inline constexpr double kDocumentDialogWidth = 110;
inline constexpr double kDocumentDialogHeight = 38;
inline constexpr double kDocumentTotalsRow = 30.2;
inline constexpr double kDocumentButtonRow = 35.2;

// The dialog's title: the mode's word and the list's name for one document (fallback when
// it came from no list).
QString documentTitle(const lists::GetRequest& request, const QString& fallback);

// The frame of a document dialog: pages (the folder from folderTop down to the totals), the
// values a stored document opens with taken as accepted. The mode buttons are the builder's.
lists::DialogFrame documentFrame(const QString& title, const QString& icon, const QString& prefix,
                                 const QStringList& pages, double folderTop,
                                 lists::RecordMode mode);

class DocumentFormBuilder {
  public:
    // fieldLength: the entry length of a field of the document's header table, by name.
    DocumentFormBuilder(rt::Form& form, lists::RecordMode mode,
                        std::function<int(const char*)> fieldLength)
        : form_(form), mode_(mode), fieldLength_(std::move(fieldLength)) {}
    virtual ~DocumentFormBuilder() = default;

    static const rt::FormFont& labelFont();
    static const rt::FormFont& fieldFont();
    static const rt::FormFont& bigLabelFont();
    static const rt::FormFont& bigFieldFont();
    static const rt::FormFont& addressFont();

  protected:
    rt::Form& form() { return form_; }
    lists::RecordMode mode() const { return mode_; }
    bool editable() const { return lists::edits(mode_); }
    std::function<bool()> whenEditable() const {
        return [m = mode_] { return lists::edits(m); };
    }
    static std::function<bool()> never() {
        return [] { return false; };
    }
    void label(rt::FormParent p, const QString& text, double row, double col,
               const rt::FormFont& font = labelFont(),
               std::optional<rt::Rgb> color = rt::Rgb{0, 0, 128});
    // A field on text row `row` at column col, px wide, named by its label for the hosts;
    // dbField: the header field whose entry length it takes.
    int field(rt::FormParent p, const QString& name, double row, double col, int px,
              rt::Binding value, const QString& picture = {}, std::function<bool()> when = {},
              std::function<bool()> valid = {}, const char* dbField = nullptr,
              const rt::FormFont& font = fieldFont());
    void button(rt::FormParent p, const QString& caption, double row, double col,
                std::function<void()> action, std::function<bool()> when = {}, int width = 52);

    // The customer's address lines NCL1 … NCL5 from the top left corner, shown as plain text.
    void addressBlock(rt::FormParent p, std::array<QString, 6>& lines);
    // "Descrizione Libera": the document's free text filling its page, editable while the
    // mode edits.
    void freeTextPage(rt::FormParent p, QString& text, int width, int height);

    struct Total {
        const char* text;
        rt::Decimal* value;
        QString picture;
        double col;
        int* index = nullptr;  // takes the field's index when given
    };
    // The totals under the pages: each label on kDocumentTotalsRow with its value, read
    // only and aligned right, under it.
    void totalsRow(rt::FormParent p, std::initializer_list<Total> totals);

    // The buttons under the pages, left to right: the save of the mode ("&SALVA",
    // "&AGGIORNA", "&CANCELLA"; none in view mode), "&ESCI", and "&CLIENTE" while the
    // document may still change hands (new or modify).
    void modeButtons(std::function<void(lists::RecordMode)> save, std::function<void()> leave,
                     std::function<void()> changeCustomer);
    // The payment code typed in search, checked and described by PAG_SEL: code and
    // description follow it (a blank or zero code clears them). false keeps the focus.
    bool pickPayment(QString& search, QString& description, int& code);
    // "&ESCI": with unsaved work (nok 1) question is asked first, No preselected.
    void leaveAsking(int nok, const QString& question);

  private:
    rt::Form& form_;
    lists::RecordMode mode_;
    std::function<int(const char*)> fieldLength_;
};

}  // namespace sales
