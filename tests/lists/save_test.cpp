#include <gtest/gtest.h>

#include <stdexcept>

#include "lists/Dialogs.h"
#include "lists/ListFixture.h"
#include "lists/Modules.h"
#include "lists/PickList.h"
#include "lists/TableModel.h"

namespace {

using lists::RecordMode;
using test::allRows;

// A module of nations: the record buffer and its _REPL.
class SaveTest : public test::ListTest {
  protected:
    void SetUp() override {
        ListTest::SetUp();
        createTable("NAZIONI", {{"CODNAZ", 'N', 3, 0}, {"DESNAZ", 'C', 30, 0}}, {"CODNAZ"});
        {
            auto t = exclusive("NAZIONI");
            t->append();
            t->setNumber(0, 1);
            t->setFieldBytes(1, "ITALIA");
        }
        lists::Module m;
        m.prefix = "NAZ";
        m.repl = [this](const QString& alias) {
            rt::WorkArea* a = rt::area(alias);
            a->put("DESNAZ", rt::Value(name));
            // A module that fails half-way, one field written.
            if (failRepl) throw std::runtime_error("module failure");
            a->put("CODNAZ", rt::Value(code));
        };
        lists::registerModule(m);
        lists::installSaveProtocol();

        nations_ = data::Table("NAZIONI");
        alias = nations_.alias();
        context = std::make_shared<lists::XBRW_CTX>();
        context->alias = alias;
        context->prefix = "NAZ";
        context->singular = "Nazione";
        context->grid = std::make_shared<rt::Grid>(std::make_shared<lists::TableListModel>(
            alias, lists::Columns{{"Nazione", "DESNAZ", 50, false, 1, {}}}, "NAZ"));
        rt::area(alias)->goTop();
    }
    void TearDown() override {
        lists::unregisterModule("NAZ");
        ListTest::TearDown();
    }

    QStringList nations() { return allRows(*context->grid, 0); }

    int code = 2;
    QString name = "FRANCIA";
    bool failRepl = false;
    data::Table nations_;
    QString alias;
    lists::Context context;
};

TEST_F(SaveTest, NewModifyDeleteWithTheirMessages) {
    EXPECT_TRUE(lists::XBRW_REG(RecordMode::New, context));
    EXPECT_EQ(nations(), (QStringList{"ITALIA", "FRANCIA"}));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].kind, QStringLiteral("info"));
    EXPECT_EQ(ui.boxes()[0].text, QStringLiteral("Nazione Salvato !"));
    EXPECT_EQ(ui.boxes()[0].title, QStringLiteral("QUILMAR"));

    name = "SPAGNA";
    EXPECT_TRUE(lists::XBRW_REG(RecordMode::Modify, context));
    EXPECT_EQ(nations(), (QStringList{"ITALIA", "SPAGNA"}));
    EXPECT_EQ(ui.texts("info").back(), QStringLiteral("Modifiche Salvate !"));

    EXPECT_TRUE(lists::XBRW_REG(RecordMode::Delete, context));
    EXPECT_EQ(nations(), QStringList{"ITALIA"});
    EXPECT_EQ(ui.texts("info").back(), QStringLiteral("Nazione Cancellato !"));

    // The rows are on file for every other open of the table.
    auto other = shared("NAZIONI");
    EXPECT_EQ(other->recordCount(), 2u);
    EXPECT_FALSE(lists::XBRW_REG(RecordMode::View, context));
    EXPECT_EQ(ui.boxes().size(), 3u);
}

TEST_F(SaveTest, QuietModeShowsNothing) {
    EXPECT_TRUE(lists::XBRW_REG(RecordMode::New, context, true));
    name = "SPAGNA";
    EXPECT_TRUE(lists::XBRW_REG(RecordMode::Modify, context, true));
    EXPECT_TRUE(lists::XBRW_REG(RecordMode::Delete, context, true));
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(nations(), QStringList{"ITALIA"});
}

TEST_F(SaveTest, RowLockedElsewhereWritesNothing) {
    auto other = shared("NAZIONI");
    other->goTop();
    ASSERT_TRUE(other->lockRow());
    name = "GERMANIA";
    EXPECT_FALSE(lists::XBRW_REG(RecordMode::Modify, context));
    EXPECT_FALSE(lists::XBRW_REG(RecordMode::Delete, context));
    other->unlock();
    EXPECT_EQ(nations(), QStringList{"ITALIA"});
    // The user was asked to retry (and declined); no confirmation followed.
    EXPECT_EQ(ui.texts("retry"), QStringList(2, "Il Record è occupato da un altro utente !"));
    EXPECT_TRUE(ui.texts("info").isEmpty());
}

TEST_F(SaveTest, FailedModuleLeavesNoHalfWrittenRow) {
    failRepl = true;
    for (auto mode : {RecordMode::New, RecordMode::Modify}) {
        EXPECT_THROW(lists::XBRW_REG(mode, context), std::runtime_error);
        EXPECT_EQ(nations(), QStringList{"ITALIA"}) << lists::modeNumber(mode);
    }
    {  // as another workstation reads the file
        auto t = shared("NAZIONI");
        t->goTo(1);
        EXPECT_EQ(t->fieldBytes(t->fieldIndex("DESNAZ")).substr(0, 6), "ITALIA");
    }
    EXPECT_TRUE(ui.texts("info").isEmpty());
    // Nothing stays locked: the next save goes through.
    failRepl = false;
    EXPECT_TRUE(lists::XBRW_REG(RecordMode::Modify, context, true));
    EXPECT_EQ(nations(), QStringList{"FRANCIA"});
}

TEST_F(SaveTest, NothingToSaveWithoutModuleOrRow) {
    context->prefix = "XXX";
    EXPECT_FALSE(lists::XBRW_REG(RecordMode::New, context));
    context->prefix = "NAZ";
    rt::area(alias)->goBottom();
    rt::area(alias)->skip(1);  // past the last row
    EXPECT_FALSE(lists::XBRW_REG(RecordMode::Modify, context));
    EXPECT_FALSE(lists::XBRW_REG(RecordMode::New, nullptr));
    EXPECT_EQ(nations(), QStringList{"ITALIA"});
}

TEST_F(SaveTest, RecordDialogButtonsSaveThroughTheProtocol) {
    forms.then([](test::FormSession& s) { EXPECT_TRUE(s.press(QStringLiteral("&SALVA"))); });
    lists::DialogFrame frame =
        lists::DIALOG(40, 10, "Nuovo Nazione", {}, "NAZ", {}, RecordMode::New, context);
    EXPECT_EQ(rt::showForm(frame.form()), 1);
    EXPECT_EQ(nations(), (QStringList{"ITALIA", "FRANCIA"}));
    EXPECT_EQ(ui.texts("info"), QStringList{"Nazione Salvato !"});
}

// A record dialog open on a row while another workstation changes it: a change that would
// write over the other workstation's field is refused, one that leaves it alone goes through
// and keeps it, and a delete of the changed row is refused.
TEST_F(SaveTest, ADialogsSaveNeverWritesOverAnotherWorkstationsChangeUnseen) {
    struct Case {
        const char* otherField;
        RecordMode mode;
        bool saved;
    };
    const Case cases[] = {{"DESNAZ", RecordMode::Modify, false},
                          {"CODNAZ", RecordMode::Modify, false},
                          {nullptr, RecordMode::Modify, true},
                          {"DESNAZ", RecordMode::Delete, false},
                          {nullptr, RecordMode::Delete, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.otherField ? c.otherField : "-") + " " +
                     std::to_string(lists::modeNumber(c.mode)));
        ui.clear();
        {
            data::Table t("NAZIONI");
            t->goTo(1);
            ASSERT_TRUE(t.lockRow());
            t->recall();
            t->put("CODNAZ", rt::Value(1));
            t->put("DESNAZ", rt::Value("ITALIA"));
            t->commit();
            t->unlock();
        }
        rt::area(alias)->goTo(1);
        code = 1;
        name = "ITALIA";
        bool result = false;
        lists::Module m = *lists::module("NAZ");
        m.get = [&](const lists::GetRequest& r) {
            // The dialog is open: another workstation writes meanwhile.
            if (c.otherField) {
                data::Table other("NAZIONI");
                other->goTo(1);
                EXPECT_TRUE(other.lockRow());
                other->put(QString::fromLatin1(c.otherField),
                           QString::fromLatin1(c.otherField) == "CODNAZ" ? rt::Value(7)
                                                                         : rt::Value("ITALIA S."));
                other->commit();
                other->unlock();
            }
            name = "REPUBBLICA ITALIANA";
            result = lists::XBRW_REG(r.mode, r.context);
            return true;
        };
        lists::registerModule(m);
        lists::GetRequest request;
        request.mode = c.mode;
        request.context = context;
        ASSERT_TRUE(lists::callGet("NAZ", request));
        EXPECT_EQ(result, c.saved);
        EXPECT_EQ(ui.texts("alert").isEmpty(), c.saved) << ui.texts().join("|").toStdString();
        if (!c.saved) {
            // Nothing of the refused save reached the row.
            data::Table t("NAZIONI");
            t->goTo(1);
            EXPECT_FALSE(t->deleted());
            EXPECT_NE(t->get("DESNAZ").text().trimmed(), "REPUBBLICA ITALIANA");
        }
        EXPECT_EQ(context->loadedRecno, 0u);
    }
}

}  // namespace
