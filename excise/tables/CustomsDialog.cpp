#include <QHash>
#include <algorithm>

#include "excise/tables/CustomsTables.h"
#include "lists/Dialogs.h"
#include "lists/PickList.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"

namespace excise {

namespace {

// The record buffer of a member's open dialog: one value per field, in field order
// ("A" + field name in the dialog's terms).
struct CustomsBuffer {
    std::vector<rt::Value> values;
};

// The open dialog's buffer per prefix, for the copy function the save protocol calls.
QHash<QString, CustomsBuffer*>& openBuffers() {
    static QHash<QString, CustomsBuffer*> buffers;
    return buffers;
}

class BufferScope {
  public:
    BufferScope(const QString& prefix, CustomsBuffer* b) : prefix_(prefix.toUpper()) {
        previous_ = openBuffers().value(prefix_);
        openBuffers().insert(prefix_, b);
    }
    ~BufferScope() { openBuffers().insert(prefix_, previous_); }

  private:
    QString prefix_;
    CustomsBuffer* previous_ = nullptr;
};

int bufferWidth(const CustomsField& f) {
    return f.width == kLongDescription ? kShortDescription : f.width;
}

CustomsBuffer blankBuffer(const CustomsMember& m) {
    CustomsBuffer b;
    for (const CustomsField& f : m.fields)
        b.values.push_back(f.type == 'N' ? rt::Value(0) : rt::Value(QString(bufferWidth(f), ' ')));
    return b;
}

// A stored description longer than the edit buffer is loaded whole, so that saving the
// dialog does not cut it.
void loadBuffer(const CustomsMember& m, rt::WorkArea& area, CustomsBuffer& b) {
    for (std::size_t i = 0; i < m.fields.size(); ++i) {
        const CustomsField& f = m.fields[i];
        const rt::Value stored = area.get(QString::fromLatin1(f.name));
        if (f.type == 'N') {
            b.values[i] = rt::Value(stored.number());
        } else {
            const QString text = rt::rtrim(stored.text());
            b.values[i] = rt::Value(rt::padRight(text, std::max<int>(bufferWidth(f), text.size())));
        }
    }
}

int fieldNumber(const CustomsMember& m, const char* name) {
    for (std::size_t i = 0; i < m.fields.size(); ++i)
        if (qstrcmp(m.fields[i].name, name) == 0) return static_cast<int>(i);
    return -1;
}

bool filled(const rt::Value& v) {
    return v.isNumber() ? !v.number().isZero() : !rt::isBlank(v.text());
}

constexpr int kLabelWidth = 150;
constexpr double kDialogWidth = 76;

void addEntries(const CustomsMember& m, lists::DialogFrame& frame, CustomsBuffer& b, int mode,
                std::uint32_t ownRecno) {
    auto editable = [mode] { return mode == 1 || mode == 2; };
    const rt::Value storedCode = b.values.front();
    double row = 1;
    for (const CustomsEntry& e : m.entries) {
        const int i = fieldNumber(m, e.field);
        if (i < 0) continue;
        const CustomsField& f = m.fields[static_cast<std::size_t>(i)];
        rt::Value& var = b.values[static_cast<std::size_t>(i)];
        const bool code = i == 0;
        const QString picture =
            f.type == 'N' ? rt::PC_COD : (e.upper ? QStringLiteral("@!") : QString());
        const int chars = f.type == 'N' ? 8 : std::min(bufferWidth(f), 52);
        std::function<bool()> valid;
        if (code) {
            // A code is not saved empty, nor when another row already holds it; the field
            // keeps the focus without a message.
            const QString prefix = QString::fromLatin1(m.prefix);
            valid = [&var, prefix, storedCode, ownRecno, mode] {
                if (!filled(var)) return false;
                if (mode == 2 && var == storedCode) return true;
                return customsCodeFree(prefix, var, ownRecno);
            };
        } else if (e.required) {
            valid = [&var] { return filled(var); };
        }
        lists::SAYGET(row, QString::fromUtf8(e.label), kLabelWidth, rt::bind(var), chars * 8 + 8,
                      frame.parent(0), picture, editable, valid);
        row += 1;
    }
}

}  // namespace

bool customsGet(const QString& prefix, const lists::GetRequest& request) {
    const CustomsMember* m = customsMember(prefix);
    const lists::Context& context = request.context;
    if (!m || !context) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    int mode = request.mode;

    CustomsBuffer b = blankBuffer(*m);
    std::uint32_t ownRecno = 0;
    if (mode > 1) {
        if (area->eof()) return false;
        loadBuffer(*m, *area, b);
        ownRecno = area->recno();
    }
    mode = shell::OPE_LIVE(mode);

    const double height = static_cast<double>(m->entries.size()) + 6;
    auto save = [prefix, context](int saveMode) {
        return [prefix, context, saveMode] { return customsReg(prefix, saveMode, context); };
    };
    lists::DialogFrame frame =
        lists::DIALOG(kDialogWidth, height, request.title, context->icon, prefix,
                      {QString::fromUtf8(m->page)}, mode, context, save(1), save(2), save(3));
    addEntries(*m, frame, b, mode, ownRecno);

    BufferScope scope(prefix, &b);
    rt::showForm(frame.form());
    return true;
}

bool customsReg(const QString& prefix, int mode, const lists::Context& context) {
    return lists::XBRW_REG(mode, context);
}

void customsRepl(const QString& prefix, const QString& alias) {
    const CustomsMember* m = customsMember(prefix);
    CustomsBuffer* b = openBuffers().value(prefix.toUpper());
    rt::WorkArea* area = rt::area(alias);
    if (!m || !b || !area) return;
    for (std::size_t i = 0; i < m->fields.size() && i < b->values.size(); ++i)
        area->put(QString::fromLatin1(m->fields[i].name), b->values[i]);
}

}  // namespace excise
